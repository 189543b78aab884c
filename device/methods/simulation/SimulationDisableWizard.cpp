#include "device/methods/simulation/SimulationDisableWizard.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SimulationDisableWizard, DtmLib::DtmMethodWizard)
DTMVARN_REGISTER_PAGE(SimulationDisableWizard, -1)

BOOL SimulationDisableWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("SimulationDisableWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  ActivatePage(L"AlertsSimulationDisable");
  return TRUE;
}

}  // namespace dtmvarn
