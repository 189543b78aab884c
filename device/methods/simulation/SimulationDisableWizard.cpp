#include "device/methods/simulation/SimulationDisableWizard.h"

#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/simulation/SimulationSteps.h"
#include "device/pages/CVarnPDtmMethodPage.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SimulationDisableWizard, DtmLib::DtmMethodWizard)
DTMVARN_REGISTER_PAGE(SimulationDisableWizard, -1)

BOOL SimulationDisableWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("SimulationDisableWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  // The question says that the device simulates: it is asked only when it does.
  DtmLib::ItemValueResult result;
  DtmLib::StatusCode status = DtmLib::Status::kGeneralFailure;
  if (_DtmGui != nullptr) {
    DtmLib::Item name(kSimulationItem);
    try {
      status = static_cast<DtmLib::StatusCode>(_DtmGui->ReadItem(name, result));
    } catch (const com::ComError&) {
      status = DtmLib::Status::kGeneralFailure;
    }
  }
  bool failed = DtmLib::IsFailedStatus(status) || DtmLib::IsFailedStatus(result.GetStatus()) ||
                result.GetName().empty();
  LONG state = 0;
  if (!failed) {
    try {
      state = result.GetIntValue() & 0xFF;
    } catch (const std::runtime_error&) {
      failed = true;
    }
  }
  if (failed) {
    DTM_LOG_ERROR("SimulationDisableWizard::OnInitDialog ReadItem Failed");
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return TRUE;
  }
  ActivatePage(state == kSimulationEnabled ? L"AlertsSimulationDisable" : L"DtmMethodMessage");
  return TRUE;
}

}  // namespace dtmvarn
