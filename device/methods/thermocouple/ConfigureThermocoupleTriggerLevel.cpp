/*
 * Writes the trigger choice to one sensor or both, then either waits for the device or goes
 * straight on to the trigger level message. The sensor choice and the state of the diagnostic come
 * from method variables set by earlier pages, so this page relies on those having run.
 * HandleOKBtnClick starts the wait, OnTimer drives it and OnKillActive stops it; wait_ is the
 * state the three share. OnBtnOk wraps the click, because the buttons have to be put right after
 * the framework has finished with it.
 */
#include "device/methods/thermocouple/ConfigureThermocoupleTriggerLevel.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/thermocouple/ThermocoupleChoicePage.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ConfigureThermocoupleTriggerLevel, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ConfigureThermocoupleTriggerLevel, static_cast<std::int32_t>(thermocouple::kTriggerTemplate))

ConfigureThermocoupleTriggerLevel::ConfigureThermocoupleTriggerLevel() : CVarnPDtmMethodPage(thermocouple::kTriggerTemplate) {}

BOOL ConfigureThermocoupleTriggerLevel::OnInitDialog() {
  return thermocouple::InitChoicePage(*this, "ConfigureThermocoupleTriggerLevel::OnInitDialog");
}

BOOL ConfigureThermocoupleTriggerLevel::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  // A wait on an earlier visit said what the page waited for: the prompt is the page's own again.
  if (m_hWnd != nullptr)
    RunGuarded("ConfigureThermocoupleTriggerLevel::OnSetActive",
               [this] { ShowPageMessage(*this, thermocouple::kChoiceLabel); });
  // The answer is the base class's own; restoring the prompt does not affect it.
  return result;
}

void ConfigureThermocoupleTriggerLevel::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  thermocouple::EnableNextThenProcess(*this, results);
}

void ConfigureThermocoupleTriggerLevel::OnBtnOk() {
  // The page writes the choice itself, to one sensor or both.
  ClearHot(thermocouple::kChoiceBox);
  // The edit mark has to be cleared before this call, since the framework's own write would
  // otherwise also send the choice.
  CVarnPDtmMethodPage::OnBtnOk();
  // The framework enabled Next again when the click stayed; a running wait keeps both buttons off.
  if (wait_.Waiting()) thermocouple::DisableNextAndCancel(*this);
}

// Returns 0 on each path: the calls made here change the page, start the wait or leave the page as
// it is.
int ConfigureThermocoupleTriggerLevel::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ConfigureThermocoupleTriggerLevel::HandleOKBtnClick");
  LONG value = 0;
  const thermocouple::Choice choice = thermocouple::ReadChoice(*this, value);
  // Without a choice control there is no value to write, so the click ends with the page
  // unchanged.
  if (choice == thermocouple::Choice::kNoControl) return 0;
  if (choice == thermocouple::Choice::kNotConvertible) {
    DTM_LOG_ERROR("ConfigureThermocoupleTriggerLevel::HandleOKBtnClick VariantChangeType");
    ShowValidDataWarning(thermocouple::kChoiceBox);
    return 0;
  }
  const bool both = thermocouple::IntVariable(*this, thermocouple::kConfigBoth) == 1;
  const LONG sensor = thermocouple::IntVariable(*this, thermocouple::kSensorNumber);
  const LONG active = thermocouple::IntVariable(*this, thermocouple::kTcActive);
  // A bit set of the sensors concerned, with bit 1 for sensor 1 and bit 2 for sensor 2; taken and
  // refused use the same bits.
  const LONG sensors = thermocouple::SensorsOf(both, sensor);
  LONG taken = 0;
  LONG refused = 0;
  const bool written = thermocouple::WriteSensorItem(*this, "ConfigureThermocoupleTriggerLevel::HandleOKBtnClick",
                                                     &thermocouple::SensorItems::trigger, both, sensor, value, &taken, &refused);
  // The trigger the device took stays whichever way the method is left; one it refused keeps the one it had.
  thermocouple::NoteTriggerKept(*this, taken, value);
  if (!written) {
    // With sensors 3, taken 1 and refused 2, this notes 3 & 2 = 2, sensor 2, as refused. The next
    // line gets 3 & ~1 & ~2 = 0, so no sensor is left over for it. The last argument is true for
    // the trigger and false for the on/off setting.
    thermocouple::NoteRefused(*this, sensors & refused, true);
    thermocouple::NoteNotKept(*this, sensors & ~taken & ~refused, true);
    return 0;
  }

  std::wstring item = thermocouple::kActualMode;
  DtmLib::ItemValueResult mode;
  const DtmLib::StatusCode answer = ReadItem(item, mode);
  // The call and the item can fail separately: a negative answer to the call comes first,
  // otherwise the item's own status decides.
  const DtmLib::StatusCode status = answer < 0 ? answer : mode.GetStatus();
  LONG actual = 0;
  if (status < 0) {
    // The trigger is already written at this point, so a failed mode read does not abort the
    // method; actual stays 0 and the message branch below is taken.
    DTM_LOG_ERROR("ConfigureThermocoupleTriggerLevel::ReadItem Failed statusCode " << status);
  } else {
    actual = thermocouple::IntOf(mode);
  }

  if (actual == thermocouple::kAutoMode && active == thermocouple::kDiagnosticActive) {
    // The click returns while the wait is still running; the later rounds come in through OnTimer.
    wait_.Start(*this);
  } else {
    thermocouple::ShowTriggerLevelMessage(*this, "ConfigureThermocoupleTriggerLevel");
  }
  return 0;
}

void ConfigureThermocoupleTriggerLevel::OnTimer(UINT_PTR timerId) {
  // Starts as false so that a timer the wait does not claim goes on to the base class.
  bool handled = false;
  RunGuarded("ConfigureThermocoupleTriggerLevel::OnTimer",
             [&] { handled = wait_.OnPollTimer(*this, timerId); });
  if (!handled) CVarnPDtmMethodPage::OnTimer(timerId);
}

BOOL ConfigureThermocoupleTriggerLevel::OnKillActive() {
  // Stopped before the base class handles the page change, so that the polling does not outlast
  // the page's time on screen.
  wait_.Stop(*this);
  return CVarnPDtmMethodPage::OnKillActive();
}

}  // namespace dtmvarn
