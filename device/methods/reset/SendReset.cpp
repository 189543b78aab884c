#include "device/methods/reset/SendReset.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SendReset, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(SendReset, static_cast<std::int32_t>(SendReset::kTemplateId))

BOOL SendReset::OnSetActive() {
  // Before the base activation: the buttons are set for a method with nothing left to abort.
  ClearAbortMethods();
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("SendReset::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return result;
}

int SendReset::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SendReset::HandleOKBtnClick");
  // The next page is shown by this handler: its dialog keys work again.
  _IsOkInProgress = 0;
  ExecuteAbortMethods();
  ActivatePage(kReturnToNormalCalPage);
  return 0;
}

}  // namespace dtmvarn
