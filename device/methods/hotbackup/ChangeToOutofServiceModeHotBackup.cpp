#include "device/methods/hotbackup/ChangeToOutofServiceModeHotBackup.h"

#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/hotbackup/HotBackupSteps.h"
#include "device/pages/PageRegistry.h"
#include "device/rules/BlockModes.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ChangeToOutofServiceModeHotBackup, OutOfServiceWaitPage)
DTMVARN_REGISTER_PAGE(ChangeToOutofServiceModeHotBackup,
                      static_cast<std::int32_t>(ChangeToOutofServiceModeHotBackup::kTemplateId))

BOOL ChangeToOutofServiceModeHotBackup::OnSetActive() {
  const BOOL result = OutOfServiceWaitPage::OnSetActive();
  RunGuarded("ChangeToOutofServiceModeHotBackup::OnSetActive",
             [this] { NameControl(*this, kMessageLabel, L"Change_To_Out_of_Service_Mode_label"); });
  return result;
}

int ChangeToOutofServiceModeHotBackup::ReadActualMode(const char* where) {
  return ReadOutOfServiceOrAbort(*this, kTransducerActualMode, where);
}

int ChangeToOutofServiceModeHotBackup::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ChangeToOutofServiceModeHotBackup::HandleOKBtnClick");
  if (!hotbackup::WriteLogged(*this, "ChangeToOutofServiceModeHotBackup::HandleOKBtnClick", kTransducerTargetMode,
                   com::Variant::Int(kModeOutOfService))) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  const int reached = ReadActualMode("ChangeToOutofServiceModeHotBackup::HandleOKBtnClick");
  if (reached < 0) return 0;
  if (reached == 1) return ReadFeatureEnable();
  ++_TickCount;
  WaitForOutOfService(kPollTimerId);
  return 0;
}

void ChangeToOutofServiceModeHotBackup::OnTimer(UINT_PTR timerId) {
  if (timerId != kPollTimerId) {
    OutOfServiceWaitPage::OnTimer(timerId);
    return;
  }
  const Poll poll = PollOutOfService(kTransducerActualMode, "ChangeToOutofServiceModeHotBackup::OnTimer", _TickCount,
                                     kMaxTicks, timerId);
  RunGuarded("ChangeToOutofServiceModeHotBackup::OnTimer", [this, poll] {
    if (poll == Poll::kFollowed) {
      ReadFeatureEnable();
    } else if (poll == Poll::kGaveUp) {
      NoteModeNotFollowed(*this, kTransducerTargetMode);
      ShowAbortMessage(hotbackup::kNotOutOfServiceKey);
    }
  });
}

int ChangeToOutofServiceModeHotBackup::ReadFeatureEnable() {
  DtmLib::ItemValueResult enabled;
  if (!hotbackup::ReadLogged(*this, "ChangeToOutofServiceModeHotBackup::ReadFeatureEnable", hotbackup::kFeatureEnable, enabled)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  ActivatePage(hotbackup::IntOf(enabled) == 1 ? hotbackup::kEnabledAckPage : hotbackup::kDisabledAckPage);
  return 0;
}

}  // namespace dtmvarn
