// HotBackupEnabled (template 9617, instance "HotBackupEnabledAck"): the question shown when
// hot backup is on: "Yes" (3000) switches it off (writes 0) and ends on the
// abort page with "HotBackupHasBeenDisabled_label"; "No" (3001) keeps it on
// (writes 1) and goes on to the default sensor ("SelectSensorHotbackup").
// "Yes" is checked when the page is created; the page's message is shown in
// label 2111. The setting and the default sensor are held as found before
// the write (see ConfigureHotBackupWizard.h).
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class HotBackupEnabled : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(HotBackupEnabled)

 public:
  static constexpr UINT kTemplateId = 9617;
  static constexpr int kYesRadio = 3000;
  static constexpr int kNoRadio = 3001;
  static constexpr int kMessageLabel = 2111;

  HotBackupEnabled() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
