/*
 * Shows the page's message and, on Next, closes the method as completed rather than aborted,
 * without reading or writing a device item.
 */
#include "device/methods/thermocouple/DiagnosticNotRunningMsg.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/thermocouple/ThermocoupleSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(DiagnosticNotRunningMsg, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(DiagnosticNotRunningMsg, static_cast<std::int32_t>(thermocouple::kMessageTemplate))

DiagnosticNotRunningMsg::DiagnosticNotRunningMsg() : CVarnPDtmMethodPage(thermocouple::kMessageTemplate) {}

BOOL DiagnosticNotRunningMsg::OnSetActive() {
  const BOOL activated = CVarnPDtmMethodPage::OnSetActive();
  thermocouple::ShowMessageInLabel(*this);
  return activated;
}

int DiagnosticNotRunningMsg::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("DiagnosticNotRunningMsg::HandleOKBtnClick");
  // The abort list is emptied before the page change, so that no abort page is still listed when
  // the method reaches its end page.
  ClearAbortMethods();
  ActivatePage(DtmLib::kMethodCompletePageName);
  return 0;
}

}  // namespace dtmvarn
