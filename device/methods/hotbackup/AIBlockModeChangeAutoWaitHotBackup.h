// AIBlockModeChangeAutoWaitHotBackup (template 8251): waits for the AI block
// to return to the mode it was found in (Auto, or the one it had), or to Auto
// when the device did not take that mode back ("ai_mode_left", written by
// "ReturnBlockToAutoHotBackup"; "..._Block_is_in_Auto_instead_label" then).
// Reached: "The_AI_Units_have_been_changed_and_Block_has_returned_to_Auto_mode_label"
// (another mode: "The_AI_Units_have_been_changed_and_Block_is_in_its_found_mode_label");
// not reached after twelve ticks: "AI_block_was_not_able_to_return_to_Auto_mode_label"
// (another mode: "AI_block_was_not_able_to_return_to_its_found_mode_label").
// Either way the method ends like a success: Next leads to
// "ReturningDeviceToAutoModeHotBackup" when the transducer block was in Auto
// at the start (the abort method stays until that page has written Auto, so
// that a Cancel there still asks for the block's mode), else the abort
// methods are cleared and Next leads to "MethodCompletePage".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/hotbackup/AIBlockModeWaitPage.h"
#include "device/rules/BlockModes.h"

namespace dtmvarn {

class AIBlockModeChangeAutoWaitHotBackup : public AIBlockModeWaitPage {
  DECLARE_DYNCREATE(AIBlockModeChangeAutoWaitHotBackup)

 public:
  AIBlockModeChangeAutoWaitHotBackup() { _Where = "AIBlockModeChangeAutoWaitHotBackup::OnTimer"; }
  BOOL OnSetActive() override;

  // The mode the block was found in, and the one the return wrote (the
  // found one, or Auto when the device did not take that back), taken on
  // activation.
  LONG _FoundMode = kModeAuto;
  LONG _AwaitedMode = kModeAuto;

 protected:
  LONG AwaitedMode() const override;
  void Finish(bool reached) override;
};

}  // namespace dtmvarn
