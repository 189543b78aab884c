// ProcessorResetRequest: the processor restart's waiting page (template 8251,
// its message in label 2028). Shown, it disables Next and Cancel and starts a
// 30000 ms timer; when that timer fires it writes 4 (VT_INT) to rb_restart
// once, enables both buttons and shows "ProcessorResetCompleted". A refused
// write shows the status's description on the abort page, where the method
// can be closed. Only that timer writes: a configured delay of the page, or
// any other timer, is killed unanswered, so the restart is sent once and
// never before the 30 s have passed.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ProcessorResetRequest : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ProcessorResetRequest)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;

  ProcessorResetRequest() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;

  // The id of the running 30000 ms timer (0 when none runs).
  UINT _RestartTimerId = 0;
};

}  // namespace dtmvarn
