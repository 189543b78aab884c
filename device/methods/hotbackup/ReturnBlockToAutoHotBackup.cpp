/*
 * Gives the AI block back the mode it was found in. OnSetActive loads the item names and
 * "target_block" into the page and words the warning; Next relies on those fields, so the page
 * must have been activated first. Next writes Auto itself when that was the found mode and leaves
 * any other mode to ReturnBlockToFoundMode, then records the mode that was left and reads the
 * actual mode before the wait page is shown.
 */
#include "device/methods/hotbackup/ReturnBlockToAutoHotBackup.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "device/methods/generic/FoundModes.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/hotbackup/HotBackupSteps.h"
#include "device/pages/PageRegistry.h"
#include "device/rules/BlockModes.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ReturnBlockToAutoHotBackup, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ReturnBlockToAutoHotBackup, static_cast<std::int32_t>(ReturnBlockToAutoHotBackup::kTemplateId))

BOOL ReturnBlockToAutoHotBackup::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  for (int index = 0; index < hotbackup::kAIBlocks; ++index) _BlockTagItems[index] = hotbackup::kBlockTagItems[index];
  for (int index = 0; index < 2 * hotbackup::kAIBlocks; ++index) _ModeItems[index] = hotbackup::kModeItems[index];
  // The field's initial 0 would pass for AI block 1, so it is loaded on every activation.
  _TargetBlock = hotbackup::IntVariable(*this, hotbackup::kTargetBlock);
  RunGuarded("ReturnBlockToAutoHotBackup::OnSetActive", [this] {
    // With 99, the search's value for no block, there is no tag to name and the label stays as it
    // is.
    if (!TargetIsAIBlock()) return;
    const wchar_t* key = hotbackup::FoundAIBlockMode(*this) == kModeAuto
                             ? L"Warning_Analog_Input_block_will_be_placed_back_into_Auto_Mode_Label"
                             : L"Warning_Analog_Input_block_will_be_returned_to_its_found_mode_Label";
    NameControl(*this, kMessageLabel, hotbackup::TagText(*this, key, hotbackup::BlockTag(*this, _TargetBlock)));
  });
  return result;
}

int ReturnBlockToAutoHotBackup::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ReturnBlockToAutoHotBackup::HandleOKBtnClick");
  if (!TargetIsAIBlock()) {
    // Only a block found by the search leads here.
    DTM_LOG_ERROR("ReturnBlockToAutoHotBackup::HandleOKBtnClick no AI block " << _TargetBlock);
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  // The mode the block was found in, else Auto (a mode the device does not take back): the rule of every way out.
  const LONG found = hotbackup::FoundAIBlockMode(*this);
  // Holds the mode the block ends up in, which differs from the found one when the return fell
  // back to Auto.
  LONG left = found;
  if (found == kModeAuto) {
    if (!hotbackup::WriteLogged(*this, "ReturnBlockToAutoHotBackup::HandleOKBtnClick", _ModeItems[_TargetBlock],
                                com::Variant::Int(kModeAuto))) {
      // The wizard is told that the block is not back in Auto before the abort page is shown.
      if (DtmLib::DtmMethodWizard* wizard = Wizard()) NoteNotReturnedToAuto(*wizard, _ModeItems[_TargetBlock]);
      ShowAbortMessage(kAbortOnBuiltinErrorKey);
      return 0;
    }
  } else {
    DtmLib::DtmMethodWizard* wizard = Wizard();
    // Without a wizard the return counts as kNeither and ends on the abort page like a failed one.
    const ModeReturn returned =
        wizard != nullptr ? ReturnBlockToFoundMode(*wizard, "ReturnBlockToAutoHotBackup::HandleOKBtnClick",
                                                   _ModeItems[_TargetBlock], found)
                          : ModeReturn::kNeither;
    if (returned == ModeReturn::kNeither) {
      ShowAbortMessage(kAbortOnBuiltinErrorKey);
      return 0;
    }
    if (returned == ModeReturn::kAuto) left = kModeAuto;
  }
  hotbackup::SetIntVariable(*this, hotbackup::kAIModeLeft, left);
  DtmLib::ItemValueResult actual;
  // The actual-mode item lies kAIBlocks entries after the target-mode one: block index 1 writes
  // entry 1 and reads entry 5.
  if (!hotbackup::ReadLogged(*this, "ReturnBlockToAutoHotBackup::HandleOKBtnClick", _ModeItems[_TargetBlock + hotbackup::kAIBlocks],
                  actual)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  ActivatePage(hotbackup::kModeChangeAutoWaitPage);
  return 0;
}

}  // namespace dtmvarn
