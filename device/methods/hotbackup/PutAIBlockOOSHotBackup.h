// PutAIBlockOOSHotBackup (template 8251): the warning that the AI block found
// on the hot-backup channel goes out of service (the message the search set).
// Next reads the block's target mode ("target_block" 1, 2 or 3 names AI
// block 2, 3 or 4, any other value AI block 1), writes Out of Service to it,
// reads its actual mode once (only the status counts) and shows the wait
// ("AIBlockModeChangeWaitHotBackup"). From that write on the wizard holds the
// block with the mode it was found in: every way out gives it that mode back.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class PutAIBlockOOSHotBackup : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(PutAIBlockOOSHotBackup)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;

  PutAIBlockOOSHotBackup() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
