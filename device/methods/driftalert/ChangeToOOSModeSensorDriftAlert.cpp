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

IMPLEMENT_DYNCREATE(ChangeToOOSModeSensorDriftAlert, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ChangeToOOSModeSensorDriftAlert,
                      static_cast<std::int32_t>(ChangeToOOSModeSensorDriftAlert::kTemplateId))

BOOL ChangeToOOSModeSensorDriftAlert::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("ChangeToOOSModeSensorDriftAlert::OnSetActive",
             [this] { NameControl(*this, kMessageLabel, L"Change_To_Out_of_Service_Mode_label"); });
  return result;
}

int ChangeToOOSModeSensorDriftAlert::ReadActualMode() {
  return ReadOutOfServiceOrAbort(*this, kTransducerActualMode, "ChangeToOOSModeSensorDriftAlert::HandleOKBtnClick");
}

int ChangeToOOSModeSensorDriftAlert::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ChangeToOOSModeSensorDriftAlert::HandleOKBtnClick");
  if (DtmLib::DtmMethodWizard* wizard = Wizard()) {
    // Shown twice, the page still leaves one return to Auto to run.
    if (!wizard->HasAbortMethod(kReturnToAutoModePage)) wizard->AddAbortMethod(kReturnToAutoModePage, true);
  }
  if (!driftalert::WriteLogged(*this, "ChangeToOOSModeSensorDriftAlert::HandleOKBtnClick", kTransducerTargetMode,
                   com::Variant::Int(kModeOutOfService))) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  const int reached = ReadActualMode();
  if (reached < 0) return 0;
  if (reached == 1) {
    ActivatePage(_NextPage);
    return 0;
  }
  ++_PollCount;
  StartPageTimer(kPollTimerId, kPollMilliseconds);
  return 0;
}

void ChangeToOOSModeSensorDriftAlert::OnTimer(UINT_PTR timerId) {
  if (timerId != kPollTimerId) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  StopPageTimer(timerId);
  RunGuarded("ChangeToOOSModeSensorDriftAlert::OnTimer", [this] {
    EnablePageButton(kOkButtonId, FALSE);
    const int reached = ReadActualMode();
    if (reached < 0) return;
    if (reached == 1) {
      ActivatePage(_NextPage);
    } else if (_PollCount >= kMaxPolls) {
      NoteModeNotFollowed(*this, kTransducerTargetMode);
      ShowAbortMessage(L"Device_is_not_in_Out_of_Service_mode_label");
    } else {
      ++_PollCount;
      StartPageTimer(kPollTimerId, kPollMilliseconds);
    }
  });
}

}  // namespace dtmvarn
