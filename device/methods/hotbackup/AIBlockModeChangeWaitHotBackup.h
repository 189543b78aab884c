// AIBlockModeChangeWaitHotBackup (template 8251): waits for the AI block to reach Out of Service.
// Reached: "AI_block_is_in_Out_of_Service_Label" and Next leads to the
// block's units page ("SelectNewUnitsForHotBackupOne" .. "Four"). Not
// reached after twelve ticks: "AI_block_was_not_able_to_be_placed_to_Out_of_Service_label"
// and Next leads to "ReturnBlockToAutoHotBackup" (no units page); the
// configuration written so far is then the user's and stays.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/hotbackup/AIBlockModeWaitPage.h"

namespace dtmvarn {

class AIBlockModeChangeWaitHotBackup : public AIBlockModeWaitPage {
  DECLARE_DYNCREATE(AIBlockModeChangeWaitHotBackup)

 public:
  AIBlockModeChangeWaitHotBackup() { _Where = "AIBlockModeChangeWaitHotBackup::OnTimer"; }

 protected:
  LONG AwaitedMode() const override;
  void Finish(bool reached) override;
};

}  // namespace dtmvarn
