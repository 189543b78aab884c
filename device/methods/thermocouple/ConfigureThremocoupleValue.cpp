#include "device/methods/thermocouple/ConfigureThremocoupleValue.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/thermocouple/ThermocoupleChoicePage.h"
#include "device/methods/thermocouple/ThermocoupleSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace thermocouple;

IMPLEMENT_DYNCREATE(ConfigureThremocoupleValue, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ConfigureThremocoupleValue, static_cast<std::int32_t>(kChoiceTemplate))

ConfigureThremocoupleValue::ConfigureThremocoupleValue() : CVarnPDtmMethodPage(kChoiceTemplate) {}

BOOL ConfigureThremocoupleValue::OnInitDialog() { return InitChoicePage(*this, "ConfigureThremocoupleValue::OnInitDialog"); }

void ConfigureThremocoupleValue::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  EnableNextThenProcess(*this, results);
}

void ConfigureThremocoupleValue::OnBtnOk() {
  // The page writes the choice itself, to one sensor or both.
  ClearHot(kChoiceBox);
  CVarnPDtmMethodPage::OnBtnOk();
}

int ConfigureThremocoupleValue::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ConfigureThremocoupleValue::HandleOKBtnClick");
  LONG value = 0;
  const Choice choice = ReadChoice(*this, value);
  if (choice == Choice::kNoControl) {
    DTM_LOG_ERROR("ConfigureThremocoupleValue::HandleOKBtnClick: no choice box for the processItem");
    return 0;
  }
  if (choice == Choice::kNotConvertible) {
    ShowValidDataWarning(kChoiceBox);
    return 0;
  }
  const bool both = IntVariable(*this, kConfigBoth) == 1;
  const LONG sensor = IntVariable(*this, kSensorNumber);
  if (!WriteSensorItem(*this, "ConfigureThremocoupleValue::HandleOKBtnClick", &SensorItems::active, both, sensor,
                       value))
    return 0;

  std::wstring item = SensorItemsOf(sensor).active;
  DtmLib::ItemValueResult result;
  const DtmLib::StatusCode answer = ReadItem(item, result);
  const DtmLib::StatusCode status = answer < 0 ? answer : result.GetStatus();
  if (status < 0) {
    DTM_LOG_ERROR("ConfigureThremocoupleValue::ReadItem Failed statusCode " << status);
    ShowAbortErrorCode(status);
    return 0;
  }
  const LONG active = IntOf(result);
  SetIntVariable(*this, kTcActive, active);
  if (active == kDiagnosticActive) {
    ActivatePage(both ? kBothTriggerPage : (sensor == 1 ? kSensor1TriggerPage : kSensor2TriggerPage));
  } else {
    ActivatePage(kDisabledMessagePage);
  }
  return 0;
}

}  // namespace dtmvarn
