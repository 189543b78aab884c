#include "device/methods/calibration/TrimMessagePages.h"

#include <cstdint>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/calibration/CalibrationSteps.h"
#include "device/methods/generic/FoundValues.h"
#include "device/methods/generic/MessagePages.h"
#include "device/methods/generic/FoundModes.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace calibration;

IMPLEMENT_DYNCREATE(TemperatureStable, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(TemperatureStableUpper, TemperatureStable)
IMPLEMENT_DYNCREATE(ValueSuccessfullySaved, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(TrimNotDone, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(AbortSensorTrim, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(CalibrationReturnToNormal, CVarnPDtmMethodPage)

DTMVARN_REGISTER_PAGE(TemperatureStable, static_cast<std::int32_t>(TemperatureStable::kTemplateId))
DTMVARN_REGISTER_PAGE(TemperatureStableUpper, static_cast<std::int32_t>(TemperatureStable::kTemplateId))
DTMVARN_REGISTER_PAGE(ValueSuccessfullySaved, static_cast<std::int32_t>(ValueSuccessfullySaved::kTemplateId))
DTMVARN_REGISTER_PAGE(TrimNotDone, static_cast<std::int32_t>(TrimNotDone::kTemplateId))
DTMVARN_REGISTER_PAGE(AbortSensorTrim, static_cast<std::int32_t>(AbortSensorTrim::kTemplateId))
DTMVARN_REGISTER_PAGE(CalibrationReturnToNormal, static_cast<std::int32_t>(CalibrationReturnToNormal::kTemplateId))

namespace {

constexpr wchar_t kRangeUnitsItem[] = L"tb1_primary_value_range_1_units_index_r_1";

// Ends the abort steps: the return of the block when it was found in a mode it goes back to (GoesBackAtEnd), else the configured next page.
int ReturnOrNext(CVarnPDtmMethodPage& page) {
  const LONG target = IntVariable(page, kSavedTarget);
  page.ClearAbortMethods();
  page.ActivatePage(GoesBackAtEnd(target) ? std::wstring(kReturnToAutoModePage) : page._NextPage);
  return 0;
}

}  // namespace

// ---- TemperatureStable, TemperatureStableUpper ----

void TemperatureStable::TakeSensorAndUnits() {
  _sensorNumber = IntVariable(*this, kSensorNumber);
  _itemName = SensorItem(L"tb1_primary_value_", _sensorNumber, L"_value");
  _unitsCode = std::to_wstring(IntVariable(*this, kSensorUnits));
  _unitsEnumeration = nullptr;
  _unitsKey.clear();
  if (_ConfigurationHelper != nullptr) {
    if (DtmLib::DataItemDefinition* definition = _ConfigurationHelper->GetDataItemDefinition(kRangeUnitsItem))
      _unitsEnumeration = _ConfigurationHelper->GetEnumerationDefinition(definition->GetEnumerationName());
  }
  if (_unitsEnumeration != nullptr) _unitsKey = _unitsEnumeration->GetEnumLabel(_unitsCode);
  _unitsText = RangeUnitsText(*this);
  _haveValue = false;
}

BOOL TemperatureStable::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  RunGuarded("TemperatureStable::OnInitDialog", [this] {
    TakeSensorAndUnits();
  });
  return TRUE;
}

BOOL TemperatureStable::OnSetActive() {
  if (m_hWnd != nullptr && (IntVariable(*this, kSensorNumber) != _sensorNumber ||
                            std::to_wstring(IntVariable(*this, kSensorUnits)) != _unitsCode)) {
    RunGuarded("TemperatureStable::OnSetActive", [this] { TakeSensorAndUnits(); });
  }
  return ActivateMessagePage(*this, kMessageLabel, "TemperatureStable::OnSetActive");
}

void TemperatureStable::setLable() {
  std::wstring item = _itemName;
  DtmLib::ItemValueResult result;
  const DtmLib::StatusCode status = ReadItem(item, result);
  if (status < 0 || result.GetStatus() < 0) {
    // The label keeps following the last good value.
    DTM_LOG_ERROR("TemperatureStable::setLable readitem Failed");
  } else {
    _lastRead = result;
    _haveValue = true;
  }
  if (!_haveValue) return;
  _labelText = MeasuredValueText(*this, _lastRead, _unitsText);
  NameControl(*this, kMessageLabel, _labelText);
}

void TemperatureStable::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("TemperatureStable::OnTimer", [this] { setLable(); });
  StartPageTimer(_DelayTimerId, kRefreshMilliseconds);
}

int TemperatureStable::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("TemperatureStable::HandleOKBtnClick");
  if (_DelayTimerId != 0) StopPageTimer(_DelayTimerId);
  const bool upper = IsUpper();
  ShowOnPage(*this, upper ? L"HighTrimReferenceInputValue" : L"LowTrimReferenceInputValue", EntryPrompt(*this, upper));
  return 0;
}

// ---- ValueSuccessfullySaved ----

BOOL ValueSuccessfullySaved::OnSetActive() {
  return ActivateMessagePage(*this, kMessageLabel, "ValueSuccessfullySaved::OnSetActive");
}

int ValueSuccessfullySaved::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ValueSuccessfullySaved::HandleOKBtnClick");
  const LONG choice = IntVariable(*this, kChoice);
  const LONG both = IntVariable(*this, kChoiceBoth);
  if (choice == 1 || choice == 2 || both != 1) {
    ActivatePage(kSelecWhichCalibrationPerformPage);
  } else {
    SetIntVariable(*this, kChoiceBoth, 0);
    ActivatePage(kBeginningUpperTrimPage);
  }
  return 0;
}

// ---- TrimNotDone ----

namespace {

// The sensor of a trim undo page, from its item ("tb1_sensor_cal_method_2").
LONG UndoSensor(const CVarnPDtmMethodPage& page) {
  return !page._ProcessItem.empty() && page._ProcessItem.back() == L'2' ? 2 : 1;
}

// What the undo of the round leaves the sensor (the values the wizard holds
// for it, CalibrationSteps.h).
enum class Undo {
  kFactory,       // a trim point was written since: the factory trim
  kKeepsFound,    // nothing trimmed in the round: the calibration found
  kKeepsFinished  // no point written since a trim of the round finished: that trim
};

Undo UndoOf(CVarnPDtmMethodPage& page, LONG sensor) {
  if (IntVariable(page, TrimPointWrittenVariable(sensor)) != 0) return Undo::kFactory;
  if (IntVariable(page, RoundTrimDoneVariable(sensor)) != 0) return Undo::kKeepsFinished;
  return Undo::kKeepsFound;
}

// The undo page's text for a finished trim that stays: the trim and its
// units; a "both" trim cancelled before its upper point keeps the lower one.
std::wstring FinishedTrimText(CVarnPDtmMethodPage& page, LONG sensor) {
  const LONG points = IntVariable(page, RoundTrimDoneVariable(sensor));
  const bool upperPending =
      IntVariable(page, kChoice) == 3 && IntVariable(page, kChoiceBoth) == 0 && (points & 2) == 0;
  if (upperPending)
    return Compose(page, L"Trim_upper_not_done_lower_kept_label", {std::int64_t{sensor}, TrimUnitsText(page, sensor)});
  return Compose(page, L"Trim_finished_kept_label",
                 {std::int64_t{sensor}, TrimPointsText(page, points), TrimUnitsText(page, sensor)});
}

}  // namespace

BOOL TrimNotDone::OnSetActive() {
  // The page says what its Next does: the configured text for the factory
  // trim, another when the calibration the sensor had goes back, another
  // when the trim the round finished stays.
  if (!_factoryMessageTaken) {
    _factoryMessage = _Message;
    _factoryMessageTaken = true;
  }
  const LONG sensor = UndoSensor(*this);
  switch (UndoOf(*this, sensor)) {
    case Undo::kFactory:
      _Message = _factoryMessage;
      break;
    case Undo::kKeepsFound:
      _Message = GetLocalizedString(L"Trim_not_done_kept_label");
      break;
    case Undo::kKeepsFinished:
      _Message = FinishedTrimText(*this, sensor);
      break;
  }
  const BOOL result = ActivateMessagePage(*this, kMessageLabel, "TrimNotDone::OnSetActive");
  EnablePageButton(kCancelButtonId, FALSE);
  return result;
}

int TrimNotDone::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("TrimNotDone::HandleOKBtnClick");
  // The values the round holds go back by the one put-back rule: an
  // unfinished trim leaves the factory trim; without a trim point written the
  // sensor's own calibration is untouched, and the method found (or the trim
  // the round finished) goes back, so a user trim is not lost to a Cancel.
  // What the device holds already (it never took the trim's) is not written.
  constexpr char kWhere[] = "TrimNotDone::HandleOKBtnClick";
  const LONG sensor = UndoSensor(*this);
  const Undo undo = UndoOf(*this, sensor);
  const std::wstring unitsItem = CalUnitItem(sensor);
  FoundValues* found = TrimFoundValues(*this);
  DtmLib::DtmMethodWizard* wizard = Wizard();
  // The trim units of the round go back too (also when the method did not),
  // unless a finished trim keeps them.
  const bool unitsGoBack = found != nullptr && found->Holds(unitsItem);
  bool methodBack = true;
  bool unitsBack = true;
  if (found != nullptr && wizard != nullptr) {
    methodBack = found->PutBackOne(*wizard, kWhere, _ProcessItem);
    unitsBack = found->PutBackOne(*wizard, kWhere, unitsItem);
  } else if (wizard != nullptr) {
    // Outside the sensor trim method nothing is held: the factory trim is all there is to go back to.
    methodBack = PutBackFoundValue(*wizard, kWhere, _ProcessItem, com::Variant::Int(kFactoryTrim));
  }
  if (!methodBack) DTM_LOG_ERROR("TrimNotDone::HandleOKBtnClick WriteItem Failed");
  if (!methodBack || !unitsBack) {
    // The end page names what the device did not take back.
    const wchar_t* what = !methodBack && !unitsBack ? L"Trim_undo_both_label"
                                                    : (!methodBack ? L"Trim_undo_calibration_label"
                                                                   : L"Trim_undo_units_label");
    NoteTrim(*this, sensor, Compose(*this, L"Trim_undo_refused_label", {GetLocalizedString(what), std::int64_t{sensor}}));
    // The record names each value the device did not take back. The abort
    // steps go on all the same: the calibrator is switched off and the block
    // goes back to the mode it was found in.
    if (wizard != nullptr) {
      if (!methodBack) wizard->NoteNotTakenBack(_ProcessItem);
      if (!unitsBack) wizard->NoteNotTakenBack(unitsItem);
    }
    ActivatePage(L"AbortSensorTrim");
    return 0;
  }
  // The end page says what the undo left the sensor.
  switch (undo) {
    case Undo::kFactory:
      // The factory trim replaces whatever the run had trimmed.
      SetIntVariable(*this, TrimDoneVariable(sensor), 0);
      NoteTrim(*this, sensor,
               unitsGoBack ? Compose(*this, L"Trim_undone_factory_label", {std::int64_t{sensor}})
                           : Compose(*this, L"Trim_undone_factory_units_kept_label",
                                     {std::int64_t{sensor}, TrimUnitsText(*this, sensor)}));
      break;
    case Undo::kKeepsFound:
      // A trim finished earlier in the run is what the sensor had: its note stays.
      if (IntVariable(*this, TrimDoneVariable(sensor)) == 0)
        NoteTrim(*this, sensor, Compose(*this, L"Trim_undone_kept_label", {std::int64_t{sensor}}));
      break;
    case Undo::kKeepsFinished:
      NoteTrimKept(*this, sensor);
      break;
  }
  ActivatePage(L"AbortSensorTrim");
  return 0;
}

// ---- AbortSensorTrim ----

BOOL AbortSensorTrim::OnSetActive() {
  const BOOL result = ActivateMessagePage(*this, kMessageLabel, "AbortSensorTrim::OnSetActive");
  EnablePageButton(kOkButtonId, FALSE);
  EnablePageButton(kCancelButtonId, FALSE);
  return result;
}

void AbortSensorTrim::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  EnablePageButton(kOkButtonId, FALSE);
  if (_tickCount < kTicksBeforeWrite) {
    ++_tickCount;
    StartPageTimer(_DelayTimerId, kTickMilliseconds);
    return;
  }
  RunGuarded("AbortSensorTrim::OnTimer", [this] {
    // The calibrator is switched off by the put-back rule: a device that holds it off already gets no write (a
    // way out taken before the user chose a calibrator mode writes none), one that does not is written and read
    // back. A calibrator left on is named on the method's last page, whatever its refusal did to the command.
    // Either way the block still goes back to the mode it was found in.
    DtmLib::DtmMethodWizard* wizard = Wizard();
    if (wizard != nullptr && !PutBackFoundValue(*wizard, "AbortSensorTrim::OnTimer", _ProcessItem,
                                                com::Variant::Int(kCalibratorOff))) {
      DTM_LOG_ERROR("AbortSensorTrim::OnTimer the calibrator is not off");
      wizard->NoteEndingText(GetLocalizedString(L"Trim_calibrator_not_off_label"), L"calibrator");
      MarkMethodIncomplete();
    }
    EnablePageButton(kOkButtonId, TRUE);
    OnBtnOk();
  });
}

int AbortSensorTrim::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("AbortSensorTrim::HandleOKBtnClick");
  return ReturnOrNext(*this);
}

// ---- CalibrationReturnToNormal ----

BOOL CalibrationReturnToNormal::OnSetActive() {
  const BOOL result = ActivateMessagePage(*this, kMessageLabel, "CalibrationReturnToNormal::OnSetActive");
  EnablePageButton(kCancelButtonId, FALSE);
  return result;
}

int CalibrationReturnToNormal::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("CalibrationReturnToNormal::HandleOKBtnClick");
  ClearAbortMethods();
  ActivatePage(DtmLib::kMethodCompletePageName);
  return 0;
}

}  // namespace dtmvarn
