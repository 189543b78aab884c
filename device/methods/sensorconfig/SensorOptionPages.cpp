/*
 * Runs the optional steps after a sensor configuration: damping, transient filter, 2-wire offset
 * and the units of an AI block. The pages hand data on through wizard variables: the first page
 * stores the minimum and the present damping that the damping page checks against and starts from,
 * and the sensor number and the "both" flag decide which items are written. Each Next takes the
 * control's value, writes it, notes it as kept and only then activates the following page. A
 * failed device access ends on the abort page, and an unusable entry leaves the user on the page
 * or brings him back to it.
 */
#include "device/methods/sensorconfig/SensorOptionPages.h"

#include <string>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/AIBlockHold.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/sensorconfig/ConfigureSensorWizard.h"
#include "device/methods/sensorconfig/SensorConfigSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace sensorconfig;

// Each page class needs its line in both lists, the one to be creatable at run time and the other
// to be found by template id. The four unit pages are all registered under the one id of
// NewUnitsPage.
IMPLEMENT_DYNCREATE(AdvancedSensorOption, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(EnterValForSnsrDamping, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SelectTransientFilter, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(Enter2WireOffsetValOne, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(Enter2WireOffsetValTwo, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SetUnitsForSensors, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SelectNewUnitsForSensorOne, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SelectNewUnitsForSensorTwo, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SelectNewUnitsForSensorThree, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SelectNewUnitsForSensorFour, CVarnPDtmMethodPage)

DTMVARN_REGISTER_PAGE(AdvancedSensorOption, static_cast<std::int32_t>(AdvancedSensorOption::kTemplateId))
DTMVARN_REGISTER_PAGE(EnterValForSnsrDamping, static_cast<std::int32_t>(EnterValForSnsrDamping::kTemplateId))
DTMVARN_REGISTER_PAGE(SelectTransientFilter, static_cast<std::int32_t>(SelectTransientFilter::kTemplateId))
DTMVARN_REGISTER_PAGE(Enter2WireOffsetValOne, static_cast<std::int32_t>(Enter2WireOffsetValOne::kTemplateId))
DTMVARN_REGISTER_PAGE(Enter2WireOffsetValTwo, static_cast<std::int32_t>(Enter2WireOffsetValTwo::kTemplateId))
DTMVARN_REGISTER_PAGE(SetUnitsForSensors, static_cast<std::int32_t>(SetUnitsForSensors::kTemplateId))
DTMVARN_REGISTER_PAGE(SelectNewUnitsForSensorOne, static_cast<std::int32_t>(NewUnitsPage::kTemplateId))
DTMVARN_REGISTER_PAGE(SelectNewUnitsForSensorTwo, static_cast<std::int32_t>(NewUnitsPage::kTemplateId))
DTMVARN_REGISTER_PAGE(SelectNewUnitsForSensorThree, static_cast<std::int32_t>(NewUnitsPage::kTemplateId))
DTMVARN_REGISTER_PAGE(SelectNewUnitsForSensorFour, static_cast<std::int32_t>(NewUnitsPage::kTemplateId))

namespace {

void EnableOptionNext(CVarnPDtmMethodPage& page) {
  if (page.m_hWnd == nullptr) return;
  if (HWND next = ::GetDlgItem(page.m_hWnd, DtmLib::DtmMethodPage::kOkButtonId)) ::EnableWindow(next, TRUE);
}

const wchar_t* DampingItemOf(LONG sensor) {
  return sensor == 2 ? L"tb1_primary_value_damping2" : L"tb1_primary_value_damping1";
}

// The sensor whose damping the entry starts from: sensor 2 only when it is configured alone.
LONG DampedSensor(CVarnPDtmMethodPage& page) {
  // Example: sensor number 2 with the "both" flag at 1 gives 1, the same number with the flag at 0
  // gives 2.
  return IntVariable(page, kSensorNumber) == 2 && IntVariable(page, kConfigBoth) != 1 ? 2 : 1;
}

void UnitsOrReturn(CVarnPDtmMethodPage& page) {
  // On a page outside this wizard nothing happens and the page stays active.
  if (ConfigureSensorWizard* wizard = SensorWizardOf(page)) wizard->ActivateUnitsOrReturn();
}

// A value the user confirmed with Next was written: it stays however the method ends.
void Kept(CVarnPDtmMethodPage& page, const std::wstring& item, const com::Variant& value) {
  if (ConfigureSensorWizard* wizard = SensorWizardOf(page)) wizard->NoteKept(item, value);
}

}  // namespace

float MinimumDamping(LONG type1, LONG type2, LONG asicRejection) {
  if (type1 == kSensorNotUsed || type2 == kSensorNotUsed) return 0.5f;
  return asicRejection == 1 ? 0.7f : 0.9f;
}

// ---- AdvancedSensorOption ----

BOOL AdvancedSensorOption::OnInitDialog() {
  CVarnPDtmMethodPage::OnInitDialog();
  CheckRadioButton(kOptionsRadio, kFinishRadio, kOptionsRadio);
  return TRUE;
}

int AdvancedSensorOption::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("AdvancedSensorOption::HandleOKBtnClick");
  // Anything but the options radio counts as finishing: damping, filter and offset are skipped and
  // the method goes straight on to the units or the return.
  if (IsDlgButtonChecked(kOptionsRadio) != BST_CHECKED) {
    UnitsOrReturn(*this);
    return 0;
  }
  SetVariable(*this, kConfigChoice, com::Variant::Int(1));
  DtmLib::ItemValueResult type1;
  DtmLib::ItemValueResult type2;
  DtmLib::ItemValueResult rejection;
  // The reads stop at the first failure, whose abort page is then already showing, so no second
  // access is tried.
  if (!ReadOrAbort(*this, kType1, type1) || !ReadOrAbort(*this, kType2, type2) ||
      !ReadOrAbort(*this, L"tb1_asic_rejection", rejection)) {
    return 0;
  }
  const float minimum = MinimumDamping(IntOf(type1), IntOf(type2), IntOf(rejection));
  SetVariable(*this, kMinimumDamping, com::Variant::R4(minimum));
  SetVariable(*this, kInvalidChoice, com::Variant::Int(0));
  // The entry starts from the damping the device holds, so that Next alone
  // keeps it; sensor 1's stands for both sensors configured the same.
  DtmLib::ItemValueResult present;
  if (!ReadOrAbort(*this, DampingItemOf(DampedSensor(*this)), present)) return 0;
  com::Variant damping = present.GetValue();
  // A damping that is no number ends the method, because the entry would otherwise start from a
  // value the device does not hold.
  if (FAILED(damping.ChangeType(VT_R4))) {
    DTM_LOG_ERROR("AdvancedSensorOption::HandleOKBtnClick the damping read is no number");
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  // Two variables with the same start value: the entry variable takes whatever the user types,
  // even a value that is then refused, while the present damping changes only after a successful
  // write.
  SetVariable(*this, kPresentDamping, damping);
  SetVariable(*this, kDampingEntry, damping);
  const std::wstring text = ComposeText(*this, L"Enter_a_value_for_sensor_damping_label", {double{minimum}});
  if (DtmLib::DtmMethodPage* page = GetPage(L"EnterValForSnsrDamping")) page->_Message = text;
  ActivatePage(L"EnterValForSnsrDamping");
  return 0;
}

// ---- EnterValForSnsrDamping ----

BOOL EnterValForSnsrDamping::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("EnterValForSnsrDamping::OnSetActive", [this] {
    ShowPageMessage(*this, kMessageLabel);
    // A refused entry left the box edited, and an edited box keeps its text
    // against any value it is given: clear the edit first, so it starts from
    // the damping the device holds (a refused value was not written).
    ResetControlHot(kEntryBox);
    SetDtmControlValue(kDampingEntry, com::Variant::R4(FloatVariable(*this, kPresentDamping)));
  });
  return result;
}

void EnterValForSnsrDamping::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  EnableOptionNext(*this);
  CVarnPDtmMethodPage::ProcessReadResponse(results);
  // The entry's item is the page's own and holds nothing until the user enters
  // a value: its empty read must not blank the damping the page starts with.
  RunGuarded("EnterValForSnsrDamping::ProcessReadResponse", [&] {
    // Only a response that carries the entry's item can have blanked the box; any other leaves it
    // alone.
    if (results.Find(kDampingEntry) == nullptr) return;
    com::ComPtr<IDTMDataControl> box = GetDtmDataControlFromID(kEntryBox);
    VARIANT_BOOL edited = VARIANT_FALSE;
    // An edited box is left as it is, so a read that arrives while the user types does not
    // overwrite the typing.
    if (box && SUCCEEDED(box->get_Hot(&edited)) && edited == VARIANT_FALSE)
      SetDtmControlValue(kDampingEntry, com::Variant::R4(FloatVariable(*this, kPresentDamping)));
  });
}

int EnterValForSnsrDamping::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("EnterValForSnsrDamping::HandleOKBtnClick");
  com::Variant entered;
  if (!ControlValueAs(*this, kDampingEntry, VT_R4, entered)) {
    ShowValidDataWarning(kEntryBox);
    return 0;
  }
  SetVariable(*this, kDampingEntry, entered);
  const float value = FloatVariable(*this, kDampingEntry);
  const float minimum = FloatVariable(*this, kMinimumDamping);
  // 0 is accepted although it lies below the minimum. With a minimum of 0.7, the entries 0 and 0.7
  // pass while 0.5 and negative values are refused; the maximum itself is still valid. Entry and
  // minimum are both compared as float, so an entry equal to the minimum is not lost to rounding.
  const bool valid = value == 0.0f || (value >= minimum && value <= kMaximum);
  const LONG sensor = IntVariable(*this, kSensorNumber);
  const bool both = IntVariable(*this, kConfigBoth) == 1;
  if (!valid) {
    // The refusal names the field and the damping it is written to, as the other methods' entries do.
    std::wstring written;
    // Sensor 2 alone names one damping item; with both configured the same, the two labels are
    // joined by a comma, sensor 1's first.
    for (const LONG damped : {1, 2})
      if (sensor == damped || both) written += (written.empty() ? L"" : L", ") + ItemLabelOf(*this, DampingItemOf(damped));
    const std::wstring text = ItemLabelOf(*this, kDampingEntry) + L" (written to " + written + L"): " +
                              ComposeText(*this, L"Invalid_Sensor_Damping_Selection_Label", {double{minimum}});
    // Nothing has been written at this point. The message page is given this page as its next one,
    // so the user comes back to enter another value.
    PreparePage(*this, kShowMessagePage, text, L"EnterValForSnsrDamping");
    ActivatePage(kShowMessagePage);
    return 0;
  }
  // Both sensors' damping (configured the same) is one change: the device takes both or neither.
  const com::Variant damping = com::Variant::R4(value);
  DtmLib::ItemValueCollection change;
  for (const LONG damped : {1, 2})
    if (sensor == damped || both) change.Add(DtmLib::ItemValue(DampingItemOf(damped), damping.raw()));
  // On a failure the abort page is already up, so the present damping and the edit state stay
  // untouched and the filter page is not activated.
  if (!WriteChangeOrAbort(*this, change,
                          [this, &damping](const DtmLib::ItemValue& item) { Kept(*this, item.GetName(), damping); }))
    return 0;
  // The device now holds this value, so a later visit to the page starts from it and not from the
  // damping read earlier.
  SetVariable(*this, kPresentDamping, com::Variant::R4(value));
  ResetControlHot(kEntryBox);
  ActivatePage(L"SelectTransientFilter");
  return 0;
}

// ---- SelectTransientFilter ----

int SelectTransientFilter::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectTransientFilter::HandleOKBtnClick");
  com::Variant filter;
  if (!ControlValueAs(*this, L"tb1_transient_filter", VT_UI4, filter)) {
    ShowValidDataWarning(kFilterBox);
    return 0;
  }
  if (!WriteOrAbort(*this, L"tb1_transient_filter", filter)) return 0;
  Kept(*this, L"tb1_transient_filter", filter);
  // The offset is asked for only when both hold: a 2-wire connection and an ohm sensor type
  // variable other than 0. A 4-wire sensor, for example, goes straight on to the units or the
  // return.
  if (IntVariable(*this, kSensorConnection) == kTwoWire && IntVariable(*this, kOhmSensorType) != 0) {
    ActivatePage(IntVariable(*this, kSensorNumber) == 1 ? L"Enter2WireOffsetValOne" : L"Enter2WireOffsetValTwo");
    return 0;
  }
  UnitsOrReturn(*this);
  ResetControlHot(kFilterBox);
  return 0;
}

// ---- 2-wire offset ----

void TwoWireOffsetPage::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  EnableOptionNext(*this);
  CVarnPDtmMethodPage::ProcessReadResponse(results);
}

int TwoWireOffsetPage::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("Enter2WireOffsetVal::HandleOKBtnClick");
  com::Variant typed = com::Variant::Int(0);
  // 0 means the page gave no value for the item. The entry is kept as typed beside its float copy
  // because the check below needs the first and the write the second.
  if (GetDtmControlValue(_Item, typed) == 0) {
    ShowValidDataWarning(static_cast<UINT>(_Box));
    return 0;
  }
  com::Variant offset = typed;
  if (FAILED(offset.ChangeType(VT_R4))) {
    ShowValidDataWarning(static_cast<UINT>(_Box));
    return 0;
  }
  // The offsets this step writes (sensor 2's too when both are configured the
  // same) are one change: judged as `write` judges it, the entry as typed -
  // a value outside an item's range is refused here with why rather than
  // sent -, then written in one request, so that the device takes both or neither.
  const bool both = _First && IntVariable(*this, kConfigBoth) == 1;
  DtmLib::ItemValueCollection typedChange;
  DtmLib::ItemValueCollection change;
  // The first offset page with the "both" flag set gives two items, its own and sensor 2's; in
  // every other case the page writes just its own.
  for (const std::wstring& item : both ? std::vector<std::wstring>{_Item, L"tb1_user_2w_offset2"}
                                       : std::vector<std::wstring>{_Item}) {
    typedChange.Add(DtmLib::ItemValue(item, typed.raw()));
    change.Add(DtmLib::ItemValue(item, offset.raw()));
  }
  // Must come before the write: when the check refuses the entry, nothing is sent and the user
  // stays on the page.
  if (!PassesWriteCheck(*this, typedChange, _Item)) return 0;
  if (_First) SetVariable(*this, _Item, offset);
  if (!WriteChangeOrAbort(*this, change,
                          [this, &offset](const DtmLib::ItemValue& value) { Kept(*this, value.GetName(), offset); }))
    return 0;
  ResetControlHot(_Box);
  UnitsOrReturn(*this);
  return 0;
}

// ---- SetUnitsForSensors ----

BOOL SetUnitsForSensors::OnInitDialog() {
  CVarnPDtmMethodPage::OnInitDialog();
  CheckRadioButton(kYesRadio, kNoRadio, kYesRadio);
  return TRUE;
}

BOOL SetUnitsForSensors::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("SetUnitsForSensors::OnSetActive", [this] {
    // The "both" flag is tested first, since the sensor number alone would name just one of the
    // two sensors.
    const wchar_t* key = IntVariable(*this, kConfigBoth) == 1    ? L"Do_you_want_to_set_the_units_for_both_Sensors_Label"
                         : IntVariable(*this, kSensorNumber) == 1 ? L"Do_you_want_to_set_the_units_for_Sensor_1_Label"
                                                                  : L"Do_you_want_to_set_the_units_for_Sensor_2_Label";
    NameControl(*this, kMessageLabel, key);
  });
  return result;
}

int SetUnitsForSensors::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SetUnitsForSensors::HandleOKBtnClick");
  if (IsDlgButtonChecked(kYesRadio) == BST_CHECKED) {
    ActivatePage(L"SearchingForConfiguredAIBlock");
  } else if (IsDlgButtonChecked(kNoRadio) == BST_CHECKED) {
    // A block found in a mode other than Out of Service goes through the return page. One found
    // Out of Service stays there: its abort methods are dropped and the method starts again at the
    // sensor choice.
    if (IntVariable(*this, kOriginalMode) != kModeOutOfService) {
      ActivatePage(kReturningDeviceToAutoPage);
    } else {
      ClearAbortMethods();
      ActivatePage(kSelectConfigureSensorPage);
    }
  }
  return 0;
}

// ---- units of one AI block ----

BOOL NewUnitsPage::OnInitDialog() {
  // The units box must carry its item's name before the base class initialises the page, since
  // that is when the controls are bound. The same page code thus serves whichever AI block
  // `_ProcessItem` names.
  RunGuarded("NewUnitsPage::OnInitDialog", [this] { NameControl(*this, kUnitsBox, _ProcessItem); });
  CVarnPDtmMethodPage::OnInitDialog();
  // The label takes its text once it is bound to the DTM object.
  RunGuarded("NewUnitsPage::OnInitDialog", [this] { ShowPageMessage(*this, kMessageLabel); });
  return TRUE;
}

void NewUnitsPage::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  EnableOptionNext(*this);
  CVarnPDtmMethodPage::ProcessReadResponse(results);
}

int NewUnitsPage::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectNewUnitsForSensor::HandleOKBtnClick");
  com::Variant units;
  if (!ControlValueAs(*this, _ProcessItem, VT_UI4, units)) {
    ShowValidDataWarning(kUnitsBox);
    return 0;
  }
  // `_ProcessItem` serves as the name of the control, the wizard variable and the device item
  // alike, so the three always refer to the same block's units.
  SetVariable(*this, _ProcessItem, units);
  if (!WriteOrAbort(*this, _ProcessItem, units)) return 0;
  // Set only after the device took the units, so after a failed write this step leaves the flag as
  // it was. It has to be in place before the page that returns the block to Auto is activated.
  SetVariable(*this, kAIUnitsWrittenVariable, com::Variant::Int(1));
  Kept(*this, _ProcessItem, units);
  ActivatePage(L"ReturnBlockToAuto");
  return 0;
}

}  // namespace dtmvarn
