#include "device/methods/hotbackup/AIBlockModeChangeAutoWaitHotBackup.h"

#include "device/methods/generic/AIBlockHold.h"
#include "device/methods/hotbackup/ConfigureHotBackupWizard.h"
#include "device/methods/hotbackup/HotBackupSteps.h"
#include "device/pages/PageRegistry.h"
#include "device/rules/BlockModes.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(AIBlockModeChangeAutoWaitHotBackup, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(AIBlockModeChangeAutoWaitHotBackup, static_cast<std::int32_t>(AIBlockModeWaitPage::kTemplateId))

BOOL AIBlockModeChangeAutoWaitHotBackup::OnSetActive() {
  _FoundMode = hotbackup::FoundAIBlockMode(*this);
  // The mode the return wrote: the one found, or Auto when the device did not take that back.
  _AwaitedMode = GetWizardVariable(hotbackup::kAIModeLeft).GetValue().vt() == VT_EMPTY
                     ? _FoundMode
                     : hotbackup::IntVariable(*this, hotbackup::kAIModeLeft);
  return AIBlockModeWaitPage::OnSetActive();
}

LONG AIBlockModeChangeAutoWaitHotBackup::AwaitedMode() const { return _AwaitedMode; }

void AIBlockModeChangeAutoWaitHotBackup::Finish(bool reached) {
  const bool toAuto = _AwaitedMode == kModeAuto;
  // Auto in place of another mode the block was found in: the device does not take that one back.
  const bool autoInstead = toAuto && _FoundMode != kModeAuto;
  // A block that never went Out of Service had its units page passed by: its units are not changed.
  const bool unitsWritten = hotbackup::IntVariable(*this, kAIUnitsWrittenVariable) == 1;
  if (reached && unitsWritten) {
    ShowTagText(autoInstead ? L"The_AI_Units_have_been_changed_and_Block_is_in_Auto_instead_label"
                : toAuto    ? L"The_AI_Units_have_been_changed_and_Block_has_returned_to_Auto_mode_label"
                            : L"The_AI_Units_have_been_changed_and_Block_is_in_its_found_mode_label");
  } else if (reached) {
    ShowTagText(autoInstead ? L"AI_Units_not_changed_and_Block_is_in_Auto_instead_label"
                : toAuto    ? L"AI_Units_not_changed_and_Block_has_returned_to_Auto_mode_label"
                            : L"AI_Units_not_changed_and_Block_is_in_its_found_mode_label");
  } else {
    const wchar_t* key = toAuto ? L"AI_block_was_not_able_to_return_to_Auto_mode_label"
                                : L"AI_block_was_not_able_to_return_to_its_found_mode_label";
    ShowTagText(key);
    NoteIncomplete(key);
  }
  if (ConfigureHotBackupWizard* wizard = hotbackup::HotBackupWizardOf(*this)) wizard->ReleaseAIBlock();
  // The transducer block's own return to Auto keeps the abort method until it is written.
  _NextPage = hotbackup::EndPageFor(*this);
}

}  // namespace dtmvarn
