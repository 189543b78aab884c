// SearchingForConfiguredAIBlockHotBackup (template 8247): finds the AI block
// that reads the hot-backup channel. Shows its message in label 8082 with Next
// disabled; when its configured delay has passed it reads the channels of AI
// blocks 1 to 4 in turn and stops at the first on channel 13 (later blocks
// are not read). "target_block" becomes its index 0..3, or 99 for none,
// which leads to "AIBlockConfiguredHotBackupNotFound". For a block found, its
// tag is kept as the wizard variable named like the tag item, the warning
// "Warning_Analog_Input_block_for_Hotbackup_label" with the trimmed tag
// becomes the message of "PutAIBlockOOSHotBackup", and that page is shown.
// A failed read ends on the abort page and stores no "target_block".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class SearchingForConfiguredAIBlockHotBackup : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SearchingForConfiguredAIBlockHotBackup)

 public:
  static constexpr UINT kTemplateId = 8247;
  static constexpr int kMessageLabel = 8082;

  SearchingForConfiguredAIBlockHotBackup() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;

 private:
  void Search();
};

}  // namespace dtmvarn
