/*
 * Turns the radio choice into the two method variables that the later pages use to pick their
 * sensor items, texts and next pages. A choice is checked against the device first and stored only
 * when each sensor concerned is a thermocouple. IsThermocoupleSensor changes the page itself when
 * it answers false, so its caller has only to return. The option page is also where the message
 * pages return to, so one run of the method can pass through here several times.
 */
#include "device/methods/thermocouple/ConfigureThremocoupleOption.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/thermocouple/ThermocoupleSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ConfigureThremocoupleOption, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ConfigureThremocoupleOption, static_cast<std::int32_t>(thermocouple::kOptionTemplate))

ConfigureThremocoupleOption::ConfigureThremocoupleOption() : CVarnPDtmMethodPage(thermocouple::kOptionTemplate) {}

BOOL ConfigureThremocoupleOption::OnInitDialog() {
  // Checks the first button and clears the others from 2207 to 2210, which needs the four ids to
  // stay in one unbroken range.
  CheckRadioButton(kSensor1Radio, kExitRadio, kSensor1Radio);
  return CVarnPDtmMethodPage::OnInitDialog();
}

bool ConfigureThremocoupleOption::IsThermocoupleSensor(LONG sensor) {
  std::wstring item = thermocouple::SensorItemsOf(sensor).type;
  DtmLib::ItemValueResult result;
  const DtmLib::StatusCode answer = ReadItem(item, result);
  // A failed call takes precedence; if the call succeeded, the item may still carry a failure
  // status of its own.
  const DtmLib::StatusCode status = answer < 0 ? answer : result.GetStatus();
  if (status < 0) {
    DTM_LOG_ERROR("ConfigureThremocoupleOption::ReadItem Failed for " << DtmLib::WStringToString(item)
                                                                      << " statusCode " << status);
    ShowAbortErrorCode(status);
    return false;
  }
  if (!thermocouple::IsThermocouple(thermocouple::IntOf(result))) {
    ActivatePage(sensor == 1 ? thermocouple::kSensor1NotThermocouplePage : thermocouple::kSensor2NotThermocouplePage);
    return false;
  }
  return true;
}

int ConfigureThremocoupleOption::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ConfigureThremocoupleOption::HandleOKBtnClick");
  if (IsDlgButtonChecked(kExitRadio) == BST_CHECKED) {
    // The method never changes the block's mode: it leaves the mode as the user had it.
    ClearAbortMethods();
    // Done after the abort list is emptied and before the change to the end page.
    EndAsExitChosen(*this);
    ActivatePage(DtmLib::kMethodCompletePageName);
    return 0;
  }
  // Sensor 1 is the default and its radio button is not queried. Choosing both also leaves the
  // number at 1, and the on/off page relies on that when it reads the setting back.
  LONG sensor = 1;
  LONG both = 0;
  if (IsDlgButtonChecked(kSensor2Radio) == BST_CHECKED) {
    sensor = 2;
  } else if (IsDlgButtonChecked(kBothRadio) == BST_CHECKED) {
    both = 1;
  }
  // For both, sensor 1 is read and then sensor 2; if sensor 1 fails, the return here keeps the
  // second check from changing the page again. For sensor 2 alone, this line reads nothing.
  if ((both == 1 || sensor == 1) && !IsThermocoupleSensor(1)) return 0;
  if ((both == 1 || sensor == 2) && !IsThermocoupleSensor(2)) return 0;
  // Stored only after the checks, so a choice that was turned down leaves the variables of the
  // earlier choice in place.
  thermocouple::SetIntVariable(*this, thermocouple::kConfigBoth, both);
  thermocouple::SetIntVariable(*this, thermocouple::kSensorNumber, sensor);
  ActivatePage(both == 1 ? thermocouple::kBothStatusPage : (sensor == 1 ? thermocouple::kSensor1StatusPage : thermocouple::kSensor2StatusPage));
  return 0;
}

}  // namespace dtmvarn
