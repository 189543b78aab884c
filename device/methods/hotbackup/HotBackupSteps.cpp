/*
 * Carries the hot backup method's shared steps, which pass their state from page to page in wizard
 * variables. SwitchHotBackup holds the found values, writes the setting and records it;
 * KeepConfiguration later drops the holds and turns the recorded values into ending texts.
 * EndPageFor uses the mode stored at the start to choose the last step. The other functions look
 * up the wizard, the block's tag and the display texts these steps need.
 */
#include "device/methods/hotbackup/HotBackupSteps.h"

#include <cstdint>
#include <stdexcept>

#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/FoundValues.h"
#include "device/methods/generic/MessagePages.h"
#include "device/methods/hotbackup/ConfigureHotBackupWizard.h"
#include "device/rules/BlockModes.h"
#include "platform/text/checked_format.h"

namespace dtmvarn::hotbackup {

// Values 1 to 3 pass through; 0, 4, a negative number and kNoAIBlock (99) all give 0, so the
// result can index the four-entry tables without a further check.
int BlockIndexOf(LONG targetBlock) {
  return targetBlock >= 1 && targetBlock < kAIBlocks ? static_cast<int>(targetBlock) : 0;
}

std::wstring BlockTag(DtmLib::DtmMethodPage& page, int index) {
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  return wizard != nullptr ? BlockTag(*wizard, index) : std::wstring();
}

std::wstring BlockTag(DtmLib::DtmMethodWizard& wizard, int index) {
  if (index < 0 || index >= kAIBlocks) return std::wstring();
  com::Variant tag = wizard.GetWizardVariable(kBlockTagItems[index]).GetValue();
  // The conversion works on the local variant; a value that cannot become a string gives an empty
  // tag, the same as one never stored.
  if (tag.vt() == VT_EMPTY || FAILED(tag.ChangeType(VT_BSTR))) return std::wstring();
  return DtmLib::TrimString(com::BstrToWString(tag.raw().bstrVal));
}

std::wstring TagText(CVarnPDtmMethodPage& page, const std::wstring& key, const std::wstring& tag) {
  return platform::text::CheckedFormat(page.GetLocalizedString(key), {tag});
}

ConfigureHotBackupWizard* HotBackupWizardOf(DtmLib::DtmMethodPage& page) {
  // The cast gives null both for a page without a wizard and for a page in a different wizard, so
  // callers have one case to test.
  return dynamic_cast<ConfigureHotBackupWizard*>(page.Wizard());
}

LONG FoundAIBlockMode(DtmLib::DtmMethodPage& page) {
  const ConfigureHotBackupWizard* wizard = HotBackupWizardOf(page);
  return wizard != nullptr ? wizard->HeldAIBlockMode() : kModeAuto;
}

void SwitchHotBackup(CVarnPDtmMethodPage& page, const char* where, LONG enable) {
  // Nothing is written unless the found values are held first, since an abort after the write
  // needs them to restore the device.
  if (!HoldFoundValues(page, where, {kFeatureEnable, kDefaultSensor}, kPutBackPage)) return;
  DtmLib::StatusCode status = 0;
  if (!WriteLogged(page, where, kFeatureEnable, com::Variant::Int(enable), &status)) {
    ReleaseFoundValue(page, kFeatureEnable, status);
    page.ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return;
  }
  // Recorded only after the write succeeded, and before KeepConfiguration, which reads it to
  // choose between the kept-on and kept-off texts.
  SetIntVariable(page, kEnableWritten, enable);
  if (enable == 1) {
    page.ActivatePage(kSelectSensorPage);
  } else {
    // The holds must be dropped before the abort page is shown; otherwise its path would write the
    // old setting back over the 0 the user chose.
    KeepConfiguration(page);
    // The abort page only carries the message here and leads to the mode
    // choice: switching hot backup off is the user's complete choice, not a
    // stop, so the method keeps the way it was going to end.
    ShowMessageOnAbortPage(page, kHasBeenDisabledKey);
  }
}

namespace {

// The localized text of `value` in the enumeration of `item` (the value as text without one).
std::wstring ValueText(CVarnPDtmMethodPage& page, const std::wstring& item, const com::Variant& value) {
  // ChangeType converts in place, so it is applied to a copy and the caller's value keeps its
  // type.
  com::Variant text = value;
  const std::wstring code =
      FAILED(text.ChangeType(VT_BSTR)) || text.raw().bstrVal == nullptr ? L"" : com::BstrToWString(text.raw().bstrVal);
  DtmLib::DataItemDefinition* definition =
      page._ConfigurationHelper != nullptr ? page._ConfigurationHelper->GetDataItemDefinition(item) : nullptr;
  const std::wstring label =
      definition != nullptr ? page.GetEnumLabel(definition->GetEnumerationName(), code) : std::wstring();
  // Without a helper, a definition or a label the raw code is shown, so a value 32 with no label
  // reads "32".
  return label.empty() ? code : label;
}

}  // namespace

void KeepConfiguration(CVarnPDtmMethodPage& page, const std::wstring& unitsItem) {
  // Done before the wizard test and the texts: from here on an abort no longer restores the
  // earlier setting, sensor or units.
  ForgetFoundValues(page, kPutBackPage);
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  if (wizard == nullptr) return;
  // Only a written 1 gives the kept-on text, which also takes the default sensor number; for any
  // other value the sensor variable is not read.
  const std::wstring setting =
      IntVariable(page, kEnableWritten) == 1
          ? platform::text::CheckedFormat(page.GetLocalizedString(L"Hot_Backup_Kept_On_label"),
                                          {std::int64_t{IntVariable(page, kDefaultSensorWritten)}})
          : page.GetLocalizedString(L"Hot_Backup_Kept_Off_label");
  wizard->NoteEndingText(setting, L"hot_backup");
  // Callers that wrote no units pass no item, and the ending then names the setting alone.
  if (unitsItem.empty()) return;
  const std::wstring units = ValueText(page, unitsItem, page.GetWizardVariable(unitsItem).GetValue());
  // With "target_block" at 2 the tag comes from "ai3_block_tag", the third AI block.
  const std::wstring tag = BlockTag(page, BlockIndexOf(IntVariable(page, kTargetBlock)));
  wizard->NoteEndingText(
      platform::text::CheckedFormat(page.GetLocalizedString(L"Hot_Backup_Units_Kept_label"), {tag, units}),
      L"hot_backup_units");
}

// More than a lookup: for a block found Out of Service it also clears the abort methods, so call
// it only when the method is really about to end. On the other path they stay in place for the
// page that returns the mode.
std::wstring EndPageFor(CVarnPDtmMethodPage& page) {
  // A block found in any mode but Out of Service goes back (to Auto, or to the mode it was found in).
  if (IntVariable(page, kOriginalMode) != kModeOutOfService) return kReturningDeviceToAutoPage;
  page.ClearAbortMethods();
  return DtmLib::kMethodCompletePageName;
}

}  // namespace dtmvarn::hotbackup
