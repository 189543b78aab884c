// ReturnBlockToAutoHotBackup (template 8251): the warning that the AI block
// goes back to the mode it was found in, with the block's trimmed tag
// ("Warning_Analog_Input_block_will_be_placed_back_into_Auto_Mode_Label" for
// Auto, "Warning_Analog_Input_block_will_be_returned_to_its_found_mode_Label"
// for any other mode). Next writes that mode to the block's target mode,
// reads its actual mode once (only the status counts) and shows the wait
// ("AIBlockModeChangeAutoWaitHotBackup"). A failure ends on the abort page.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include <cstdint>
#include <string>

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ReturnBlockToAutoHotBackup : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ReturnBlockToAutoHotBackup)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;

  ReturnBlockToAutoHotBackup() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;

  std::wstring _BlockTagItems[4];
  // The four target-mode items, then the four actual-mode items.
  std::wstring _ModeItems[8];
  std::int32_t _TargetBlock = 0;

 private:
  bool TargetIsAIBlock() const { return _TargetBlock >= 0 && _TargetBlock < 4; }
};

}  // namespace dtmvarn
