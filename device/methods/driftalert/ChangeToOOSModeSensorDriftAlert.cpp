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
  WaitForOutOfService(kPollTimerId);
  return 0;
}

void ChangeToOOSModeSensorDriftAlert::OnTimer(UINT_PTR timerId) {
  if (timerId != kPollTimerId) {
    OutOfServiceWaitPage::OnTimer(timerId);
    return;
  }
  const Poll poll = PollOutOfService(kTransducerActualMode, "ChangeToOOSModeSensorDriftAlert::HandleOKBtnClick",
                                     _PollCount, kMaxPolls, timerId);
  RunGuarded("ChangeToOOSModeSensorDriftAlert::OnTimer", [this, poll] {
    if (poll == Poll::kFollowed) {
      ActivatePage(_NextPage);
    } else if (poll == Poll::kGaveUp) {
      NoteModeNotFollowed(*this, kTransducerTargetMode);
      ShowAbortMessage(L"Device_is_not_in_Out_of_Service_mode_label");
    }
  });
}

}  // namespace dtmvarn
