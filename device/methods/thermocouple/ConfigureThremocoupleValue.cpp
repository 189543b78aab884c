/*
 * Writes the on/off choice to the chosen sensors, reads the setting back and lets the value read
 * decide the next page. The option page must have stored the sensor choice before this page is
 * used, and this page in turn stores the state that the trigger pages test. The notes made along
 * the way tell the end page what the device took, refused or did not keep. Setup and read
 * responses go through the helpers shared with the trigger level page.
 */
#include "device/methods/thermocouple/ConfigureThremocoupleValue.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/thermocouple/ThermocoupleChoicePage.h"
#include "device/methods/thermocouple/ThermocoupleSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ConfigureThremocoupleValue, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ConfigureThremocoupleValue, static_cast<std::int32_t>(thermocouple::kChoiceTemplate))

ConfigureThremocoupleValue::ConfigureThremocoupleValue() : CVarnPDtmMethodPage(thermocouple::kChoiceTemplate) {}

BOOL ConfigureThremocoupleValue::OnInitDialog() { return thermocouple::InitChoicePage(*this, "ConfigureThremocoupleValue::OnInitDialog"); }

void ConfigureThremocoupleValue::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  thermocouple::EnableNextThenProcess(*this, results);
}

void ConfigureThremocoupleValue::OnBtnOk() {
  // The page writes the choice itself, to one sensor or both.
  ClearHot(thermocouple::kChoiceBox);
  // The edit mark must already be cleared here, or the framework would write the box to its own
  // item as well.
  CVarnPDtmMethodPage::OnBtnOk();
}

int ConfigureThremocoupleValue::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ConfigureThremocoupleValue::HandleOKBtnClick");
  LONG value = 0;
  const thermocouple::Choice choice = thermocouple::ReadChoice(*this, value);
  // Nothing has been written yet, so the click ends with a log entry and the page stays.
  if (choice == thermocouple::Choice::kNoControl) {
    DTM_LOG_ERROR("ConfigureThremocoupleValue::HandleOKBtnClick: no choice box for the processItem");
    return 0;
  }
  if (choice == thermocouple::Choice::kNotConvertible) {
    ShowValidDataWarning(thermocouple::kChoiceBox);
    return 0;
  }
  const bool both = thermocouple::IntVariable(*this, thermocouple::kConfigBoth) == 1;
  const LONG sensor = thermocouple::IntVariable(*this, thermocouple::kSensorNumber);
  // One bit for each sensor concerned, in the same form as the taken and refused sets filled by
  // the write.
  const LONG sensors = thermocouple::SensorsOf(both, sensor);
  LONG taken = 0;
  LONG refused = 0;
  // On failure the value sent is noted for the sensors that took it, as no read-back follows; on
  // success the note waits for the value read back.
  if (!thermocouple::WriteSensorItem(*this, "ConfigureThremocoupleValue::HandleOKBtnClick",
                                     &thermocouple::SensorItems::active, both, sensor, value, &taken, &refused)) {
    // The end page names what the device took and what it refused.
    thermocouple::NoteActiveKept(*this, taken, value);
    thermocouple::NoteRefused(*this, sensors & refused, false);
    // What is neither taken nor refused. With sensors 3, taken 1 and refused 0, the line above
    // notes no sensor and this one gets 3 & ~1 & ~0 = 2, which is sensor 2.
    thermocouple::NoteNotKept(*this, sensors & ~taken & ~refused, false);
    return 0;
  }

  // One read stands for both sensors: the number is 1 when both were chosen, so the setting of
  // sensor 1 decides for the pair.
  std::wstring item = thermocouple::SensorItemsOf(sensor).active;
  DtmLib::ItemValueResult result;
  const DtmLib::StatusCode answer = ReadItem(item, result);
  const DtmLib::StatusCode status = answer < 0 ? answer : result.GetStatus();
  if (status < 0) {
    DTM_LOG_ERROR("ConfigureThremocoupleValue::ReadItem Failed statusCode " << status);
    // Without a value read back there is no state to store or to choose a page by, so the method
    // ends here.
    ShowAbortErrorCode(status);
    return 0;
  }
  const LONG active = thermocouple::IntOf(result);
  // The value from the device is kept, not the one the user chose, and the trigger level page
  // later decides by it whether to wait for the baseline.
  thermocouple::SetIntVariable(*this, thermocouple::kTcActive, active);
  // The setting stays whichever way the method is left from here on.
  thermocouple::NoteActiveKept(*this, sensors, active);
  if (active == thermocouple::kDiagnosticActive) {
    // Both is tested first because the sensor number is 1 in that case too and would lead to the
    // page of sensor 1.
    ActivatePage(both ? thermocouple::kBothTriggerPage : (sensor == 1 ? thermocouple::kSensor1TriggerPage : thermocouple::kSensor2TriggerPage));
  } else {
    ActivatePage(thermocouple::kDisabledMessagePage);
  }
  return 0;
}

}  // namespace dtmvarn
