#include "device/methods/simulation/SimulationEnableDisableWizard.h"

#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/simulation/SimulationSteps.h"
#include "device/pages/CVarnPDtmMethodPage.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SimulationEnableDisableWizard, DtmLib::DtmMethodWizard)
DTMVARN_REGISTER_PAGE(SimulationEnableDisableWizard, -1)

bool SimulationEnableDisableWizard::ReadLowByte(const wchar_t* item, LONG* value) {
  DtmLib::ItemValueResult result;
  DtmLib::StatusCode status = DtmLib::Status::kGeneralFailure;
  if (_DtmGui != nullptr) {
    DtmLib::Item name(item);
    try {
      status = static_cast<DtmLib::StatusCode>(_DtmGui->ReadItem(name, result));
    } catch (const com::ComError&) {
      status = DtmLib::Status::kGeneralFailure;
    }
  }
  // A read that brought no result leaves the result's status unset: it failed too.
  bool failed = DtmLib::IsFailedStatus(status) || DtmLib::IsFailedStatus(result.GetStatus()) ||
                result.GetName().empty();
  if (!failed) {
    try {
      *value = result.GetIntValue() & 0xFF;
    } catch (const std::runtime_error&) {
      failed = true;
    }
  }
  if (failed) {
    DTM_LOG_ERROR("SimulationEnableDisableWizard::OnInitDialog ReadItem Failed");
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
  }
  return !failed;
}

BOOL SimulationEnableDisableWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("SimulationEnableDisableWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  LONG flag = 0;
  if (!ReadLowByte(kSimulationFlagItem, &flag)) return TRUE;
  if (flag == 0) {
    ActivatePage(L"DtmMethodMessage");
    return TRUE;
  }
  LONG state = 0;
  if (!ReadLowByte(kSimulationItem, &state)) return TRUE;
  ActivatePage(state == kSimulationEnabled ? L"SimulationEnable" : L"SimulationDisable");
  return TRUE;
}

}  // namespace dtmvarn
