/*
 * Writes the Out of Service target to the transducer block when the user presses Next, then
 * branches on the hot backup setting. HandleOKBtnClick starts the wait through FollowOrWait, and
 * OnFollowed carries on from there to one of the two question pages. A failed write or a failed
 * read of the setting shows the abort message instead.
 */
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

int ChangeToOutofServiceModeHotBackup::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ChangeToOutofServiceModeHotBackup::HandleOKBtnClick");
  // The wait begins only after the target was written; when the write fails the page never polls
  // for a mode it did not request.
  if (!hotbackup::WriteLogged(*this, "ChangeToOutofServiceModeHotBackup::HandleOKBtnClick", kTransducerTargetMode,
                   com::Variant::Int(kModeOutOfService))) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  return FollowOrWait("ChangeToOutofServiceModeHotBackup::HandleOKBtnClick");
}

void ChangeToOutofServiceModeHotBackup::OnFollowed() {
  DtmLib::ItemValueResult enabled;
  if (!hotbackup::ReadLogged(*this, "ChangeToOutofServiceModeHotBackup::OnFollowed", hotbackup::kFeatureEnable, enabled)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return;
  }
  // Only a value of exactly 1 counts as enabled; 0 or another number leads to the question for a
  // disabled backup.
  ActivatePage(hotbackup::IntOf(enabled) == 1 ? hotbackup::kEnabledAckPage : hotbackup::kDisabledAckPage);
}

}  // namespace dtmvarn
