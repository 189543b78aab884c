/*
 * Puts the abort message into its label when the page is shown, and on OK chooses the follow-up
 * page from the target mode kept in a wizard variable.
 */
#include "device/pages/DtmMethodMessageAbort.h"

#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(DtmMethodMessageAbort, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(DtmMethodMessageAbort, static_cast<std::int32_t>(DtmMethodMessageAbort::kTemplateId))

BOOL DtmMethodMessageAbort::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("DtmMethodMessageAbort::OnSetActive", [&] {
    com::ComPtr<IDtmControl> label = GetDtmControlFromID(kMessageLabelId);
    if (!label) throw com::ComError(E_POINTER, L"the page has no message label");
    if (!_Message.empty()) label->put_Name(com::Bstr(_Message).get());
  });
  return result;
}

int DtmMethodMessageAbort::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("DtmMethodMessageAbort::HandleOKBtnClick");
  ClearAbortMethods();
  // The value -1 means no known mode: it stays when reading the variable throws a runtime_error,
  // fails the test for a positive target below, and so leads to the method-complete page, as 128
  // does.
  LONG target = -1;
  try {
    target = GetWizardVariable(L"tb1_mode_blk_target").GetIntValue();
  } catch (const std::runtime_error& error) {
    DTM_LOG_ERROR("DtmMethodMessageAbort::HandleOKBtnClick no target mode: " << error.what());
  }
  ActivatePage(target > 0 && target != kOutOfServiceMode ? kReturnToAutoModePage : DtmLib::kMethodCompletePageName);
  return 0;
}

}  // namespace dtmvarn
