/*
 * Runs the sensor trim from the start checks to the choice of a trim point, and closes the round
 * when the user leaves. The pages hand state on through wizard variables: the start stores sensor
 * types and target mode, and later pages add the sensor, units, limits, calibrator choice and trim
 * choice. In each page HandleOKBtnClick does the device work and then names the next page with
 * ActivatePage. A round opens with HoldRound on the units page and closes with EndRound in
 * CalChoice; between them the sensor's undo page is registered as an abort method.
 */
#include "device/methods/calibration/CalibrateSensorWizard.h"

#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/calibration/CalibrationSteps.h"
#include "device/methods/generic/FoundModes.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace calibration;

IMPLEMENT_DYNCREATE(CalibrateSensorWizard, DtmLib::DtmMethodWizard)
IMPLEMENT_DYNCREATE(ChangeToOutofServiceModeCalibrate, OutOfServiceWaitPage)
IMPLEMENT_DYNCREATE(SelectSensorTrim, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SelectSensorTrimUnits, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SelectActiveCalibratorMode, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SelecWhichCalibrationPerform, CVarnPDtmMethodPage)

DTMVARN_REGISTER_PAGE(CalibrateSensorWizard, -1)
DTMVARN_REGISTER_PAGE(ChangeToOutofServiceModeCalibrate,
                      static_cast<std::int32_t>(ChangeToOutofServiceModeCalibrate::kTemplateId))
DTMVARN_REGISTER_PAGE(SelectSensorTrim, static_cast<std::int32_t>(SelectSensorTrim::kTemplateId))
DTMVARN_REGISTER_PAGE(SelectSensorTrimUnits, static_cast<std::int32_t>(SelectSensorTrimUnits::kTemplateId))
DTMVARN_REGISTER_PAGE(SelectActiveCalibratorMode, static_cast<std::int32_t>(SelectActiveCalibratorMode::kTemplateId))
DTMVARN_REGISTER_PAGE(SelecWhichCalibrationPerform,
                      static_cast<std::int32_t>(SelecWhichCalibrationPerform::kTemplateId))

namespace {

constexpr wchar_t kWriteLockPage[] = L"DtmMethodMessage";
constexpr wchar_t kOutOfServicePage[] = L"ChangeToOutofServiceModeCalibrate";

}  // namespace

// ---- the wizard ----

BOOL CalibrateSensorWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("CalibrateSensorWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  // A COM error in Start is only logged, so the dialog stays open without Start having picked a
  // first page.
  try {
    Start();
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("CalibrateSensorWizard::OnInitDialog COM error " << error.Error());
  }
  return FALSE;
}

// The order matters: the write lock is checked before anything is written, since
// WriteBackUpperValues already changes the device. Variables the later pages depend on are stored
// before the first page is activated.
void CalibrateSensorWizard::Start() {
  ReadFeatureItems(kWriteLockFeature);
  if (IsFeatureEnabled(kWriteLockFeature) == 1) {
    EndOnStartCheckPage(*this, kWriteLockPage);
    return;
  }
  if (_DtmGui == nullptr) {
    DTM_LOG_ERROR("CalibrateSensorWizard::OnInitDialog no container");
    return;
  }
  LONG types[2] = {};
  // Besides writing, this call fills types, index 0 for sensor 1 and index 1 for sensor 2. On
  // false the method stops here, before either type is stored.
  if (!WriteBackUpperValues(*this, types)) return;
  SetWizardVariable(DtmLib::ItemValue(kSensorType1, com::Variant::Int(types[0]).raw()));
  SetWizardVariable(DtmLib::ItemValue(kSensorType2, com::Variant::Int(types[1]).raw()));
  DtmLib::ItemCollection modeItems;
  modeItems.Add(DtmLib::Item(kTransducerTargetMode));
  DtmLib::ItemValueResultCollection modeResults;
  const long modeAnswer = _DtmGui->ReadItems(modeItems, modeResults);
  const DtmLib::ItemValueResult* mode = modeResults.Find(kTransducerTargetMode);
  LONG target = 0;
  // Three things must hold: the request succeeded, the answer contains the item, and the item's
  // own status is good. The null test has to stand before GetStatus. A value that cannot be read
  // as an integer throws and is treated like a failed read.
  bool modeOk = modeAnswer >= 0 && mode != nullptr && !DtmLib::IsFailedStatus(mode->GetStatus());
  if (modeOk) {
    try {
      target = mode->GetIntValue();
    } catch (const std::runtime_error&) {
      modeOk = false;
    }
  }
  if (!modeOk) {
    DTM_LOG_ERROR("SelectConfigureSensor::HandleOKBtnClick ReadItem Failed");
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return;
  }
  // This is the mode the block was found in. It must be kept before the Out of Service page
  // overwrites the target, because the Exit choice and the units page later decide from it whether
  // the block goes back.
  SetWizardVariable(DtmLib::ItemValue(kSavedTarget, com::Variant::Int(target).raw()));
  NoteTransducerModeFound(*this, target);
  // A block found Out of Service skips the mode page, and so also the ReturnToAutoMode abort
  // method which that page registers.
  ActivatePage(target == kModeOutOfService ? kSelectSensorTrimPage : kOutOfServicePage);
}

// ---- ChangeToOutofServiceModeCalibrate ----

BOOL ChangeToOutofServiceModeCalibrate::OnSetActive() {
  const BOOL result = OutOfServiceWaitPage::OnSetActive();
  RunGuarded("ChangeToOutofServiceModeCalibrate::OnSetActive",
             [this] { NameControl(*this, kMessageLabel, L"Change_To_Out_of_Service_Mode_label"); });
  return result;
}

int ChangeToOutofServiceModeCalibrate::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ChangeToOutofServiceModeCalibrate::HandleOKBtnClick");
  // Registered before the write, so that the way back is already on the list if the write is
  // reported as failed but the device took the new mode.
  if (DtmLib::DtmMethodWizard* wizard = Wizard()) wizard->AddAbortMethod(kReturnToAutoModePage, true);
  if (!DtmLib::IsWrittenStatus(WriteOne(*this, kTransducerTargetMode, com::Variant::Int(kModeOutOfService)))) {
    DTM_LOG_ERROR("ChangeToOutofServiceModeCalibrate::HandleOKBtnClick WriteItem Failed");
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  return FollowOrWait("ChangeToOutofServiceModeCalibrate::HandleOKBtnClick");
}

// ---- SelectSensorTrim ----

BOOL SelectSensorTrim::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  CheckRadioButton(kSensor1Radio, kExitRadio, kSensor1Radio);
  return TRUE;
}

int SelectSensorTrim::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectSensorTrim::HandleOKBtnClick");
  // Exit drops the abort methods before it moves on, as the return to the found mode is then made
  // as a normal page and not as an abort. GoesBackAtEnd decides from the saved target whether that
  // page is needed or the method completes at once.
  if (IsDlgButtonChecked(kExitRadio) == BST_CHECKED) {
    const LONG target = IntVariable(*this, kSavedTarget);
    ClearAbortMethods();
    EndAsExitChosen(*this);
    ActivatePage(GoesBackAtEnd(target) ? std::wstring(kReturnToAutoModePage)
                                       : std::wstring(DtmLib::kMethodCompletePageName));
    return 0;
  }
  LONG sensor = 1;
  if (IsDlgButtonChecked(kSensor2Radio) == BST_CHECKED) sensor = 2;
  if (IsDlgButtonChecked(kSensor1Radio) == BST_CHECKED || sensor == 2) {
    std::wstring typeItem = SensorItem(L"tb1_sensor_type_", sensor);
    DtmLib::ItemValueResult type;
    ReadItem(typeItem, type);
    // Only the low 16 bits of the type are compared. A value of 0x00010005, for example, is judged
    // as 5, so bits above them cannot hide an unused sensor.
    if ((IntOf(type) & 0xFFFF) == kSensorNotUsed) {
      _abortFlag = 1;
      ShowAbortMessage(kAbortOnBuiltinErrorKey);
    }
  }
  SetIntVariable(*this, kSensorNumber, sensor);
  DtmLib::ItemValueResult units;
  // The unit code comes from the sensor's range and is stored for the units page, which preselects
  // it. If the read fails the page stays up with a log entry and no abort message.
  if (ReadUnsignedParameterMember(RangeItem(sensor, L"units_index"), units) == 0) {
    DTM_LOG_ERROR("SelectSensorTrim::HandleOKBtnClick ReadItem Failed for cal_unit_" << sensor);
    return 0;
  }
  SetIntVariable(*this, kUnitCode, IntOf(units));
  // An unused sensor shows the abort message above but runs on to this point; this test is what
  // keeps it from reaching the units page.
  if (_abortFlag != 0) return 0;
  ActivatePage(L"SelectSensorTrimUnits");
  return 0;
}

// ---- SelectSensorTrimUnits ----

BOOL SelectSensorTrimUnits::OnInitDialog() {
  // The sensor number has to be set first, since the name of the item bound to the combo is built
  // from it.
  _sensorNumber = IntVariable(*this, kSensorNumber);
  RunGuarded("SelectSensorTrimUnits::OnInitDialog",
             [this] { BindDataControl(*this, kUnitsCombo, SensorItem(L"tb1_cal_unit_", _sensorNumber)); });
  DtmLib::DtmPropertyPage::OnInitDialog();
  return TRUE;
}

BOOL SelectSensorTrimUnits::OnSetActive() {
  const LONG sensor = IntVariable(*this, kSensorNumber);
  // The page can be shown again for another sensor. With 1 bound and 2 now chosen, the combo moves
  // from tb1_cal_unit_1 to tb1_cal_unit_2; otherwise the units of the wrong sensor would be shown
  // and written. Without a window there is nothing to bind yet, and OnInitDialog does it.
  if (sensor != _sensorNumber && m_hWnd != nullptr) {
    _sensorNumber = sensor;
    RunGuarded("SelectSensorTrimUnits::OnSetActive",
               [this] { BindDataControl(*this, kUnitsCombo, SensorItem(L"tb1_cal_unit_", _sensorNumber)); });
  }
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("SelectSensorTrimUnits::OnSetActive", [this] {
    // The combo is set to the unit code of the sensor's range, as SelectSensorTrim stored it, and
    // not to whatever trim unit was last used.
    SetDtmControlValue(SensorItem(L"tb1_cal_unit_", _sensorNumber), com::Variant::Int(IntVariable(*this, kUnitCode)));
  });
  return result;
}

void SelectSensorTrimUnits::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  EnablePageButton(kOkButtonId, TRUE);
  CVarnPDtmMethodPage::ProcessReadResponse(results);
}

void SelectSensorTrimUnits::OnBtnOk() {
  // Clearing the combo's changed mark before the base class handles the click leaves the unit
  // write to HandleOKBtnClick, which first has to save the old values.
  RunGuarded("SelectSensorTrimUnits::OnBtnOk", [this] { ResetControlHot(kUnitsCombo); });
  CVarnPDtmMethodPage::OnBtnOk();
}

int SelectSensorTrimUnits::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectSensorTrimUnits::HandleOKBtnClick");
  const std::wstring unitItem = SensorItem(L"tb1_cal_unit_", _sensorNumber);
  com::Variant value;
  if (GetDtmControlValue(unitItem, value) == 0) return 0;
  // What the trim undo of the round gives back: the calibration method and the trim units the sensor has now.
  if (!HoldRound(*this, _sensorNumber)) return 0;
  // The write must come after HoldRound: held any later, the values for the undo would already be
  // the new units.
  const DtmLib::StatusCode status = WriteOne(*this, unitItem, value);
  DtmLib::DtmMethodWizard* wizard = Wizard();
  // The trim undo is registered even when the write failed: the units may have reached the device.
  if (wizard != nullptr) wizard->AddAbortMethod(TrimNotDonePage(_sensorNumber), true);
  if (!DtmLib::IsWrittenStatus(status)) {
    DTM_LOG_ERROR("SelectSensorTrimUnits::HandleOKBtnClick WriteItem Failed");
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  // A new round: the units it trims in, no trim of it finished yet, and no
  // trim chosen in it that its Exit would ask the calibration record for.
  SetVariable(*this, TrimUnitsVariable(_sensorNumber), value);
  SetIntVariable(*this, RoundTrimDoneVariable(_sensorNumber), 0);
  SetIntVariable(*this, kTrimJustFinished, 0);
  SetIntVariable(*this, kChanged, 0);
  if (GoesBackAtEnd(IntVariable(*this, kSavedTarget)) && wizard != nullptr) {
    // Until a trim starts, Cancel returns the block to Auto through "AbortSensorTrim".
    wizard->AddAbortMethod(kReturnToAutoModePage, true);
    wizard->RemoveAbortMethod(kReturnToAutoModePage);
  }
  DtmLib::ItemValueResult lower;
  DtmLib::ItemValueResult upper;
  DtmLib::ItemValueResult units;
  DtmLib::ItemValueResult calibrator;
  // From here on the new units are written and the undo is registered. A failed read therefore
  // leaves the user on this page with the round open, and a further Next runs the whole sequence
  // again from HoldRound.
  if (ReadUnsignedParameterMember(RangeItem(_sensorNumber, L"eu_0"), lower) == 0) {
    DTM_LOG_ERROR("SelectSensorTrimUnits::HandleOKBtnClick ReadItem Failed ");
    return 0;
  }
  SetVariable(*this, kLowerLimit, com::Variant::R4(FloatOf(lower)));
  if (ReadUnsignedParameterMember(RangeItem(_sensorNumber, L"eu_100"), upper) == 0) {
    DTM_LOG_ERROR("SelectSensorTrimUnits::HandleOKBtnClick ReadItem Failed ");
    return 0;
  }
  SetVariable(*this, kUpperLimit, com::Variant::R4(FloatOf(upper)));
  if (ReadUnsignedParameterMember(RangeItem(_sensorNumber, L"units_index"), units) == 0) {
    DTM_LOG_ERROR("SelectSensorTrimUnits::HandleOKBtnClick ReadItem Failed ");
    return 0;
  }
  SetIntVariable(*this, kSensorUnits, IntOf(units));
  if (ReadUnsignedParameterMember(kCalibratorMode, calibrator) == 0) {
    DTM_LOG_ERROR("SelectSensorTrimUnits::HandleOKBtnClick ReadItem Failed ");
    return 0;
  }
  ActivatePage(L"SelectActiveCalibratorMode");
  return 0;
}

// ---- SelectActiveCalibratorMode ----

BOOL SelectActiveCalibratorMode::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  // On is only the first proposal; OnSetActive moves it to Off when the other sensor is in use.
  CheckRadioButton(kOnRadio, kOffRadio, kOnRadio);
  return TRUE;
}

BOOL SelectActiveCalibratorMode::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("SelectActiveCalibratorMode::OnSetActive", [this] {
    // The sensor types read at the wizard's start; the active calibrator drives
    // one input only while the other is unused.
    const LONG sensor = IntVariable(*this, kSensorNumber);
    // The type looked at is that of the other sensor: for sensor 1 it is kSensorType2, otherwise
    // kSensorType1.
    const LONG otherType = IntVariable(*this, sensor == 1 ? kSensorType2 : kSensorType1);
    if ((otherType & 0xFFFF) != kSensorNotUsed) CheckRadioButton(kOnRadio, kOffRadio, kOffRadio);
  });
  return result;
}

bool SelectActiveCalibratorMode::ReadSensorType(const std::wstring& item, LONG& type) {
  std::wstring name = item;
  DtmLib::ItemValueResult result;
  const DtmLib::StatusCode status = ReadItem(name, result);
  // Both the status of the request and that of the item are checked, as either can fail alone. The
  // output argument is set only on success, so callers must not use it after false.
  if (DtmLib::IsFailedStatus(status) || DtmLib::IsFailedStatus(result.GetStatus())) {
    DTM_LOG_ERROR("SelectActiveCalibratorMode::HandleOKBtnClick ReadItem Failed");
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return false;
  }
  type = IntOf(result);
  return true;
}

bool SelectActiveCalibratorMode::WriteCaliMode(LONG mode) {
  if (!DtmLib::IsWrittenStatus(WriteOne(*this, kCalibratorMode, com::Variant::Int(mode)))) {
    DTM_LOG_ERROR("SelectSensorTrimUnits::HandleOKBtnClick WriteItem Failed");
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return false;
  }
  return true;
}

int SelectActiveCalibratorMode::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectActiveCalibratorMode::HandleOKBtnClick");
  // The choice counts the other way round from the device code. On is choice 1 but mode 2, Off is
  // choice 2 but mode 1, so one must never be written in place of the other.
  const LONG choice = IsDlgButtonChecked(kOffRadio) == BST_CHECKED ? 2 : 1;
  SetIntVariable(*this, kCalibratorChoice, choice);
  const LONG sensor = IntVariable(*this, kSensorNumber);
  LONG mode = kCalibratorOff;
  if (choice == 1) {
    LONG otherType = 0;
    // The type is read from the device again here, not taken from the start variable, because the
    // other sensor may have been configured since. If it is in use, a page saying so is shown and
    // no mode is written.
    if (!ReadSensorType(sensor == 1 ? kSensorType2 : kSensorType1, otherType)) return 0;
    if ((otherType & 0xFFFF) != kSensorNotUsed) {
      // The active calibrator drives one sensor input only while the other is unused.
      ActivatePage(sensor == 1 ? L"Sensor2Configured" : L"Sensor1Configured");
      return 0;
    }
    mode = kCalibratorOn;
  }
  if (WriteCaliMode(mode)) ActivatePage(kSelecWhichCalibrationPerformPage);
  return 0;
}

// ---- SelecWhichCalibrationPerform ----

BOOL SelecWhichCalibrationPerform::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  CheckRadioButton(kLowerRadio, kExitRadio, kLowerRadio);
  SetIntVariable(*this, kChanged, 0);
  return TRUE;
}

BOOL SelecWhichCalibrationPerform::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("SelecWhichCalibrationPerform::OnSetActive", [this] {
    // The flag is cleared when a round starts, so a new round shows the plain prompt until a trim
    // has finished.
    if (IntVariable(*this, kTrimJustFinished) == 0) {
      NameControl(*this, kPromptLabel, L"SelecWhichCalibrationPerform_label");
      return;
    }
    // Back from a finished trim: it is saved in the device, and a habitual
    // Next must not run it again, so the page proposes to leave.
    const LONG sensor = IntVariable(*this, kSensorNumber);
    NameControl(*this, kPromptLabel,
                Compose(*this, L"Trim_saved_choice_label",
                        {TrimPointsText(*this, IntVariable(*this, RoundTrimDoneVariable(sensor))),
                         std::int64_t{sensor}, TrimUnitsText(*this, sensor)}));
    CheckRadioButton(kLowerRadio, kExitRadio, kExitRadio);
  });
  return result;
}

int SelecWhichCalibrationPerform::CalChoice() {
  const LONG calibratorChoice = IntVariable(*this, kCalibratorChoice);
  const LONG sensor = IntVariable(*this, kSensorNumber);
  // The calibrator is switched off before the round is ended. If that write fails the method
  // returns with the round and its undo still in place.
  if (calibratorChoice == 1) {
    if (!DtmLib::IsWrittenStatus(WriteOne(*this, kCalibratorMode, com::Variant::Int(kCalibratorOff)))) {
      DTM_LOG_ERROR("SelectSensorTrimUnits::HandleOKBtnClick WriteItem Failed");
      ShowAbortMessage(kAbortOnBuiltinErrorKey);
      return 0;
    }
  }
  // A round without a finished trim leaves the trim units as it found them; a
  // finished trim keeps the units it was made in. Units the device does not
  // take back are named on the method's last page, which then does not call
  // the method complete; the method goes on.
  // Units the device did not take back are in the record (EndRound): the method goes on.
  EndRound(*this, sensor);
  // The round ends here: its undo has nothing left to do, and the next
  // round (or a Cancel on the calibration record) starts from the list a
  // fresh round has.
  StartFreshRound(*this);
  return 1;
}

int SelecWhichCalibrationPerform::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelecWhichCalibrationPerform::HandleOKBtnClick");
  // Taken before CalChoice runs, so nothing done while closing the round can alter which page
  // follows. Nonzero leads to the calibration record, zero straight back to the sensor choice.
  const LONG changed = IntVariable(*this, kChanged);
  if (IsDlgButtonChecked(kExitRadio) == BST_CHECKED) {
    const LONG sensor = IntVariable(*this, kSensorNumber);
    if (CalChoice() == 0) return 0;
    if (changed != 0) {
      // Until the record is written the sensor keeps the one it had.
      NoteRecord(*this, sensor, 0);
      ActivatePage(L"EnterCalibratationDate");
    } else {
      ActivatePage(kSelectSensorTrimPage);
    }
    return 0;
  }
  // Lower gives 1, upper gives 2, and both keeps 3 with the separate flag at 1. Only 2 opens the
  // upper trim page, so a trim of both points begins with the lower one.
  LONG choice = 3;
  if (IsDlgButtonChecked(kLowerRadio) == BST_CHECKED) choice = 1;
  if (IsDlgButtonChecked(kUpperRadio) == BST_CHECKED) choice = 2;
  const LONG both = IsDlgButtonChecked(kBothRadio) == BST_CHECKED ? 1 : 0;
  SetIntVariable(*this, kChoice, choice);
  SetIntVariable(*this, kChoiceBoth, both);
  // Set when a trim is chosen, not when it finishes, so Exit offers the calibration record even
  // after a trim that was started and not completed.
  SetIntVariable(*this, kChanged, 1);
  ActivatePage(choice == 2 ? kBeginningUpperTrimPage : kBeginningLowerTrimPage);
  return 0;
}

}  // namespace dtmvarn
