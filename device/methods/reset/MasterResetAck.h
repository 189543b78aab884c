// MasterResetAck: the master reset's acknowledgement that the device will be
// restarted (label 8079 shows its own key). Next always goes on to the
// configured next page.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class MasterResetAck : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(MasterResetAck)

 public:
  static constexpr UINT kTemplateId = 8237;

  MasterResetAck() : CVarnPDtmMethodPage(kTemplateId) {}
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
