#include "device/methods/display/ConfigureDisplayWizard.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/display/DisplayCodes.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace blockchoice;

IMPLEMENT_DYNCREATE(ConfigureDisplayWizard, DtmLib::DtmMethodWizard)
IMPLEMENT_DYNCREATE(SelectTheDisplayToBeConfigured, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(TheDisplayAlreadyConfigured, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SelectBlockTagToBeDisplayed, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(CustomUnitsAndTags, CVarnPDtmMethodPage)
IMPLEMENT_DYNAMIC(DisplayTextPage, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(EnterCustomTag, DisplayTextPage)
IMPLEMENT_DYNCREATE(EnterCustomUnits, DisplayTextPage)
IMPLEMENT_DYNCREATE(SelectCustomUnitsType, CVarnPDtmMethodPage)

// The wizard's own template is the one the page table names for it.
DTMVARN_REGISTER_PAGE(ConfigureDisplayWizard, 9608)
DTMVARN_REGISTER_PAGE(SelectTheDisplayToBeConfigured,
                      static_cast<std::int32_t>(SelectTheDisplayToBeConfigured::kTemplateId))
DTMVARN_REGISTER_PAGE(TheDisplayAlreadyConfigured, static_cast<std::int32_t>(TheDisplayAlreadyConfigured::kTemplateId))
DTMVARN_REGISTER_PAGE(SelectBlockTagToBeDisplayed, static_cast<std::int32_t>(SelectBlockTagToBeDisplayed::kTemplateId))
DTMVARN_REGISTER_PAGE(CustomUnitsAndTags, static_cast<std::int32_t>(CustomUnitsAndTags::kTemplateId))
DTMVARN_REGISTER_PAGE(EnterCustomTag, static_cast<std::int32_t>(DisplayTextPage::kTemplateId))
DTMVARN_REGISTER_PAGE(EnterCustomUnits, static_cast<std::int32_t>(DisplayTextPage::kTemplateId))
DTMVARN_REGISTER_PAGE(SelectCustomUnitsType, static_cast<std::int32_t>(SelectCustomUnitsType::kTemplateId))

namespace {

constexpr wchar_t kDisplayLockFeature[] = L"IsWriteLock";
constexpr wchar_t kDisplaySelectionItem[] = L"tb2_display_param_sel";
constexpr wchar_t kDisplayNewBit[] = L"dps_new";
constexpr wchar_t kDisplayOldSelection[] = L"dps";
constexpr wchar_t kDisplayTagVariable[] = L"customblockTag";
constexpr wchar_t kDisplayUnitsTypeVariable[] = L"customblockTypes";
constexpr wchar_t kDisplayUnitsVariable[] = L"customblockIndex";
constexpr wchar_t kDisplayTransducerPage[] = L"SelectBlockParameterTransducer";
constexpr LONG kDisplayCustomUnitsType = display::kUnitsTypeCustom;

// The bit of display entry 1 ... 4 in the selection mask; 0 for any other.
LONG DisplayBitOf(LONG entry) { return entry >= 1 && entry <= 4 ? 1L << (entry - 1) : 0; }

std::wstring DisplayEntryItem(const wchar_t* base, LONG entry) { return base + std::to_wstring(entry); }

// The custom tag the user entered, or an empty text when none was.
com::Variant DisplayEnteredTag(CVarnPDtmMethodPage& page) {
  com::Variant tag = page.GetWizardVariable(WizardText(page, kDisplayTagVariable)).GetValue();
  if (tag.vt() == VT_EMPTY) return com::Variant::Str(L"");
  return tag;
}

// Writes the entry's units type, custom tag and custom units in one request,
// then switches the entry on.
void WriteDisplayEntryAndEnable(CVarnPDtmMethodPage& page, const com::Variant& unitsType, const com::Variant& units,
                         const char* failureLog) {
  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(WizardText(page, kDisplayUnitsTypeVariable), unitsType.raw()));
  values.Add(DtmLib::ItemValue(WizardText(page, kDisplayTagVariable), DisplayEnteredTag(page).raw()));
  values.Add(DtmLib::ItemValue(WizardText(page, kDisplayUnitsVariable), units.raw()));
  if (!WriteGroupOrAbort(page, values, failureLog)) return;
  if (auto* wizard = dynamic_cast<ConfigureDisplayWizard*>(page.Wizard())) wizard->EnableDisplay();
}

}  // namespace

// ---- the wizard ----

BOOL ConfigureDisplayWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("ConfigureDisplayWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  ReadFeatureItems(kDisplayLockFeature);
  if (IsFeatureEnabled(kDisplayLockFeature) == 1) return 1;
  ActivatePage(L"ReadBlockTags");
  return 0;
}

int ConfigureDisplayWizard::EnableDisplay() {
  DtmLib::BlockEntryLog trace("ConfigureDisplayWizard::EnableDisplay");
  if (_DtmGui == nullptr) return 0;
  DtmLib::ItemCollection items;
  items.Add(DtmLib::Item(kDisplaySelectionItem));
  DtmLib::ItemValueResultCollection read;
  const long readAnswer = _DtmGui->ReadItems(items, read);
  const DtmLib::ItemValueResult* old = read.Find(kDisplaySelectionItem);
  DtmLib::StatusCode status = readAnswer < 0 ? static_cast<DtmLib::StatusCode>(readAnswer)
                                             : (old != nullptr ? old->GetStatus() : DtmLib::Status::kGeneralFailure);
  LONG selection = 0;
  if (status >= 0 && !IntOfValue(*old, selection)) status = DtmLib::Status::kGeneralFailure;
  if (status < 0) {
    DTM_LOG_ERROR("ConfigureDisplayWizard::EnableDisplay ReadItem Failed StatusCode : " << status);
    ShowAbortErrorCode(status);
    return 0;
  }
  LONG entry = 0;
  IntOfValue(GetWizardVariable(kChannel), entry);
  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(kDisplaySelectionItem, com::Variant::Int(selection | DisplayBitOf(entry)).raw()));
  DtmLib::ItemResultCollection written;
  const long writeAnswer = _DtmGui->WriteItems(values, written);
  const DtmLib::ItemResult* result = written.Find(kDisplaySelectionItem);
  status = writeAnswer < 0 ? static_cast<DtmLib::StatusCode>(writeAnswer)
                           : (result != nullptr ? result->GetStatus() : DtmLib::Status::kGeneralFailure);
  if (status < 0) {
    DTM_LOG_ERROR("ConfigureDisplayWizard::EnableDisplay WriteItem Failed StatusCode : " << status);
    ShowAbortErrorCode(status);
    return 0;
  }
  ActivatePage(DtmLib::kMethodCompletePageName);
  return 0;
}

// ---- SelectTheDisplayToBeConfigured ----

BOOL SelectTheDisplayToBeConfigured::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  CheckRadioButton(kDisplay3Radio, kDisplay4Radio, kDisplay1Radio);
  return TRUE;
}

BOOL SelectTheDisplayToBeConfigured::OnSetActive() {
  SetDlgItemText(kDisplay1Radio, L"Display 1");
  SetDlgItemText(kDisplay2Radio, L"Display 2");
  SetDlgItemText(kDisplay3Radio, L"Display 3");
  SetDlgItemText(kDisplay4Radio, L"Display 4");
  RunGuarded("SelectTheDisplayToBeConfigured::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return CVarnPDtmMethodPage::OnSetActive();
}

bool SelectTheDisplayToBeConfigured::StoreBlockTags() { return blockchoice::StoreBlockTags(*this); }

int SelectTheDisplayToBeConfigured::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectTheDisplayToBeConfigured::HandleOKBtnClick");
  LONG entry = 0;
  switch (GetCheckedRadioButton(kDisplay3Radio, kDisplay4Radio)) {
    case kDisplay1Radio: entry = 1; break;
    case kDisplay2Radio: entry = 2; break;
    case kDisplay3Radio: entry = 3; break;
    case kDisplay4Radio: entry = 4; break;
    default:
      DTM_LOG_ERROR("SelectTheDisplayToBeConfigured::HandleOKBtnClick no entry chosen");
      return 0;
  }
  const LONG bit = DisplayBitOf(entry);
  SetWizardValue(*this, kChannel, com::Variant::Int(entry));
  SetWizardValue(*this, kDisplayNewBit, com::Variant::Int(bit));
  SetWizardValue(*this, kTagItemVariable, com::Variant::Str(DisplayEntryItem(L"tb2_blk_tag_", entry)));
  SetWizardValue(*this, kTypeItemVariable, com::Variant::Str(DisplayEntryItem(L"tb2_blk_type_", entry)));
  SetWizardValue(*this, kIndexItemVariable, com::Variant::Str(DisplayEntryItem(L"tb2_param_index_", entry)));
  SetWizardValue(*this, kDisplayTagVariable, com::Variant::Str(DisplayEntryItem(L"tb2_custom_tag_", entry)));
  SetWizardValue(*this, kDisplayUnitsTypeVariable, com::Variant::Str(DisplayEntryItem(L"tb2_units_type_", entry)));
  SetWizardValue(*this, kDisplayUnitsVariable, com::Variant::Str(DisplayEntryItem(L"tb2_custom_units_", entry)));
  if (!StoreBlockTags()) return 0;
  std::wstring item = kDisplaySelectionItem;
  DtmLib::ItemValueResult selection;
  const DtmLib::StatusCode status = ReadItem(item, selection);
  const DtmLib::StatusCode itemStatus = status < 0 ? status : selection.GetStatus();
  LONG mask = 0;
  if (itemStatus < 0 || !IntOfValue(selection, mask)) {
    DTM_LOG_ERROR("SelectTheDisplayToBeConfigured::HandleOKBtnClick ReadItem tb2_display_param_sel Failed");
    ShowAbortErrorCode(itemStatus < 0 ? itemStatus : DtmLib::Status::kGeneralFailure);
    return 0;
  }
  ActivatePage((mask & bit) == 0 ? L"SelectBlockTagToBeDisplayed" : L"TheDisplayAlreadyConfigured");
  return 0;
}

// ---- TheDisplayAlreadyConfigured ----

BOOL TheDisplayAlreadyConfigured::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  CheckRadioButton(kDisableRadio, kOverwriteRadio, kOverwriteRadio);
  return TRUE;
}

BOOL TheDisplayAlreadyConfigured::OnSetActive() {
  RunGuarded("TheDisplayAlreadyConfigured::OnSetActive",
             [this] { NameControl(*this, kMessageLabel, L"TheDisplayAlreadyConfigured_label"); });
  return CVarnPDtmMethodPage::OnSetActive();
}

int TheDisplayAlreadyConfigured::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("TheDisplayAlreadyConfigured::HandleOKBtnClick");
  if (IsDlgButtonChecked(kExitRadio) == BST_CHECKED) {
    ShowAbortMessage(L"Exiting_without_configuring_the_display_label");
    return 0;
  }
  if (IsDlgButtonChecked(kDisableRadio) != BST_CHECKED) {
    ActivatePage(_NextPage);
    return 0;
  }
  const LONG bit = WizardInt(*this, kDisplayNewBit);
  LONG entry = 0;
  for (LONG candidate = 1; candidate <= 4; ++candidate)
    if (DisplayBitOf(candidate) == bit) entry = candidate;
  if (entry == 0) {
    DTM_LOG_ERROR("TheDisplayAlreadyConfigured::HandleOKBtnClick no display entry for bit " << bit);
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  // The entry's own bit item: its write clears that bit of the mask alone.
  const LONG value = WizardInt(*this, kDisplayOldSelection) & ~bit;
  DtmLib::ItemResult written;
  const DtmLib::StatusCode status =
      WriteItem(DisplayEntryItem(L"tb2_display_param_sel_", entry), com::Variant::Int(value).raw(), written);
  if (status < 0) {
    DTM_LOG_ERROR("TheDisplayAlreadyConfigured::HandleOKBtnClick WriteItem Failed StatusCode : " << status);
    ShowAbortErrorCode(status);
    return 0;
  }
  ActivatePage(L"ConfigurationSuccessfullyRemoved");
  return 0;
}

// ---- SelectBlockTagToBeDisplayed ----

BOOL SelectBlockTagToBeDisplayed::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  CheckRadioButton(SelectTheDisplayToBeConfigured::kDisplay3Radio, kLastBlockRadio, kTransducerRadio);
  return TRUE;
}

BOOL SelectBlockTagToBeDisplayed::OnSetActive() {
  RunGuarded("SelectBlockTagToBeDisplayed::OnSetActive", [this] { ShowPageMessage(*this, kBlockTagLabel); });
  _ButtonBlocks = ShowBlockTags(*this);
  return CVarnPDtmMethodPage::OnSetActive();
}

int SelectBlockTagToBeDisplayed::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectBlockTagToBeDisplayed::HandleOKBtnClick");
  const std::wstring typeItem = WizardText(*this, kTypeItemVariable);
  std::size_t row = 0;
  if (!CheckedBlock(*this, _ButtonBlocks, row)) {
    StayOnPage();
    return 0;
  }
  if (row == 0) {
    if (WriteBlockTypeOrAbort(typeItem, *this, kTransducerProfile)) ActivatePage(kDisplayTransducerPage);
    return 0;
  }
  const BlockRow& block = kBlocks[row];
  std::wstring tagItem = block.tagItem;
  DtmLib::ItemValueResult tag;
  ReadItem(tagItem, tag);
  SetWizardValue(*this, kLocalBlockTag, tag.GetValue());
  std::wstring profileItem = block.profileItem;
  DtmLib::ItemValueResult profile;
  const DtmLib::StatusCode status = ReadItem(profileItem, profile);
  LONG number = 0;
  if (DtmLib::IsFailedStatus(status) || DtmLib::IsFailedStatus(profile.GetStatus()) || !IntOfValue(profile, number)) {
    DTM_LOG_ERROR("SelectBlockTagToBeDisplayed::HandleOKBtnClick ReadItem " << DtmLib::WStringToString(profileItem)
                                                                            << " Failed");
    StayOnPage();
    return 0;
  }
  if (!ActivateDisplayParameterPage(this, number)) {
    DTM_LOG_ERROR("SelectBlockTagToBeDisplayed::HandleOKBtnClick no parameter page for profile " << number);
    StayOnPage();
  }
  return 0;
}

void SelectBlockTagToBeDisplayed::StayOnPage() { EnablePageButton(kCancelButtonId, _EnableCancel); }

bool ActivateDisplayParameterPage(CVarnPDtmMethodPage* page, LONG profile) {
  if (page == nullptr) return false;
  const wchar_t* parameterPage = ParameterPageOf(profile);
  if (parameterPage == nullptr || profile == kTransducerProfile) return false;
  if (WriteBlockTypeOrAbort(WizardText(*page, kTypeItemVariable), *page, static_cast<int>(profile)))
    page->ActivatePage(parameterPage);
  return true;
}

// ---- CustomUnitsAndTags ----

BOOL CustomUnitsAndTags::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  CheckRadioButton(kYesRadio, kNoRadio, kYesRadio);
  return TRUE;
}

BOOL CustomUnitsAndTags::OnSetActive() {
  SetDlgItemText(kYesRadio, L"Yes");
  SetDlgItemText(kNoRadio, L"No");
  RunGuarded("CustomUnitsAndTags::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return CVarnPDtmMethodPage::OnSetActive();
}

int CustomUnitsAndTags::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("CustomUnitsAndTags::HandleOKBtnClick");
  if (IsDlgButtonChecked(kNoRadio) != BST_CHECKED) {
    ActivatePage(L"EnterCustomTag");
    return 0;
  }
  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(WizardText(*this, kDisplayUnitsTypeVariable), com::Variant::Int(display::kUnitsTypeAuto).raw()));
  values.Add(DtmLib::ItemValue(WizardText(*this, kDisplayTagVariable), com::Variant::Str(L"").raw()));
  values.Add(DtmLib::ItemValue(WizardText(*this, kDisplayUnitsVariable), com::Variant::Str(L"").raw()));
  if (!WriteGroupOrAbort(*this, values, "CustomUnitsAndTags::HandleOKBtnClick WriteItems Failed")) return 0;
  if (auto* wizard = dynamic_cast<ConfigureDisplayWizard*>(Wizard())) wizard->EnableDisplay();
  return 0;
}

// ---- the custom tag and units pages ----

BOOL DisplayTextPage::OnInitDialog() {
  RunGuarded("DisplayTextPage::OnInitDialog",
             [this] { NameControl(*this, kEntryBox, WizardText(*this, ItemVariable())); });
  DtmLib::DtmPropertyPage::OnInitDialog();
  return TRUE;
}

BOOL DisplayTextPage::OnSetActive() {
  RunGuarded("DisplayTextPage::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return CVarnPDtmMethodPage::OnSetActive();
}

DtmLib::StatusCode DisplayTextPage::WriteHotItems(DtmLib::ItemResultCollection&) { return 0; }

int EnterCustomTag::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("EnterCustomTag::HandleOKBtnClick");
  const std::wstring item = WizardText(*this, kDisplayTagVariable);
  com::Variant tag;
  if (GetDtmControlValue(item, tag) == 0) return 0;
  SetWizardValue(*this, item, tag);
  ActivatePage(L"SelectCustomUnitsType");
  return 0;
}

int EnterCustomUnits::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("EnterCustomUnits::HandleOKBtnClick");
  com::Variant units;
  if (GetDtmControlValue(WizardText(*this, kDisplayUnitsVariable), units) == 0) return 0;
  com::Variant unitsType = GetWizardVariable(WizardText(*this, kDisplayUnitsTypeVariable)).GetValue();
  if (FAILED(unitsType.ChangeType(VT_UI1))) unitsType = com::Variant::UI1(static_cast<BYTE>(kDisplayCustomUnitsType));
  WriteDisplayEntryAndEnable(*this, unitsType, units, "EnterCustomUnits::HandleOKBtnClick WriteItems Failed");
  return 0;
}

// ---- SelectCustomUnitsType ----

BOOL SelectCustomUnitsType::OnInitDialog() {
  RunGuarded("SelectCustomUnitsType::OnInitDialog",
             [this] { NameControl(*this, kUnitsBox, WizardText(*this, kDisplayUnitsTypeVariable)); });
  DtmLib::DtmPropertyPage::OnInitDialog();
  return TRUE;
}

BOOL SelectCustomUnitsType::OnSetActive() {
  RunGuarded("SelectCustomUnitsType::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return CVarnPDtmMethodPage::OnSetActive();
}

int SelectCustomUnitsType::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectCustomUnitsType::HandleOKBtnClick");
  const std::wstring item = WizardText(*this, kDisplayUnitsTypeVariable);
  com::Variant unitsType = com::Variant::Int(0);
  if (GetDtmControlValue(item, unitsType) == 0) return 0;
  if (FAILED(unitsType.ChangeType(VT_UI1))) {
    DTM_LOG_ERROR("SelectCustomUnitsType::HandleOKBtnClick VariantChangeType Failed");
    // The user may choose again, or cancel.
    EnablePageButton(kCancelButtonId, _EnableCancel);
    return 0;
  }
  SetWizardValue(*this, item, unitsType);
  if (unitsType.raw().bVal == kDisplayCustomUnitsType) {
    ActivatePage(L"EnterCustomUnits");
    return 0;
  }
  WriteDisplayEntryAndEnable(*this, unitsType, com::Variant::Str(L""),
                      "SelectCustomUnitsType::HandleOKBtnClick WriteItems Failed");
  return 0;
}

}  // namespace dtmvarn
