#include "device/methods/hotbackup/AIBlockModeChangeWaitHotBackup.h"

#include "device/methods/hotbackup/ConfigureHotBackupWizard.h"
#include "device/methods/hotbackup/HotBackupSteps.h"
#include "device/pages/PageRegistry.h"
#include "device/rules/BlockModes.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(AIBlockModeChangeWaitHotBackup, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(AIBlockModeChangeWaitHotBackup, static_cast<std::int32_t>(AIBlockModeWaitPage::kTemplateId))

LONG AIBlockModeChangeWaitHotBackup::AwaitedMode() const { return kModeOutOfService; }

void AIBlockModeChangeWaitHotBackup::Finish(bool reached) {
  if (reached) {
    ShowTagText(L"AI_block_is_in_Out_of_Service_Label");
    _NextPage = hotbackup::kUnitsPages[_TargetBlock];
  } else {
    ShowTagText(L"AI_block_was_not_able_to_be_placed_to_Out_of_Service_label");
    // The units cannot be changed: the configuration written is all the user gets, and stays;
    // the units the user asked for are not changed, so the method does not end as complete.
    hotbackup::KeepConfiguration(*this);
    NoteIncomplete(L"AI_Block_Units_Not_Changed_Ending_label");
    _NextPage = hotbackup::kReturnBlockToAutoPage;
  }
}

}  // namespace dtmvarn
