#include "device/methods/thermocouple/ConfigureThremocoupleOption.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/thermocouple/ThermocoupleSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace thermocouple;

IMPLEMENT_DYNCREATE(ConfigureThremocoupleOption, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ConfigureThremocoupleOption, static_cast<std::int32_t>(kOptionTemplate))

ConfigureThremocoupleOption::ConfigureThremocoupleOption() : CVarnPDtmMethodPage(kOptionTemplate) {}

BOOL ConfigureThremocoupleOption::OnInitDialog() {
  CheckRadioButton(kSensor1Radio, kExitRadio, kSensor1Radio);
  return CVarnPDtmMethodPage::OnInitDialog();
}

bool ConfigureThremocoupleOption::IsThermocoupleSensor(LONG sensor) {
  std::wstring item = SensorItemsOf(sensor).type;
  DtmLib::ItemValueResult result;
  const DtmLib::StatusCode answer = ReadItem(item, result);
  const DtmLib::StatusCode status = answer < 0 ? answer : result.GetStatus();
  if (status < 0) {
    DTM_LOG_ERROR("ConfigureThremocoupleOption::ReadItem Failed for " << DtmLib::WStringToString(item)
                                                                      << " statusCode " << status);
    ShowAbortErrorCode(status);
    return false;
  }
  if (!IsThermocouple(IntOf(result))) {
    ActivatePage(sensor == 1 ? kSensor1NotThermocouplePage : kSensor2NotThermocouplePage);
    return false;
  }
  return true;
}

int ConfigureThremocoupleOption::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ConfigureThremocoupleOption::HandleOKBtnClick");
  if (IsDlgButtonChecked(kExitRadio) == BST_CHECKED) {
    ClearAbortMethods();
    ActivatePage(kReturnToAutoModePage);
    return 0;
  }
  LONG sensor = 1;
  LONG both = 0;
  if (IsDlgButtonChecked(kSensor2Radio) == BST_CHECKED) {
    sensor = 2;
  } else if (IsDlgButtonChecked(kBothRadio) == BST_CHECKED) {
    both = 1;
  }
  if ((both == 1 || sensor == 1) && !IsThermocoupleSensor(1)) return 0;
  if ((both == 1 || sensor == 2) && !IsThermocoupleSensor(2)) return 0;
  SetIntVariable(*this, kConfigBoth, both);
  SetIntVariable(*this, kSensorNumber, sensor);
  ActivatePage(both == 1 ? kBothStatusPage : (sensor == 1 ? kSensor1StatusPage : kSensor2StatusPage));
  return 0;
}

}  // namespace dtmvarn
