/*
 * Takes the user through one trim point of a sensor, from the connect prompt to the result, as a
 * chain of wizard pages. A page's main step sits in HandleOKBtnClick, reached from the Next button
 * or from a delay timer that calls OnBtnOk, and on success it activates the following page by
 * name. The pages hand the sensor number, limits, references and progress flags to one another
 * through wizard variables, so they rely on being visited in order. The upper classes run the
 * lower ones' code, with IsUpper choosing item names, texts and target pages.
 */
#include "device/methods/calibration/TrimPages.h"

#include <cmath>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/calibration/CalibrationSteps.h"
#include "device/methods/generic/MessagePages.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace calibration;

// The upper classes declare neither a template nor a constructor of their own, so they are built
// on the base class's dialog and are registered below under the base class's kTemplateId.
IMPLEMENT_DYNCREATE(BeginningLoweTrim, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(BeginningUpperTrim, BeginningLoweTrim)
IMPLEMENT_DYNCREATE(ConnectLowerReferenceInput, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(ConnectUpperReferenceInput, ConnectLowerReferenceInput)
IMPLEMENT_DYNCREATE(LowTrimReferenceInputValue, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(HighTrimReferenceInputValue, LowTrimReferenceInputValue)
IMPLEMENT_DYNCREATE(ExceedsLowerCalibrationLimits, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(ExceedsLowerCalibrationLimitsUpper, ExceedsLowerCalibrationLimits)
IMPLEMENT_DYNCREATE(PerformingLowerTrim, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(PerformingUpperTrim, PerformingLowerTrim)
IMPLEMENT_DYNCREATE(LowerTrimCompleted, CVarnPDtmMethodPage)

DTMVARN_REGISTER_PAGE(BeginningLoweTrim, static_cast<std::int32_t>(BeginningLoweTrim::kTemplateId))
DTMVARN_REGISTER_PAGE(BeginningUpperTrim, static_cast<std::int32_t>(BeginningLoweTrim::kTemplateId))
DTMVARN_REGISTER_PAGE(ConnectLowerReferenceInput, static_cast<std::int32_t>(ConnectLowerReferenceInput::kTemplateId))
DTMVARN_REGISTER_PAGE(ConnectUpperReferenceInput, static_cast<std::int32_t>(ConnectLowerReferenceInput::kTemplateId))
DTMVARN_REGISTER_PAGE(LowTrimReferenceInputValue, static_cast<std::int32_t>(LowTrimReferenceInputValue::kTemplateId))
DTMVARN_REGISTER_PAGE(HighTrimReferenceInputValue, static_cast<std::int32_t>(LowTrimReferenceInputValue::kTemplateId))
DTMVARN_REGISTER_PAGE(ExceedsLowerCalibrationLimits,
                      static_cast<std::int32_t>(ExceedsLowerCalibrationLimits::kTemplateId))
DTMVARN_REGISTER_PAGE(ExceedsLowerCalibrationLimitsUpper,
                      static_cast<std::int32_t>(ExceedsLowerCalibrationLimits::kTemplateId))
DTMVARN_REGISTER_PAGE(PerformingLowerTrim, static_cast<std::int32_t>(PerformingLowerTrim::kTemplateId))
DTMVARN_REGISTER_PAGE(PerformingUpperTrim, static_cast<std::int32_t>(PerformingLowerTrim::kTemplateId))
DTMVARN_REGISTER_PAGE(LowerTrimCompleted, static_cast<std::int32_t>(LowerTrimCompleted::kTemplateId))

namespace {

constexpr wchar_t kExceedCalLimitPage[] = L"ExceedCalLimit";

// Returns literals, which live as long as the program, so the pointer can be kept as another
// page's _NextPage.
const wchar_t* EntryPage(bool upper) { return upper ? L"HighTrimReferenceInputValue" : L"LowTrimReferenceInputValue"; }

// The sensor types whose trim result is shown with the reference.
bool ShowsTrimResult(LONG type) {
  // Both ends of the span count: 134 and 144 are listed, 133 and 145 are not.
  return type == 103 || (type >= 134 && type <= 144) || type == 0x8002 || type == 0x8009;
}

// The calibration point of the sensor: lower or upper.
std::wstring CalibrationPoint(LONG sensor, bool upper) {
  // This plain name is the one written to. The same point is used with the suffix "_local" for the
  // entry box and with "_dynamic" when the result is read back.
  return SensorItem(upper ? L"tb1_cal_point_hi_" : L"tb1_cal_point_lo_", sensor);
}

}  // namespace

// ---- BeginningLoweTrim, BeginningUpperTrim ----

BOOL BeginningLoweTrim::OnSetActive() {
  const BOOL result = ActivateMessagePage(*this, kMessageLabel, "BeginningLoweTrim::OnSetActive");
  // Next is switched off after the activation, so it is off while the delay runs; OnTimer switches
  // it on again.
  EnablePageButton(kOkButtonId, FALSE);
  return result;
}

void BeginningLoweTrim::OnTimer(UINT_PTR timerId) {
  // A timer that is not the page's delay timer belongs to the base class and must not press Next.
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  EnablePageButton(kOkButtonId, TRUE);
  OnBtnOk();
}

int BeginningLoweTrim::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("BeginningLoweTrim::HandleOKBtnClick");
  const bool upper = IsUpper();
  // The list is rebuilt for each point. The upper page can follow a finished lower trim directly,
  // and the entries of that trim would otherwise still be there.
  ClearAbortMethods();
  // Lowered at the start of each point and raised again by PerformingLowerTrim once the device
  // reports no error.
  SetIntVariable(*this, kTrimJustFinished, 0);
  const LONG sensor = IntVariable(*this, kSensorNumber);
  DtmLib::DtmMethodWizard* wizard = Wizard();
  if (wizard != nullptr) wizard->AddAbortMethod(TrimNotDonePage(sensor), true);
  const DtmLib::StatusCode status =
      WriteOne(*this, SensorItem(L"tb1_sensor_cal_method_", sensor), com::Variant::Int(kUserTrim));
  // The return pages are added before the write status is tested, so the abort below already finds
  // the complete list.
  if (wizard != nullptr) {
    if (IntVariable(*this, kSavedTarget) != kModeOutOfService) wizard->AddAbortMethod(kReturnToAutoModePage, true);
    wizard->AddAbortMethod(kReturnToNormalPage, true);
  }
  if (!DtmLib::IsWrittenStatus(status)) {
    DTM_LOG_ERROR((upper ? "BeginningUpperTrim::OnTimer WriteItem Failed" : "BeginningLoweTrim::OnTimer WriteItem Failed"));
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  const double lower = FloatVariable(*this, kLowerLimit);
  const double upperLimit = FloatVariable(*this, kUpperLimit);
  // The limit is also taken as text, because the choice of prompt depends on whether it can be
  // shown as a number.
  const std::wstring upperText = TextOf(GetWizardVariable(kUpperLimit).GetValue());
  const std::wstring units = RangeUnitsText(*this);
  std::wstring prompt;
  // The upper prompt states both limits. The lower prompt leaves out an upper limit whose text is
  // not numeric: with a lower limit of 0 and the text "NaN", just 0 and the units are passed.
  if (upper) {
    prompt = Compose(*this, L"ConnectUpperReferenceInput_label", {lower, upperLimit, units});
  } else if (ContainsNonNumericChar(upperText)) {
    prompt = Compose(*this, L"ConnectLowerReferenceInput_Nan_label", {lower, units});
  } else {
    prompt = Compose(*this, L"ConnectLowerReferenceInput_label", {lower, upperLimit, units});
  }
  ShowOnPage(*this, upper ? L"ConnectUpperReferenceInput" : L"ConnectLowerReferenceInput", prompt);
  return 0;
}

// ---- ConnectLowerReferenceInput, ConnectUpperReferenceInput ----

BOOL ConnectLowerReferenceInput::OnSetActive() {
  return ActivateMessagePage(*this, kMessageLabel, "ConnectLowerReferenceInput::OnSetActive");
}

int ConnectLowerReferenceInput::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ConnectLowerReferenceInput::HandleOKBtnClick");
  const bool upper = IsUpper();
  const LONG sensor = IntVariable(*this, kSensorNumber);
  const std::wstring live = SensorItem(L"tb1_primary_value_", sensor, L"_value");
  DtmLib::ItemCollection items;
  items.Add(DtmLib::Item(live));
  // The calibration point is read in the same group as the live value, so the results check below
  // is given both items, though the page shows the live value alone.
  items.Add(DtmLib::Item(CalibrationPoint(sensor, upper)));
  DtmLib::ItemValueResultCollection results;
  const DtmLib::StatusCode answer = ReadItems(items, results);
  DtmLib::StatusCode status = 0;
  const DtmLib::ItemValueResult* value = results.Find(live);
  // Three ways to fail: the group read itself, the check of the item results, and a live value
  // absent from the answer. The null test must come before the dereference below.
  if (answer < 0 || CheckReadResults(results, &status) == 0 || value == nullptr) {
    DTM_LOG_ERROR((upper ? "ConnectUpperReferenceInput::HandleOKBtnClick WriteItem Failed"
                         : "ConnectLowerReferenceInput::HandleOKBtnClick WriteItem Failed"));
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  const std::wstring text = MeasuredValueText(*this, *value, RangeUnitsText(*this));
  ShowOnPage(*this, upper ? L"TemperatureStableUpper" : L"TemperatureStable", text);
  return 0;
}

// ---- LowTrimReferenceInputValue, HighTrimReferenceInputValue ----

BOOL LowTrimReferenceInputValue::OnInitDialog() {
  // The number is kept in the page because the box is bound to an item of that sensor; OnSetActive
  // compares it with the wizard variable on later visits.
  _sensorNumber = IntVariable(*this, kSensorNumber);
  RunGuarded("LowTrimReferenceInputValue::OnInitDialog", [this] {
    // Both twins bind the box to this item. HandleOKBtnClick fetches the entry by the same name,
    // so the two names must stay alike; which point is written is decided there.
    BindDataControl(*this, kEntryBox, SensorItem(L"tb1_cal_point_lo_", _sensorNumber, L"_local"));
  });
  DtmLib::DtmPropertyPage::OnInitDialog();
  return TRUE;
}

BOOL LowTrimReferenceInputValue::OnSetActive() {
  const LONG sensor = IntVariable(*this, kSensorNumber);
  // A page already created for sensor 1 may be shown again for sensor 2. Without the new binding
  // and number, HandleOKBtnClick would still fetch from and write to sensor 1. While there is no
  // window there is nothing to bind, and OnInitDialog reads the number itself.
  if (sensor != _sensorNumber && m_hWnd != nullptr) {
    _sensorNumber = sensor;
    RunGuarded("LowTrimReferenceInputValue::OnSetActive", [this] {
      BindDataControl(*this, kEntryBox, SensorItem(L"tb1_cal_point_lo_", _sensorNumber, L"_local"));
    });
  }
  return ActivateMessagePage(*this, kMessageLabel, "LowTrimReferenceInputValue::OnSetActive");
}

void LowTrimReferenceInputValue::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  EnablePageButton(kOkButtonId, TRUE);
  CVarnPDtmMethodPage::ProcessReadResponse(results);
}

void LowTrimReferenceInputValue::OnBtnOk() {
  RunGuarded("LowTrimReferenceInputValue::OnBtnOk", [this] { ResetControlHot(kEntryBox); });
  CVarnPDtmMethodPage::OnBtnOk();
}

// The entry passes its tests in a fixed order: it can be fetched, it is a number, it lies in the
// range, it passes the write check, and the device accepts it. The first failure returns with no
// reference stored and no progress page opened.
int LowTrimReferenceInputValue::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("LowTrimReferenceInputValue::HandleOKBtnClick");
  const bool upper = IsUpper();
  // The limits are held as float, like the entry. As a float 0.1 is slightly larger than as a
  // double, so against a double limit of 0.1 an entry of exactly 0.1 would count as too high.
  const float lower = FloatVariable(*this, kLowerLimit);
  const float upperLimit = FloatVariable(*this, kUpperLimit);
  const std::wstring entryItem = SensorItem(L"tb1_cal_point_lo_", _sensorNumber, L"_local");
  com::Variant value;
  if (GetDtmControlValue(entryItem, value) == 0) return 0;
  // ChangeType below converts in place, so the entry as typed is copied first for the write check.
  const com::Variant typed = value;
  // Empty needs its own test: COM converts VT_EMPTY to 0 without an error, and a blank box would
  // become a reference of 0.
  if (value.vt() == VT_EMPTY || FAILED(value.ChangeType(VT_R4))) {
    ShowValidDataWarning(kEntryBox);
    return 0;
  }
  const float reference = value.raw().fltVal;
  std::wstring rangeUnitsItem = RangeItem(_sensorNumber, L"units_index");
  std::wstring calibrationUnitItem = SensorItem(L"tb1_cal_unit_", _sensorNumber);
  DtmLib::ItemValueResult rangeUnits;
  DtmLib::ItemValueResult calibrationUnits;
  ReadItem(rangeUnitsItem, rangeUnits);
  ReadItem(calibrationUnitItem, calibrationUnits);
  // The numbers are comparable only in the same units. The limits themselves are allowed: with 0
  // to 100, an entry of 100 passes and 150 is stopped. A comparison with NaN is false, so a NaN
  // upper limit stops nothing.
  if (IntOf(rangeUnits) == IntOf(calibrationUnits) && (reference > upperLimit || reference < lower)) {
    // One limit page serves both entries: its Next returns to this one. It
    // names the field, the point the entry is written to, the value and the
    // range the entry's page stated.
    if (DtmLib::DtmMethodPage* limitPage = GetPage(kExceedCalLimitPage)) limitPage->_NextPage = EntryPage(upper);
    const std::wstring field = ItemLabelOf(*this, entryItem);
    const std::wstring point = ItemLabelOf(*this, CalibrationPoint(_sensorNumber, upper));
    const std::wstring units = RangeUnitsText(*this);
    const double entered = reference;
    // With a NaN upper limit only an entry below the lower limit gets here, for example -5 against
    // 0, so that text names the lower limit alone.
    ShowOnPage(*this, kExceedCalLimitPage,
               std::isnan(upperLimit)
                   ? Compose(*this, L"Reference_below_range_named_label",
                             {field, point, entered, static_cast<double>(lower), units})
                   : Compose(*this, L"Reference_exceeds_range_named_label",
                             {field, point, entered, static_cast<double>(lower), static_cast<double>(upperLimit),
                              units}));
    return 0;
  }
  // What `write` would refuse for the calibration point (the entry as typed: 1e-50, which the device would hold
  // as 0) is refused on the page with why, naming the entry and the point it is written to.
  DtmLib::ItemValueCollection change;
  change.Add(DtmLib::ItemValue(CalibrationPoint(_sensorNumber, upper), typed.raw()));
  if (!PassesWriteCheck(*this, change, entryItem)) return 0;
  if (!DtmLib::IsWrittenStatus(WriteOne(*this, CalibrationPoint(_sensorNumber, upper), com::Variant::R4(reference)))) {
    ActivatePage(upper ? L"ExceedsLowerCalibrationLimitsUpper" : L"ExceedsLowerCalibrationLimits");
    return 0;
  }
  // Reached only after the device has taken the point, so a refused entry changes neither the hold
  // nor the stored reference.
  HoldFactoryTrim(*this, _sensorNumber);
  // ShowTrimResult later shows this reference together with the value read back.
  SetVariable(*this, upper ? kUpperReference : kLowerReference, com::Variant::R4(reference));
  ActivatePage(upper ? L"PerformingUpperTrim" : L"PerformingLowerTrim");
  return 0;
}

// ---- ExceedsLowerCalibrationLimits, ExceedsLowerCalibrationLimitsUpper ----

BOOL ExceedsLowerCalibrationLimits::OnSetActive() {
  return ActivateMessagePage(*this, kMessageLabel, "ExceedsLowerCalibrationLimits::OnSetActive");
}

int ExceedsLowerCalibrationLimits::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ExceedsLowerCalibrationLimits::HandleOKBtnClick");
  // IsUpper is that of the refused point's own page, so the user returns to the entry that led
  // here.
  ShowOnPage(*this, EntryPage(IsUpper()), EntryPrompt(*this, IsUpper()));
  return 0;
}

// ---- PerformingLowerTrim, PerformingUpperTrim ----

void PerformingLowerTrim::ShowProgress() {
  const std::wstring text = Compose(*this, IsUpper() ? L"Performing_upper_trim_label" : L"Performing_lower_trim_label",
                                    {std::int64_t{_percent}});
  NameControl(*this, kMessageLabel, text);
}

BOOL PerformingLowerTrim::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  // The first tick, on a count of 0, computes 10 again, so the display stays at 10 % until the
  // second tick.
  _percent = 10;
  RunGuarded("PerformingLowerTrim::OnSetActive", [this] { ShowProgress(); });
  EnablePageButton(kOkButtonId, FALSE);
  return result;
}

// Counts 0 to 9 show 10 to 100 % and each starts the timer again. The next firing finds a count of
// 10 and presses Next, so ten ticks of 2 s, 20 s in all, follow the page's first delay.
void PerformingLowerTrim::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  EnablePageButton(kOkButtonId, FALSE);
  if (_tickCount >= kTicks) {
    EnablePageButton(kOkButtonId, TRUE);
    // Cleared before the press, which may leave the page, so that the next trim counts from 0.
    _tickCount = 0;
    OnBtnOk();
    return;
  }
  _percent = 10 * _tickCount + 10;
  ++_tickCount;
  RunGuarded("PerformingLowerTrim::OnTimer", [this] { ShowProgress(); });
  // Uses the delay timer's id again, so that TakeDelayTimer accepts the next tick too.
  StartPageTimer(_DelayTimerId, kTickMilliseconds);
}

int PerformingLowerTrim::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("PerformingLowerTrim::HandleOKBtnClick");
  const bool upper = IsUpper();
  DtmLib::ItemValueResult status;
  // Without a status to judge by, the point is not recorded as trimmed.
  if (ReadUnsignedParameterMember(kDetailedStatus, status) == 0) return 0;
  // Any value but 0 counts as a failed trim and returns before the records below are made.
  if (IntOf(status) != 0) {
    ShowAbortMessage(upper ? L"UpperTrimCompletedWithErrors_label" : L"LowerTrimCompletedWithErrors_label");
    return 0;
  }
  // Tells LowerTrimCompleted which point was just trimmed when the user's choice does not name a
  // single one.
  SetIntVariable(*this, kChoiceLower, upper ? 2 : 1);
  // The trim is finished: it stays, with the units it was made in.
  const LONG sensor = IntVariable(*this, kSensorNumber);
  KeepFinishedTrim(*this, sensor);
  // What stays is the device's now: the end page of a method left later names it.
  const LONG point = upper ? 2 : 1;
  // The variable is a mask with 1 for lower and 2 for upper. Lower followed by upper gives 1 | 2 =
  // 3, and repeating either leaves 3.
  SetIntVariable(*this, TrimDoneVariable(sensor), IntVariable(*this, TrimDoneVariable(sensor)) | point);
  SetIntVariable(*this, RoundTrimDoneVariable(sensor), IntVariable(*this, RoundTrimDoneVariable(sensor)) | point);
  SetIntVariable(*this, kTrimJustFinished, 1);
  NoteTrimKept(*this, sensor);
  ActivatePage(upper ? L"UpperTrimCompleted" : L"LowerTrimCompleted");
  return 0;
}

// ---- LowerTrimCompleted ----

BOOL LowerTrimCompleted::OnSetActive() {
  const BOOL result = ActivateMessagePage(*this, kMessageLabel, "LowerTrimCompleted::OnSetActive");
  EnablePageButton(kOkButtonId, FALSE);
  // The point is already recorded as done, so Cancel is off along with Next; OnTimer gives back
  // Next alone.
  EnablePageButton(kCancelButtonId, FALSE);
  return result;
}

void LowerTrimCompleted::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  EnablePageButton(kOkButtonId, TRUE);
  OnBtnOk();
}

int LowerTrimCompleted::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("LowerTrimCompleted::HandleOKBtnClick");
  const LONG choice = IntVariable(*this, kChoice);
  const LONG sensor = IntVariable(*this, kSensorNumber);
  const std::wstring lowerPoint = SensorItem(L"tb1_cal_point_lo_", sensor, L"_dynamic");
  const std::wstring upperPoint = SensorItem(L"tb1_cal_point_hi_", sensor, L"_dynamic");
  // A choice of 1 or 2 names the point itself. For any other choice the point is the one
  // PerformingLowerTrim noted in kChoiceLower; if that is neither 1 nor 2, no page is opened.
  if (choice == 1) {
    ShowTrimResult(lowerPoint, kLowerReference);
  } else if (choice == 2) {
    ShowTrimResult(upperPoint, kUpperReference);
  } else {
    const LONG done = IntVariable(*this, kChoiceLower);
    if (done == 1) {
      ShowTrimResult(lowerPoint, kLowerReference);
    } else if (done == 2) {
      ShowTrimResult(upperPoint, kUpperReference);
    }
  }
  return 0;
}

void LowerTrimCompleted::ShowTrimResult(const std::wstring& item, const std::wstring& reference) {
  const LONG sensor = IntVariable(*this, kSensorNumber);
  const LONG type = IntVariable(*this, sensor == 1 ? kSensorType1 : kSensorType2);
  const LONG choice = IntVariable(*this, kChoice);
  const LONG both = IntVariable(*this, kChoiceBoth);
  std::wstring name = item;
  DtmLib::ItemValueResult measured;
  const DtmLib::StatusCode status = ReadItem(name, measured);
  // The call and the item each have a status, and either can fail. The call's own failure is the
  // one shown when both do.
  if (status < 0 || measured.GetStatus() < 0) {
    ShowAbortErrorCode(status < 0 ? status : measured.GetStatus());
    return;
  }
  // Listed types leave here with kChoiceBoth untouched; the steps below are for the others.
  if (ShowsTrimResult(type)) {
    const std::wstring text = Compose(*this, L"Value_successfully_saved",
                                      {static_cast<double>(FloatVariable(*this, reference)),
                                       static_cast<double>(FloatOf(measured))});
    ShowOnPage(*this, L"ValueSuccessfullySaved", text);
    return;
  }
  // The upper trim follows by itself only when no single point was chosen and kChoiceBoth is 1.
  // The flag is cleared before the page changes, so the same test after the upper trim finds 0 and
  // goes to the selection page instead of starting the upper trim again.
  if (choice == 1 || choice == 2 || both != 1) {
    ActivatePage(kSelecWhichCalibrationPerformPage);
  } else {
    SetIntVariable(*this, kChoiceBoth, 0);
    ActivatePage(kBeginningUpperTrimPage);
  }
}

}  // namespace dtmvarn
