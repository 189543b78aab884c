// SetunitHotbackupChannel (template 9551): whether the units of the AI block
// on the hot-backup channel are to be set. Label 3005 shows its own key;
// "Yes" (3000) is checked when the page is created. Yes goes on to the search
// for the block ("SearchingForConfiguredAIBlockHotBackup"); No ends the
// method with the configuration written (it stays): the transducer block back
// to Auto when it was in Auto at the start, else the abort methods are
// cleared and the method is complete.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class SetunitHotbackupChannel : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SetunitHotbackupChannel)

 public:
  static constexpr UINT kTemplateId = 9551;
  static constexpr int kYesRadio = 3000;
  static constexpr int kNoRadio = 3001;

  SetunitHotbackupChannel() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
