/*
 * Asks whether to switch on a hot backup that is off, and hands the answer to
 * hotbackup::SwitchHotBackup, which does the write and picks the next page.
 */
#include "device/methods/hotbackup/HotBackupDisabled.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/hotbackup/HotBackupSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(HotBackupDisabled, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(HotBackupDisabled, static_cast<std::int32_t>(HotBackupDisabled::kTemplateId))

BOOL HotBackupDisabled::OnInitDialog() {
  CVarnPDtmMethodPage::OnInitDialog();
  // Set on creation and not in OnSetActive, so that activating the page again does not reset the
  // user's choice.
  CheckRadioButton(kYesRadio, kNoRadio, kYesRadio);
  return TRUE;
}

BOOL HotBackupDisabled::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("HotBackupDisabled::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return result;
}

int HotBackupDisabled::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("HotBackupDisabled::HandleOKBtnClick");
  const bool yes = IsDlgButtonChecked(kYesRadio) == BST_CHECKED;
  // No still writes 0, and SwitchHotBackup then ends the method with the switched-off message.
  hotbackup::SwitchHotBackup(*this, "HotBackupDisabled::HandleOKBtnClick", yes ? 1 : 0);
  return 0;
}

}  // namespace dtmvarn
