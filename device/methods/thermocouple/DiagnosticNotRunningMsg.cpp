#include "device/methods/thermocouple/DiagnosticNotRunningMsg.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/thermocouple/ThermocoupleSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace thermocouple;

IMPLEMENT_DYNCREATE(DiagnosticNotRunningMsg, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(DiagnosticNotRunningMsg, static_cast<std::int32_t>(kMessageTemplate))

DiagnosticNotRunningMsg::DiagnosticNotRunningMsg() : CVarnPDtmMethodPage(kMessageTemplate) {}

BOOL DiagnosticNotRunningMsg::OnSetActive() {
  const BOOL activated = CVarnPDtmMethodPage::OnSetActive();
  ShowMessageInLabel(*this);
  return activated;
}

int DiagnosticNotRunningMsg::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("DiagnosticNotRunningMsg::HandleOKBtnClick");
  ClearAbortMethods();
  ActivatePage(DtmLib::kMethodCancelPageName);
  return 0;
}

}  // namespace dtmvarn
