/*
 * Asks whether to switch off a hot backup that is on, and hands the answer to
 * hotbackup::SwitchHotBackup, which does the write and picks the next page.
 */
#include "device/methods/hotbackup/HotBackupEnabled.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/hotbackup/HotBackupSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(HotBackupEnabled, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(HotBackupEnabled, static_cast<std::int32_t>(HotBackupEnabled::kTemplateId))

BOOL HotBackupEnabled::OnInitDialog() {
  CVarnPDtmMethodPage::OnInitDialog();
  CheckRadioButton(kYesRadio, kNoRadio, kYesRadio);
  return TRUE;
}

BOOL HotBackupEnabled::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("HotBackupEnabled::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return result;
}

int HotBackupEnabled::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("HotBackupEnabled::HandleOKBtnClick");
  const bool yes = IsDlgButtonChecked(kYesRadio) == BST_CHECKED;
  // The reverse of HotBackupDisabled: Yes gives 0. No writes 1 again, which also records the
  // setting for KeepConfiguration and opens the default sensor page.
  hotbackup::SwitchHotBackup(*this, "HotBackupEnabled::HandleOKBtnClick", yes ? 0 : 1);
  return 0;
}

}  // namespace dtmvarn
