/*
 * Starts the processor restart method: after the base dialog start it asks for the write-lock
 * page, and opens the restart message page just when that call reports that no lock page was
 * shown.
 */
#include "device/methods/reset/RestartProcessorWizard.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/reset/ResetSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(RestartProcessorWizard, DtmLib::DtmMethodWizard)
DTMVARN_REGISTER_PAGE(RestartProcessorWizard, -1)

BOOL RestartProcessorWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("RestartProcessorWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  if (!ShowWriteLockPage(*this, kWriteLockMessagePage)) ActivatePage(kRestartProcessorMsgPage);
  return TRUE;
}

}  // namespace dtmvarn
