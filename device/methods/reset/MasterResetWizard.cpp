/*
 * Starts the base wizard, then lets the write-lock check decide whether the reset may open.
 */
#include "device/methods/reset/MasterResetWizard.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/reset/ResetSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(MasterResetWizard, DtmLib::DtmMethodWizard)
DTMVARN_REGISTER_PAGE(MasterResetWizard, -1)

BOOL MasterResetWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("MasterResetWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  // True means the lock message is already showing; activating the warning page as well would
  // replace it.
  if (!ShowWriteLockPage(*this, kWriteLockMessagePage)) ActivatePage(kRemoveLoopWarningPage);
  return TRUE;
}

}  // namespace dtmvarn
