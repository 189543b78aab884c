/*
 * Moves the transducer block to Out of Service before the drift alert settings are touched. Next
 * registers the return to Auto, writes the target mode and then leaves the waiting to the base
 * class.
 */
#include "device/methods/driftalert/ChangeToOOSModeSensorDriftAlert.h"

#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "device/methods/driftalert/DriftAlertSteps.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"
#include "device/rules/BlockModes.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ChangeToOOSModeSensorDriftAlert, OutOfServiceWaitPage)
DTMVARN_REGISTER_PAGE(ChangeToOOSModeSensorDriftAlert,
                      static_cast<std::int32_t>(ChangeToOOSModeSensorDriftAlert::kTemplateId))

BOOL ChangeToOOSModeSensorDriftAlert::OnSetActive() {
  const BOOL result = OutOfServiceWaitPage::OnSetActive();
  RunGuarded("ChangeToOOSModeSensorDriftAlert::OnSetActive",
             [this] { NameControl(*this, kMessageLabel, L"Change_To_Out_of_Service_Mode_label"); });
  return result;
}

int ChangeToOOSModeSensorDriftAlert::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ChangeToOOSModeSensorDriftAlert::HandleOKBtnClick");
  // Comes before the mode write, so that an abort at any later point finds the return to Auto
  // already registered.
  if (DtmLib::DtmMethodWizard* wizard = Wizard()) {
    // Shown twice, the page still leaves one return to Auto to run.
    if (!wizard->HasAbortMethod(kReturnToAutoModePage)) wizard->AddAbortMethod(kReturnToAutoModePage, true);
  }
  if (!driftalert::WriteLogged(*this, "ChangeToOOSModeSensorDriftAlert::HandleOKBtnClick", kTransducerTargetMode,
                   com::Variant::Int(kModeOutOfService))) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  // Reached only when the target was written: an accepted target does not mean that the block has
  // changed mode yet, so the base class follows or waits for it.
  return FollowOrWait("ChangeToOOSModeSensorDriftAlert::HandleOKBtnClick");
}

}  // namespace dtmvarn
