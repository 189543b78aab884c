#include "device/methods/hotbackup/HotBackupSteps.h"

#include <stdexcept>

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/FoundValues.h"
#include "device/methods/hotbackup/ConfigureHotBackupWizard.h"
#include "device/rules/BlockModes.h"
#include "platform/text/checked_format.h"

namespace dtmvarn::hotbackup {

int BlockIndexOf(LONG targetBlock) {
  return targetBlock >= 1 && targetBlock < kAIBlocks ? static_cast<int>(targetBlock) : 0;
}

std::wstring BlockTag(DtmLib::DtmMethodPage& page, int index) {
  if (index < 0 || index >= kAIBlocks) return std::wstring();
  com::Variant tag = page.GetWizardVariable(kBlockTagItems[index]).GetValue();
  if (tag.vt() == VT_EMPTY || FAILED(tag.ChangeType(VT_BSTR))) return std::wstring();
  return DtmLib::TrimString(com::BstrToWString(tag.raw().bstrVal));
}

std::wstring TagText(CVarnPDtmMethodPage& page, const std::wstring& key, const std::wstring& tag) {
  return platform::text::CheckedFormat(page.GetLocalizedString(key), {tag});
}

ConfigureHotBackupWizard* HotBackupWizardOf(DtmLib::DtmMethodPage& page) {
  return dynamic_cast<ConfigureHotBackupWizard*>(page.Wizard());
}

LONG FoundAIBlockMode(DtmLib::DtmMethodPage& page) {
  const ConfigureHotBackupWizard* wizard = HotBackupWizardOf(page);
  return wizard != nullptr ? wizard->HeldAIBlockMode() : kModeAuto;
}

void SwitchHotBackup(CVarnPDtmMethodPage& page, const char* where, LONG enable) {
  if (!HoldFoundValues(page, where, {kFeatureEnable, kDefaultSensor}, kPutBackPage)) return;
  if (!WriteLogged(page, where, kFeatureEnable, com::Variant::Int(enable))) {
    ReleaseFoundValue(page, kFeatureEnable);
    page.ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return;
  }
  if (enable == 1) {
    page.ActivatePage(kSelectSensorPage);
  } else {
    KeepConfiguration(page);
    page.ShowAbortMessage(kHasBeenDisabledKey);
  }
}

void KeepConfiguration(CVarnPDtmMethodPage& page) { ForgetFoundValues(page, kPutBackPage); }

std::wstring EndPageFor(CVarnPDtmMethodPage& page) {
  if (IntVariable(page, kOriginalMode) == kModeAuto) return kReturningDeviceToAutoPage;
  page.ClearAbortMethods();
  return DtmLib::kMethodCompletePageName;
}

}  // namespace dtmvarn::hotbackup
