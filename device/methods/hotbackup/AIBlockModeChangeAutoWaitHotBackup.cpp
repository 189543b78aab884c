#include "device/methods/hotbackup/AIBlockModeChangeAutoWaitHotBackup.h"

#include "device/methods/hotbackup/ConfigureHotBackupWizard.h"
#include "device/methods/hotbackup/HotBackupSteps.h"
#include "device/pages/PageRegistry.h"
#include "device/rules/BlockModes.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(AIBlockModeChangeAutoWaitHotBackup, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(AIBlockModeChangeAutoWaitHotBackup, static_cast<std::int32_t>(AIBlockModeWaitPage::kTemplateId))

LONG AIBlockModeChangeAutoWaitHotBackup::AwaitedMode() const { return kModeAuto; }

void AIBlockModeChangeAutoWaitHotBackup::Finish(bool reached) {
  ShowTagText(reached ? L"The_AI_Units_have_been_changed_and_Block_has_returned_to_Auto_mode_label"
                      : L"AI_block_was_not_able_to_return_to_Auto_mode_label");
  if (ConfigureHotBackupWizard* wizard = hotbackup::HotBackupWizardOf(*this)) wizard->ReleaseAIBlock();
  _NextPage = hotbackup::IntVariable(*this, hotbackup::kOriginalMode) == kModeAuto ? std::wstring(hotbackup::kReturningDeviceToAutoPage)
                                                              : std::wstring(DtmLib::kMethodCompletePageName);
  ClearAbortMethods();
}

}  // namespace dtmvarn
