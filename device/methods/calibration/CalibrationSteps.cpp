/*
 * Shared working steps for the sensor trim and factory calibration methods: free functions that
 * build item names per sensor, compose prompts, move data controls between items, and read and
 * write device values for a page or wizard. They keep no state of their own; what must outlive a
 * page sits in wizard variables, the wizard's FoundValues, its abort list and its ending notes. A
 * trim round passes through them in order: StartFreshRound and HoldRound before the units are
 * written, HoldFactoryTrim once a point is taken, KeepFinishedTrim when a trim finishes, and
 * EndRound on the way out.
 */
#include "device/methods/calibration/CalibrationSteps.h"

#include <cmath>
#include <cwctype>
#include <stdexcept>

#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/calibration/CalibrateSensorWizard.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/generic/TrendScaleUppers.h"
#include "interfaces/DtmControls.h"

namespace dtmvarn::calibration {

std::wstring SensorItem(const wchar_t* prefix, LONG sensor, const wchar_t* suffix) {
  return std::wstring(prefix) + (sensor == 1 ? L"1" : L"2") + suffix;
}

// The sensor number appears twice in these names: RangeItem(2, L"units_index") gives
// "tb1_primary_value_range_2_units_index_r_2". As in SensorItem, a number other than 1 selects
// sensor 2, so 0 names sensor 2 as well.
std::wstring RangeItem(LONG sensor, const wchar_t* member) {
  const std::wstring n = sensor == 1 ? L"1" : L"2";
  return L"tb1_primary_value_range_" + n + L"_" + member + L"_r_" + n;
}

std::wstring TrimNotDonePage(LONG sensor) { return SensorItem(L"TrimNotDoneSensor", sensor); }
std::wstring CalMethodItem(LONG sensor) { return SensorItem(L"tb1_sensor_cal_method_", sensor); }
std::wstring CalUnitItem(LONG sensor) { return SensorItem(L"tb1_cal_unit_", sensor); }
std::wstring TrimPointWrittenVariable(LONG sensor) { return SensorItem(L"trim_point_written_", sensor); }
std::wstring TrimDoneVariable(LONG sensor) { return SensorItem(L"trim_done_", sensor); }
std::wstring RoundTrimDoneVariable(LONG sensor) { return SensorItem(L"trim_done_round_", sensor); }
std::wstring TrimUnitsVariable(LONG sensor) { return SensorItem(L"trim_units_", sensor); }

// Tests characters, not syntax: "-12.5" gives false and so does "1-2", while "nan" and "1E+20"
// give true because of their letters. EntryPrompt uses this to tell an upper limit it can print
// from one it cannot.
bool ContainsNonNumericChar(std::wstring text) {
  for (wchar_t c : text) {
    if (!((c >= L'0' && c <= L'9') || c == L'.' || c == L'-')) return true;
  }
  return false;
}

// Converts a copy, so the caller's variant keeps its type. A value that cannot become a string,
// such as VT_NULL, ends as empty text just like a missing one, so callers cannot tell the two
// apart.
std::wstring TextOf(const com::Variant& value) {
  com::Variant text = value;
  if (text.vt() == VT_EMPTY || FAILED(text.ChangeType(VT_BSTR)) || text.raw().bstrVal == nullptr) return L"";
  return std::wstring(text.raw().bstrVal);
}

// Searches in two steps: first the enumeration that the item's definition names, then one that
// bears the item's own name. The label found there is itself a language key, which PlainMethodText
// turns into text. A gap on the way (no helper, no enumeration, no label) falls back to the code,
// so a prompt still shows the number.
std::wstring EnumText(CVarnPDtmMethodPage& page, const std::wstring& item, const std::wstring& code) {
  DtmLib::DtmConfigurationHelper* helper = page._ConfigurationHelper;
  if (helper == nullptr) return code;
  DtmLib::EnumerationDefinition* enumeration = nullptr;
  if (DtmLib::DataItemDefinition* definition = helper->GetDataItemDefinition(item);
      definition != nullptr && !definition->GetEnumerationName().empty()) {
    enumeration = helper->GetEnumerationDefinition(definition->GetEnumerationName());
  }
  if (enumeration == nullptr) enumeration = helper->GetEnumerationDefinition(item);
  if (enumeration == nullptr) return code;
  const std::wstring key = enumeration->GetEnumLabel(code);
  if (key.empty()) return code;
  return PlainMethodText(page, key);
}

// The sensor 1 item only serves to find the enumeration; the code comes from kSensorUnits, so the
// same lookup works for either sensor.
std::wstring RangeUnitsText(CVarnPDtmMethodPage& page) {
  return EnumText(page, L"tb1_primary_value_range_1_units_index_r_1",
                  std::to_wstring(IntVariable(page, kSensorUnits)));
}

std::wstring Compose(CVarnPDtmMethodPage& page, const std::wstring& key,
                     std::initializer_list<platform::text::FormatArg> args) {
  return platform::text::CheckedFormat(page.GetLocalizedString(key), args);
}

std::wstring MeasuredValueText(CVarnPDtmMethodPage& page, const DtmLib::ItemValue& value, const std::wstring& units) {
  com::Variant number = value.GetValue();
  // A value that does not convert to a float takes the same text as a NaN. That text has the units
  // as its only argument, so the two argument lists must stay different.
  if (FAILED(number.ChangeType(VT_R4)) || std::isnan(number.raw().fltVal))
    return Compose(page, L"Press_Next_when_temperature_is_stable_nan_label", {units});
  return Compose(page, L"Press_Next_when_temperature_is_stable_label",
                 {static_cast<double>(number.raw().fltVal), units});
}

std::wstring EntryPrompt(CVarnPDtmMethodPage& page, bool upper) {
  const LONG sensor = IntVariable(page, kSensorNumber);
  const double lower = FloatVariable(page, kLowerLimit);
  const double upperLimit = FloatVariable(page, kUpperLimit);
  const std::wstring upperText = TextOf(page.GetWizardVariable(kUpperLimit).GetValue());
  const std::wstring units = RangeUnitsText(page);
  // The units of the calibration points; the status is not needed: without
  // a value the text is the plain code.
  std::wstring item = SensorItem(L"tb1_cal_unit_", sensor);
  DtmLib::ItemValueResult calibrationUnit;
  page.ReadItem(item, calibrationUnit);
  const std::wstring calibrationUnits = EnumText(page, L"tb1_cal_unit_1", TextOf(calibrationUnit.GetValue()));
  if (upper) return Compose(page, L"HighTrimReferenceInputValue_label", {lower, upperLimit, units, calibrationUnits});
  // An upper limit such as "nan" has no number to print, so this text leaves it out and takes
  // three arguments instead of four. The test needs the variable's text, because the float read
  // above no longer shows how the value was written.
  if (ContainsNonNumericChar(upperText))
    return Compose(page, L"LowTrimReferenceInputValue_nan_label", {lower, units, calibrationUnits});
  return Compose(page, L"LowTrimReferenceInputValue_label", {lower, upperLimit, units, calibrationUnits});
}

// The text is stored before the activation, so that the page already has it when becoming active
// makes it show its message.
void ShowOnPage(CVarnPDtmMethodPage& page, const std::wstring& pageName, const std::wstring& text) {
  if (DtmLib::DtmMethodPage* target = page.GetPage(pageName)) {
    target->_Message = text;
  } else {
    DTM_LOG_ERROR("CalibrateSensorWizard: no page " << DtmLib::WStringToString(pageName));
  }
  page.ActivatePage(pageName);
}

BOOL ActivateMessagePage(CVarnPDtmMethodPage& page, int labelId, const char* where) {
  // The qualified call bypasses virtual dispatch. The overrides of OnSetActive call this function,
  // so a plain page.OnSetActive() would come back here without end.
  const BOOL result = page.CVarnPDtmMethodPage::OnSetActive();
  page.RunGuarded(where, [&] { ShowPageMessage(page, labelId); });
  return result;
}

bool BindDataControl(CVarnPDtmMethodPage& page, int id, const std::wstring& item) {
  // FactoryRecordPage::OnInitDialog binds its control before it calls the base class, so the
  // window handle may not be stored yet when the lookups below need it.
  if (page._WndHandle == nullptr) page._WndHandle = page.m_hWnd;
  com::ComPtr<IDTMDataControl> data = page.GetDtmDataControlFromID(id);
  com::ComPtr<IDtmControl> control = page.GetDtmControlFromID(id);
  if (!control) return false;
  com::Bstr old;
  control->get_Name(old.Out());
  // A control that already shows the item is left alone, which makes repeated calls on each
  // activation harmless to its subscriptions.
  if (old.get() != nullptr && old.str() == item) return true;
  // Before the page bound its controls the name is all there is to change.
  bool wasBound = false;
  // Drops the map entries that point at this control. The iterator comes from erase, since the
  // erased one is no longer valid; wasBound records that the page had bound the control and must
  // do so again.
  for (auto entry = page._DataControls.begin(); entry != page._DataControls.end();) {
    if (data && entry->second == data.get()) {
      entry = page._DataControls.erase(entry);
      wasBound = true;
    } else {
      ++entry;
    }
  }
  // The rename stands between removing the old entry and AddDtmDataControl, so the control is
  // added again under its new name and not under the old one.
  control->put_Name(com::Bstr(item).get());
  if (wasBound) {
    const std::wstring previous = old.get() != nullptr ? old.str() : std::wstring();
    // The old item leaves all three collections; otherwise the page would go on reading and
    // subscribing to an item this control no longer shows.
    page._ReadItems.Remove(DtmLib::Item(previous));
    page._SubscriptionItems.Remove(DtmLib::Item(previous));
    page._StaticSubscriptionItems.Remove(DtmLib::Item(previous));
    page.AddDtmDataControl(data.get());
  }
  return true;
}

// Works in three stages: read four items in one call, check and convert all of them, then write
// both upper values. Nothing is written until each value has converted, so a bad read leaves the
// device as it was. On success `types` holds the sensor types as read, without the mask used
// below; after a failure its content must not be used.
bool WriteBackUpperValues(DtmLib::DtmMethodWizard& wizard, LONG (&types)[2]) {
  if (wizard._DtmGui == nullptr) {
    DTM_LOG_ERROR("WriteBackUpperValues no container");
    return false;
  }
  const wchar_t* names[] = {kSensorType1, kSensorType2, kUpper1, kUpper2};
  DtmLib::ItemCollection items;
  for (const wchar_t* name : names) items.Add(DtmLib::Item(name));
  DtmLib::ItemValueResultCollection results;
  const long answer = wizard._DtmGui->ReadItems(items, results);
  DtmLib::StatusCode status = 0;
  if (wizard.CheckReadResults(results, &status) == 0 || answer < 0) {
    // A negative item status is shown as it is. When the call failed without one, the general
    // failure stands in, so the abort page still receives an error code.
    wizard.ShowAbortErrorCode(status < 0 ? status : DtmLib::Status::kGeneralFailure);
    return false;
  }
  // A read that came back without every item (a wait that ended early) failed too.
  for (const wchar_t* name : names) {
    if (!results.Contains(name)) {
      wizard.ShowAbortErrorCode(DtmLib::Status::kGeneralFailure);
      return false;
    }
  }
  float uppers[2] = {};
  try {
    types[0] = results.Find(kSensorType1)->GetIntValue();
    types[1] = results.Find(kSensorType2)->GetIntValue();
    uppers[0] = results.Find(kUpper1)->GetFloatValue();
    uppers[1] = results.Find(kUpper2)->GetFloatValue();
  } catch (const std::runtime_error& error) {
    DTM_LOG_ERROR("WriteBackUpperValues " << error.what());
    wizard.ShowAbortErrorCode(DtmLib::Status::kGeneralFailure);
    return false;
  }
  DtmLib::ItemValueCollection values;
  for (int index = 0; index < 2; ++index) {
    // The mask makes the comparison independent of sign extension: a type read as -2 is
    // 0xFFFFFFFE, and its low 16 bits are 0xFFFE, the code for a sensor that is not used. Such a
    // sensor gets 1.0 whatever was read for it; a used one gets its own value back.
    const float upper = (types[index] & 0xFFFF) == kSensorNotUsed ? 1.0f : uppers[index];
    values.Add(DtmLib::ItemValue(index == 0 ? kUpper1 : kUpper2, com::Variant::R4(upper).raw()));
  }
  DtmLib::ItemResultCollection written;
  const long writeAnswer = WriteTrendScaleUppers(wizard, results, values, written);
  DtmLib::StatusCode writeStatus = 0;
  const bool writeOk = wizard.CheckWriteResults(written, &writeStatus) != 0 && writeAnswer >= 0 &&
                       written.Contains(kUpper1) && written.Contains(kUpper2);
  if (!writeOk || !DtmLib::IsWrittenStatus(writeStatus)) {
    // The call's own negative answer takes precedence over the item status. If the status still
    // counts as written, as when one of the two results is absent, the general failure is shown
    // instead of a success code.
    if (writeAnswer < 0) writeStatus = static_cast<DtmLib::StatusCode>(writeAnswer);
    wizard.ShowAbortErrorCode(!DtmLib::IsWrittenStatus(writeStatus) ? writeStatus : DtmLib::Status::kGeneralFailure);
    return false;
  }
  return true;
}

DtmLib::StatusCode WriteOne(CVarnPDtmMethodPage& page, const std::wstring& item, const com::Variant& value) {
  // The page's write answers the item's own status once the call went through.
  DtmLib::StatusCode status = DtmLib::Status::kGeneralFailure;
  WriteLogged(page, "Calibration", item, value, &status);
  return status;
}

// The list is cleared before the mode is tested, so a block found out of service starts the round
// with an empty list and is not sent to Auto by a Cancel.
void StartFreshRound(CVarnPDtmMethodPage& page) {
  page.ClearAbortMethods();
  if (IntVariable(page, kSavedTarget) == kModeOutOfService) return;
  if (DtmLib::DtmMethodWizard* wizard = page.Wizard()) wizard->AddAbortMethod(kReturnToAutoModePage, true);
}

// The cast fails for wizards of other types, such as the factory restore, and the null then tells
// the callers below that there is nothing to hold or put back.
FoundValues* TrimFoundValues(CVarnPDtmMethodPage& page) {
  auto* wizard = dynamic_cast<CalibrateSensorWizard*>(page.Wizard());
  return wizard != nullptr ? &wizard->Found() : nullptr;
}

// Must run before the round writes its units, because Hold takes what the device has at that
// moment. Without a trim wizard there is no undo to prepare, and the answer is true so that the
// caller goes on.
bool HoldRound(CVarnPDtmMethodPage& page, LONG sensor) {
  SetIntVariable(page, TrimPointWrittenVariable(sensor), 0);
  FoundValues* found = TrimFoundValues(page);
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  if (found == nullptr || wizard == nullptr) return true;
  if (found->Hold(*wizard, "SelectSensorTrimUnits::HandleOKBtnClick", {CalMethodItem(sensor), CalUnitItem(sensor)}))
    return true;
  page.ShowAbortMessage(kAbortOnBuiltinErrorKey);
  return false;
}

// Replaces the held calibration method with the factory code but leaves the held units alone, so
// an undo from here on still gives the units back.
void HoldFactoryTrim(CVarnPDtmMethodPage& page, LONG sensor) {
  SetIntVariable(page, TrimPointWrittenVariable(sensor), 1);
  if (FoundValues* found = TrimFoundValues(page)) found->HoldAs(CalMethodItem(sensor), com::Variant::Int(kFactoryTrim));
}

void KeepFinishedTrim(CVarnPDtmMethodPage& page, LONG sensor) {
  SetIntVariable(page, TrimPointWrittenVariable(sensor), 0);
  if (FoundValues* found = TrimFoundValues(page)) {
    found->HoldAs(CalMethodItem(sensor), com::Variant::Int(kUserTrim));
    // The finished trim was made in these units, so they are no longer held: an undo that put the
    // earlier ones back would separate the trim from its units.
    found->Release(CalUnitItem(sensor));
  }
}

// The calibration method is released before the units are put back, so that only the units can be
// written here. After KeepFinishedTrim the units are already released too.
bool EndRound(CVarnPDtmMethodPage& page, LONG sensor) {
  FoundValues* found = TrimFoundValues(page);
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  if (found == nullptr || wizard == nullptr) return true;
  // The calibration the round leaves (as found, or a finished trim) stays.
  found->Release(CalMethodItem(sensor));
  if (found->PutBackOne(*wizard, "SelecWhichCalibrationPerform::HandleOKBtnClick", CalUnitItem(sensor))) return true;
  wizard->NoteEndingText(Compose(page, L"Trim_undo_refused_label",
                                 {page.GetLocalizedString(L"Trim_undo_units_label"), std::int64_t{sensor}}),
                         SensorItem(L"trim_units_back_", sensor));
  // The record names the value the device did not take back.
  wizard->NoteNotTakenBack(CalUnitItem(sensor));
  return false;
}

// Points act as two bits, 1 for lower and 2 for upper, so 3 means both. Zero would also give the
// text for both, which is why NoteTrimKept returns before it gets here.
std::wstring TrimPointsText(CVarnPDtmMethodPage& page, LONG points) {
  const wchar_t* key = points == 1 ? L"Trim_points_lower_label"
                                   : (points == 2 ? L"Trim_points_upper_label" : L"Trim_points_both_label");
  return page.GetLocalizedString(key);
}

std::wstring TrimUnitsText(CVarnPDtmMethodPage& page, LONG sensor) {
  return EnumText(page, L"tb1_cal_unit_1", TextOf(page.GetWizardVariable(TrimUnitsVariable(sensor)).GetValue()));
}

void NoteTrim(CVarnPDtmMethodPage& page, LONG sensor, const std::wstring& text) {
  if (DtmLib::DtmMethodWizard* wizard = page.Wizard()) wizard->NoteEndingText(text, SensorItem(L"trim_", sensor));
}

void NoteTrimKept(CVarnPDtmMethodPage& page, LONG sensor) {
  const LONG points = IntVariable(page, TrimDoneVariable(sensor));
  if (points == 0) return;
  NoteTrim(page, sensor,
           Compose(page, L"Trim_kept_note_label",
                   {std::int64_t{sensor}, TrimPointsText(page, points), TrimUnitsText(page, sensor)}));
}

void NoteRecord(CVarnPDtmMethodPage& page, LONG sensor, int written) {
  static const wchar_t* const kKeys[] = {L"Calibration_record_old_label", L"Calibration_record_date_label",
                                         L"Calibration_record_date_person_label", L"Calibration_record_new_label"};
  // The count is clamped to the table: -1 uses entry 0, 2 uses the date and person text, and 5
  // would use entry 3, the text for a complete record.
  const wchar_t* key = kKeys[written < 0 ? 0 : (written > 3 ? 3 : written)];
  if (DtmLib::DtmMethodWizard* wizard = page.Wizard())
    wizard->NoteEndingText(Compose(page, key, {std::int64_t{sensor}}), SensorItem(L"record_", sensor));
}

}  // namespace dtmvarn::calibration
