#include "device/methods/thermocouple/ConfigureThermocoupleTriggerLevel.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/thermocouple/ThermocoupleChoicePage.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace thermocouple;

IMPLEMENT_DYNCREATE(ConfigureThermocoupleTriggerLevel, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ConfigureThermocoupleTriggerLevel, static_cast<std::int32_t>(kTriggerTemplate))

ConfigureThermocoupleTriggerLevel::ConfigureThermocoupleTriggerLevel() : CVarnPDtmMethodPage(kTriggerTemplate) {}

BOOL ConfigureThermocoupleTriggerLevel::OnInitDialog() {
  return InitChoicePage(*this, "ConfigureThermocoupleTriggerLevel::OnInitDialog");
}

void ConfigureThermocoupleTriggerLevel::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  EnableNextThenProcess(*this, results);
}

void ConfigureThermocoupleTriggerLevel::OnBtnOk() {
  // The page writes the choice itself, to one sensor or both.
  ClearHot(kChoiceBox);
  CVarnPDtmMethodPage::OnBtnOk();
  // The framework enabled Next again when the click stayed; a running wait keeps both buttons off.
  if (wait_.Waiting()) DisableNextAndCancel(*this);
}

int ConfigureThermocoupleTriggerLevel::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ConfigureThermocoupleTriggerLevel::HandleOKBtnClick");
  LONG value = 0;
  const Choice choice = ReadChoice(*this, value);
  if (choice == Choice::kNoControl) return 0;
  if (choice == Choice::kNotConvertible) {
    DTM_LOG_ERROR("ConfigureThermocoupleTriggerLevel::HandleOKBtnClick VariantChangeType");
    ShowValidDataWarning(kChoiceBox);
    return 0;
  }
  const bool both = IntVariable(*this, kConfigBoth) == 1;
  const LONG sensor = IntVariable(*this, kSensorNumber);
  const LONG active = IntVariable(*this, kTcActive);
  if (!WriteSensorItem(*this, "ConfigureThermocoupleTriggerLevel::HandleOKBtnClick", &SensorItems::trigger, both,
                       sensor, value))
    return 0;

  std::wstring item = kActualMode;
  DtmLib::ItemValueResult mode;
  const DtmLib::StatusCode answer = ReadItem(item, mode);
  const DtmLib::StatusCode status = answer < 0 ? answer : mode.GetStatus();
  LONG actual = 0;
  if (status < 0) {
    DTM_LOG_ERROR("ConfigureThermocoupleTriggerLevel::ReadItem Failed statusCode " << status);
  } else {
    actual = IntOf(mode);
  }

  if (actual == kAutoMode && active == kDiagnosticActive) {
    wait_.Start(*this);
  } else {
    ShowTriggerLevelMessage(*this, "ConfigureThermocoupleTriggerLevel");
  }
  return 0;
}

void ConfigureThermocoupleTriggerLevel::OnTimer(UINT_PTR timerId) {
  bool handled = false;
  RunGuarded("ConfigureThermocoupleTriggerLevel::OnTimer",
             [&] { handled = wait_.OnPollTimer(*this, timerId); });
  if (!handled) CVarnPDtmMethodPage::OnTimer(timerId);
}

BOOL ConfigureThermocoupleTriggerLevel::OnKillActive() {
  wait_.Stop(*this);
  return CVarnPDtmMethodPage::OnKillActive();
}

}  // namespace dtmvarn
