/*
 * Turns two dependent reads, done while the wizard opens, into the choice of its first page. The
 * permission flag comes first, so a device that forbids simulation is not asked for its state.
 */
#include "device/methods/simulation/SimulationEnableDisableWizard.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/simulation/SimulationSteps.h"
#include "device/pages/CVarnPDtmMethodPage.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SimulationEnableDisableWizard, DtmLib::DtmMethodWizard)
DTMVARN_REGISTER_PAGE(SimulationEnableDisableWizard, -1)

namespace {

constexpr char kSimulationSwitchReadWhere[] = "SimulationEnableDisableWizard::OnInitDialog";

}  // namespace

BOOL SimulationEnableDisableWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("SimulationEnableDisableWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  LONG flag = 0;
  if (!ReadLowByteOrAbort(*this, kSimulationFlagItem, flag, kSimulationSwitchReadWhere)) return TRUE;
  if (flag == 0) {
    EndOnStartCheckPage(*this, L"DtmMethodMessage");
    return TRUE;
  }
  LONG state = 0;
  if (!ReadLowByteOrAbort(*this, kSimulationItem, state, kSimulationSwitchReadWhere)) return TRUE;
  // The page is named after the state found, not after the action offered: state 2 opens
  // "SimulationEnable", whose "Yes" writes 1.
  ActivatePage(state == kSimulationEnabled ? L"SimulationEnable" : L"SimulationDisable");
  return TRUE;
}

}  // namespace dtmvarn
