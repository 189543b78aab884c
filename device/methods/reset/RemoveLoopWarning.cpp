/*
 * Registers the abort page on Next and leaves the page change to the caller. As this happens on
 * Next and not when the page is shown, a first visit that is cancelled here has not registered
 * ReturnToNormalCal.
 */
#include "device/methods/reset/RemoveLoopWarning.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(RemoveLoopWarning, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(RemoveLoopWarning, static_cast<std::int32_t>(RemoveLoopWarning::kTemplateId))

int RemoveLoopWarning::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("RemoveLoopWarning::HandleOKBtnClick");
  // Registered once, also when the user comes back to this page.
  if (DtmLib::DtmMethodWizard* wizard = Wizard(); wizard != nullptr && !wizard->HasAbortMethod(kReturnToNormalCalPage))
    wizard->AddAbortMethod(kReturnToNormalCalPage, true);
  // Returned without a wizard too, so a page that could register nothing still goes on.
  return 1;
}

}  // namespace dtmvarn
