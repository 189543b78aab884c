// AIBlockModeChangeAutoWaitHotBackup (template 8251): waits for the AI block to return to Auto.
// Reached: "The_AI_Units_have_been_changed_and_Block_has_returned_to_Auto_mode_label";
// not reached after twelve ticks: "AI_block_was_not_able_to_return_to_Auto_mode_label".
// Either way the method ends like a success: the abort methods are cleared
// and Next leads to "ReturningDeviceToAutoModeHotBackup" when the
// transducer block was in Auto at the start, else to "MethodCompletePage".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/hotbackup/AIBlockModeWaitPage.h"

namespace dtmvarn {

class AIBlockModeChangeAutoWaitHotBackup : public AIBlockModeWaitPage {
  DECLARE_DYNCREATE(AIBlockModeChangeAutoWaitHotBackup)

 public:
  AIBlockModeChangeAutoWaitHotBackup() { _Where = "AIBlockModeChangeAutoWaitHotBackup::OnTimer"; }

 protected:
  LONG AwaitedMode() const override;
  void Finish(bool reached) override;
};

}  // namespace dtmvarn
