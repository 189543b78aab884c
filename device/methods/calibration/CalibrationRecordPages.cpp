/*
 * Collects the date, person and location of a calibration and writes each to the item of the
 * chosen sensor. The common base binds one entry box to the item named by the derived page's
 * prefix and the sensor number, and rebinds it when the sensor changes. Person and location go
 * through WriteEntry, while the date is checked first. Each successful step is noted with
 * NoteRecord, rising from 1 for the date to 3 for the location.
 */
#include "device/methods/calibration/CalibrationRecordPages.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/FieldbusLib/Converters/FieldbusHostToDeviceConverter.h"
#include "device/methods/calibration/CalibrationSteps.h"
#include "device/methods/generic/FoundModes.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"
#include "device/screens/RBStandard.h"

namespace dtmvarn {

using namespace calibration;

IMPLEMENT_DYNCREATE(EnterCalibratationDate, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(EnterCalibratationPerson, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(EnterCalibratationLocation, CVarnPDtmMethodPage)

DTMVARN_REGISTER_PAGE(EnterCalibratationDate, static_cast<std::int32_t>(EnterCalibratationDate::kTemplateId))
DTMVARN_REGISTER_PAGE(EnterCalibratationPerson, static_cast<std::int32_t>(EnterCalibratationPerson::kTemplateId))
DTMVARN_REGISTER_PAGE(EnterCalibratationLocation, static_cast<std::int32_t>(EnterCalibratationLocation::kTemplateId))

// ---- the common part ----

std::wstring CalibrationRecordPage::Item() const { return SensorItem(ItemPrefix(), _sensorNumber); }

BOOL CalibrationRecordPage::OnInitDialog() {
  RunGuarded("CalibrationRecordPage::OnInitDialog", [this] {
    ShowPageMessage(*this, kMessageLabel);
    // Must come before the binding, because Item() builds its name from this number.
    _sensorNumber = IntVariable(*this, kSensorNumber);
    BindDataControl(*this, static_cast<int>(kEntryBox), Item());
  });
  DtmLib::DtmPropertyPage::OnInitDialog();
  return TRUE;
}

BOOL CalibrationRecordPage::OnSetActive() {
  const LONG sensor = IntVariable(*this, kSensorNumber);
  // A page kept from an earlier sensor would still write to that sensor's item, so the box is
  // bound again before activation.
  if (sensor != _sensorNumber && m_hWnd != nullptr) {
    _sensorNumber = sensor;
    RunGuarded("CalibrationRecordPage::OnSetActive",
               [this] { BindDataControl(*this, static_cast<int>(kEntryBox), Item()); });
  }
  return ActivateMessagePage(*this, kMessageLabel, "CalibrationRecordPage::OnSetActive");
}

void CalibrationRecordPage::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  EnablePageButton(kOkButtonId, TRUE);
  CVarnPDtmMethodPage::ProcessReadResponse(results);
}

// Returns 1 when written, 0 when the box yields no value and -1 after a failed write and its abort
// message. The callers go on only with 1, so neither other result advances the record.
int CalibrationRecordPage::WriteEntry(const char* failureLog) {
  com::Variant value;
  if (GetDtmControlValue(Item(), value) == 0) return 0;
  if (!DtmLib::IsWrittenStatus(WriteOne(*this, Item(), value))) {
    DTM_LOG_ERROR(failureLog);
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return -1;
  }
  return 1;
}

// ---- EnterCalibratationDate ----

DtmLib::StatusCode EnterCalibratationDate::WriteHotItems(DtmLib::ItemResultCollection&) { return 0; }

// WriteHotItems does nothing on this page, so that route cannot send a date that has not passed
// the check below.
int EnterCalibratationDate::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("EnterCalibratationDate::HandleOKBtnClick");
  com::Variant value;
  if (GetDtmControlValue(Item(), value) == 0) return 0;
  return ValidateAndWriteDate(Item(), value);
}

int EnterCalibratationDate::ValidateAndWriteDate(std::wstring itemName, com::Variant value) {
  // Every field is checked as the whole number it reads as: a field is never
  // narrowed first, so a month of 257 is refused and not taken as month 1.
  // The check must judge the date the device will hold: a year the converter
  // would carry as another year (099 as 2009) is refused as well.
  const std::wstring text = TextOf(value);
  // Both tests must pass before anything is written. A refused date brings a warning at the entry
  // box and leaves the record step unchanged.
  if (!RBStandard::IsValidDateTime(text) || !FieldbusLib::DateTimeTextKeepsItsYear(text)) {
    ShowValidDataWarning(kEntryBox);
    return 0;
  }
  if (!DtmLib::IsWrittenStatus(WriteOne(*this, itemName, value))) {
    DTM_LOG_ERROR("EnterCalibratationDate::HandleOKBtnClick ReadItem Failed");
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  NoteRecord(*this, _sensorNumber, 1);
  return 1;
}

// ---- EnterCalibratationPerson ----

int EnterCalibratationPerson::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("EnterCalibratationPerson::HandleOKBtnClick");
  if (WriteEntry("EnterCalibratationPerson::HandleOKBtnClick ReadItem Failed") != 1) return 0;
  NoteRecord(*this, _sensorNumber, 2);
  return 1;
}

// ---- EnterCalibratationLocation ----

int EnterCalibratationLocation::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("EnterCalibratationLocation::HandleOKBtnClick");
  if (WriteEntry("EnterCalibratationLocation::HandleOKBtnClick ReadItem Failed") != 1) return 0;
  NoteRecord(*this, _sensorNumber, 3);
  // Sensors 1 and 2 return to the sensor choice for another round, leaving the abort methods
  // alone. Number 3 ends the method here.
  if (IntVariable(*this, kSensorNumber) != 3) {
    ActivatePage(kSelectSensorTrimPage);
    return 0;
  }
  // This route decides from kModeAtStart, not from the saved target used by the sensor trim
  // wizard.
  if (GoesBackAtEnd(IntVariable(*this, kModeAtStart))) {
    ActivatePage(kReturnDeviceToAutoModePage);
  } else {
    // With no mode to give back, the abort methods are dropped before the completion page is
    // shown.
    ClearAbortMethods();
    ActivatePage(DtmLib::kMethodCompletePageName);
  }
  return 0;
}

}  // namespace dtmvarn
