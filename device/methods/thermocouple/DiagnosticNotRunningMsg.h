// DiagnosticNotRunningMsg: tells that the thermocouple diagnostic is off,
// so no baseline can be learnt (template 8251, its message in label 2028).
// Nobody cancelled and nothing failed: configured as a Finish page, it is the
// method's last page and says so. Shown in Next mode (an abort method still
// listed), Next empties the abort list and ends on "MethodCompletePage".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class DiagnosticNotRunningMsg : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(DiagnosticNotRunningMsg)

 public:
  DiagnosticNotRunningMsg();
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection&) override {}
};

}  // namespace dtmvarn
