/*
 * Picks the opening page of the disable method from a single read of the simulation state. When
 * that read fails the helper has already dealt with the ending, so the dialog just finishes
 * initialising.
 */
#include "device/methods/simulation/SimulationDisableWizard.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/simulation/SimulationSteps.h"
#include "device/pages/CVarnPDtmMethodPage.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SimulationDisableWizard, DtmLib::DtmMethodWizard)
DTMVARN_REGISTER_PAGE(SimulationDisableWizard, -1)

BOOL SimulationDisableWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("SimulationDisableWizard::OnInitDialog");
  // The base class has to set up the wizard first, because activating a page below relies on it.
  DtmLib::DtmMethodWizard::OnInitDialog();
  // The question says that the device simulates: it is asked only when it does.
  LONG state = 0;
  if (!ReadLowByteOrAbort(*this, kSimulationItem, state, "SimulationDisableWizard::OnInitDialog")) return TRUE;
  ActivatePage(state == kSimulationEnabled ? L"AlertsSimulationDisable" : L"DtmMethodMessage");
  return TRUE;
}

}  // namespace dtmvarn
