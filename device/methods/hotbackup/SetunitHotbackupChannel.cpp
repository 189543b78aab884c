/*
 * Asks whether units are to be set as well, with Yes checked at first. Yes goes on to the search
 * for the AI block; No keeps the configuration as written, then shows the page EndPageFor picks.
 * Nothing is written to the device directly from here.
 */
#include "device/methods/hotbackup/SetunitHotbackupChannel.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/hotbackup/HotBackupSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SetunitHotbackupChannel, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(SetunitHotbackupChannel, static_cast<std::int32_t>(SetunitHotbackupChannel::kTemplateId))

BOOL SetunitHotbackupChannel::OnInitDialog() {
  CVarnPDtmMethodPage::OnInitDialog();
  CheckRadioButton(kYesRadio, kNoRadio, kYesRadio);
  return TRUE;
}

int SetunitHotbackupChannel::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SetunitHotbackupChannel::HandleOKBtnClick");
  if (IsDlgButtonChecked(kYesRadio) == BST_CHECKED) {
    ActivatePage(hotbackup::kSearchingPage);
  } else {
    // No units: the configuration written is the user's.
    hotbackup::KeepConfiguration(*this);
    ActivatePage(hotbackup::EndPageFor(*this));
  }
  return 0;
}

}  // namespace dtmvarn
