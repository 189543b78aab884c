/*
 * Reads, writes and waits on the device for the diagnostic's pages, and turns the outcome into a
 * text, a next page or the abort page. Choices travel between pages as wizard variables, which the
 * trigger-level message and the baseline wait read for themselves. When ReadAllOrAbort or
 * WriteSensorItem answers false, the abort page has already been asked for, so the caller just
 * returns. The two waits are driven by timer ticks: a round reads the device, then either asks for
 * another tick or hands its text to a result page before activating it.
 */
#include "device/methods/thermocouple/ThermocoupleSteps.h"

#include <stdexcept>

#include "CoreLib/DtmLib/ChangeOutcome.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "platform/win/clock.h"

namespace dtmvarn::thermocouple {

// Works by exclusion: a code matched by none of these tests counts as a thermocouple. For example
// 133 is rejected and 134 is accepted unless it equals kSensorNotUsed; 0x8002 falls in a gap of
// the second test and is likewise decided by the last line.
bool IsThermocouple(LONG type) {
  if (type == 104 || (type >= 128 && type <= 133) || type == 148) return false;
  if (type == 0x8000 || type == 0x8001 || (type >= 0x8003 && type <= 0x8008) || type == 0x800A) return false;
  return type != ::dtmvarn::kSensorNotUsed;
}

std::wstring ComposeText(CVarnPDtmMethodPage& page, const std::wstring& key,
                         std::initializer_list<platform::text::FormatArg> args) {
  // A value the device reports as no number is "NaN", as every other message spells it.
  return platform::text::CheckedFormat(page.GetLocalizedString(key), args, {.notANumber = L"NaN"});
}

// The caller's `value` is assigned on kTaken alone; with the other two outcomes it keeps what it
// held before, so check the outcome before using it.
Choice ReadChoice(CVarnPDtmMethodPage& page, LONG& value) {
  com::Variant choice = com::Variant::Int(0);
  if (page.GetDtmControlValue(page._ProcessItem, choice) == 0) return Choice::kNoControl;
  if (FAILED(choice.ChangeType(VT_I4))) return Choice::kNotConvertible;
  value = choice.raw().lVal;
  return Choice::kTaken;
}

// The member pointer picks the same field out of either sensor's table, so one routine serves the
// active item, the trigger or another field. With `both` set, `sensor` is ignored.
bool WriteSensorItem(CVarnPDtmMethodPage& page, const char* where, const wchar_t* SensorItems::*member, bool both,
                     LONG sensor, LONG value, LONG* taken, LONG* refused) {
  if (taken != nullptr) *taken = 0;
  if (refused != nullptr) *refused = 0;
  DtmLib::ItemValueCollection values;
  if (both) {
    values.Add(DtmLib::ItemValue(kSensor1.*member, com::Variant::Int(value).raw()));
    values.Add(DtmLib::ItemValue(kSensor2.*member, com::Variant::Int(value).raw()));
  } else {
    values.Add(DtmLib::ItemValue(SensorItemsOf(sensor).*member, com::Variant::Int(value).raw()));
  }
  DtmLib::ItemResultCollection results;
  const DtmLib::StatusCode answer = page.WriteItems(values, results);
  // Starts from the status of the request as a whole; the loop can turn it to false but not back
  // to true, so one failed item fails the write.
  bool written = DtmLib::IsWrittenStatus(answer);
  // Every item must have been written, sensor 2's as much as sensor 1's.
  bool anyTaken = false;
  for (const DtmLib::ItemValue& item : values) {
    const DtmLib::ItemResult* result = results.Find(item.GetName());
    // An item without a result counts as failed, so a short answer cannot pass for a complete
    // write.
    const DtmLib::StatusCode status = result != nullptr ? result->GetStatus() : DtmLib::Status::kGeneralFailure;
    if (!DtmLib::IsWrittenStatus(status)) {
      DTM_LOG_ERROR(where << " WriteItem Failed for " << DtmLib::WStringToString(item.GetName())
                          << " statusCode " << status);
      written = false;
      // The bits add up over the loop. If sensor 1's item is written and sensor 2's ends in a
      // failed access, `taken` becomes 1, `refused` becomes 2 and the function answers false.
      if (refused != nullptr && DtmLib::IsFailedAccess(status))
        *refused |= item.GetName() == kSensor1.*member ? 1 : 2;
    } else if (DtmLib::IsWrittenStatus(answer)) {
      // A good item status counts as taken only when the request itself was answered as written
      // too.
      anyTaken = true;
      if (taken != nullptr) *taken |= item.GetName() == kSensor1.*member ? 1 : 2;
    }
  }
  // From the first setting the device took on, a way out says the device keeps what was written.
  if (DtmLib::DtmMethodWizard* wizard = page.Wizard(); anyTaken && wizard != nullptr) {
    // Registered ahead of the failure exit below, so that a write taken by one sensor and not the
    // other already has this abort page. The check keeps repeated writes from adding it twice.
    if (!wizard->HasAbortMethod(kReturnToNormalCalPage)) wizard->AddAbortMethod(kReturnToNormalCalPage, true);
  }
  if (written) return true;
  page.ShowAbortMessageReturnToAuto(kAbortOnBuiltinErrorKey);
  return false;
}

namespace {

// One note per sensor in `sensors`, under the topic `topic` followed by the sensor number.
template <typename Text>
void NotePerSensor(CVarnPDtmMethodPage& page, LONG sensors, const wchar_t* topic, Text text) {
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  if (wizard == nullptr) return;
  for (LONG sensor : {1, 2}) {
    // Bit 1 selects sensor 1 and bit 2 sensor 2: a mask of 3 leaves two notes, such as topics
    // tc_active_1 and tc_active_2, and a mask of 0 leaves none.
    if ((sensors & (sensor == 1 ? 1 : 2)) != 0)
      wizard->NoteEndingText(text(sensor), std::wstring(topic) + std::to_wstring(sensor));
  }
}

}  // namespace

void NoteActiveKept(CVarnPDtmMethodPage& page, LONG sensors, LONG active) {
  const wchar_t* key = active == kDiagnosticActive ? L"TC_Diagnostic_Stays_On_label" : L"TC_Diagnostic_Stays_Off_label";
  NotePerSensor(page, sensors, L"tc_active_",
                [&](LONG sensor) { return ComposeText(page, key, {std::int64_t{sensor}}); });
}

void NoteTriggerKept(CVarnPDtmMethodPage& page, LONG sensors, LONG trigger) {
  std::wstring label = page.GetEnumLabel(L"TcTrigger", std::to_wstring(trigger));
  // A trigger code without a list label is shown as its number, so the note still names a setting.
  if (label.empty()) label = std::to_wstring(trigger);
  NotePerSensor(page, sensors, L"tc_trigger_", [&](LONG sensor) {
    return ComposeText(page, L"TC_Diagnostic_Trigger_Stays_label", {std::int64_t{sensor}, label});
  });
}

void NoteRefused(CVarnPDtmMethodPage& page, LONG sensors, bool trigger) {
  const wchar_t* key = trigger ? L"TC_Diagnostic_Trigger_Refused_label" : L"TC_Diagnostic_Active_Refused_label";
  // The topics are those of the kept notes, so for a given sensor and setting the latest outcome
  // stands in place of the earlier one.
  NotePerSensor(page, sensors, trigger ? L"tc_trigger_" : L"tc_active_",
                [&](LONG sensor) { return ComposeText(page, key, {std::int64_t{sensor}}); });
}

void NoteNotKept(CVarnPDtmMethodPage& page, LONG sensors, bool trigger) {
  const wchar_t* key = trigger ? L"TC_Diagnostic_Trigger_Not_Kept_label" : L"TC_Diagnostic_Active_Not_Kept_label";
  NotePerSensor(page, sensors, trigger ? L"tc_trigger_" : L"tc_active_",
                [&](LONG sensor) { return ComposeText(page, key, {std::int64_t{sensor}}); });
}

void NoteResetStep(CVarnPDtmMethodPage& page, LONG sensor, LONG active) {
  const wchar_t* key = active == kDiagnosticActive ? L"Reset_Baseline_Done_label" : L"Reset_Baseline_Off_label";
  // NotePerSensor expects a mask, not a sensor number. The off and on steps share one topic, so
  // the note of the second write replaces that of the first.
  NotePerSensor(page, sensor == 1 ? 1 : 2, L"tc_active_",
                [&](LONG number) { return ComposeText(page, key, {std::int64_t{number}}); });
}

bool ReadAllOrAbort(CVarnPDtmMethodPage& page, DtmLib::ItemCollection& items,
                    DtmLib::ItemValueResultCollection& results) {
  const DtmLib::StatusCode answer = page.ReadItems(items, results);
  DtmLib::StatusCode status = answer;
  // Three things must hold: the request is not negative, CheckReadResults answers 1, and each
  // requested item has a result. Callers rely on this when they look values up without testing for
  // a missing one.
  if (answer >= 0 && page.CheckReadResults(results, &status) == 1) {
    // An item the answer lacks failed too.
    bool complete = true;
    for (const DtmLib::Item& item : items) complete = complete && results.Find(item.GetName()) != nullptr;
    if (complete) return true;
    status = DtmLib::Status::kGeneralFailure;
  }
  // The checks can fail while the status itself is no failure code; it is replaced so that the
  // abort page gets a failure to describe.
  if (!DtmLib::IsFailedStatus(status)) status = DtmLib::Status::kGeneralFailure;
  page.ShowAbortErrorCode(status);
  return false;
}

namespace {

const DtmLib::ItemValueResult* Found(DtmLib::ItemValueResultCollection& results, const wchar_t* item) {
  return results.Find(item);
}

// A missing item reads as 0, which cannot be told apart from a real 0; call ReadAllOrAbort first
// where the difference matters.
LONG IntResult(DtmLib::ItemValueResultCollection& results, const wchar_t* item) {
  const DtmLib::ItemValueResult* result = Found(results, item);
  return result != nullptr ? IntOf(*result) : 0;
}

double FloatResult(DtmLib::ItemValueResultCollection& results, const wchar_t* item) {
  const DtmLib::ItemValueResult* result = Found(results, item);
  return result != nullptr ? static_cast<double>(FloatOf(*result)) : 0.0;
}

std::uint64_t NowMs() { return platform::Clock::NowMs(); }

}  // namespace

// The primary status is read before the diagnostic's state is looked at, so a failed read ends on
// the abort page even when the diagnostic is off.
void ShowTriggerLevelMessage(CVarnPDtmMethodPage& page, const char* pageClass) {
  const bool both = IntVariable(page, kConfigBoth) == 1;
  const LONG sensor = IntVariable(page, kSensorNumber);
  const LONG active = IntVariable(page, kTcActive);

  bool usable = false;
  if (both) {
    DtmLib::ItemCollection items;
    items.Add(DtmLib::Item(kSensor1.primaryStatus));
    items.Add(DtmLib::Item(kSensor2.primaryStatus));
    DtmLib::ItemValueResultCollection results;
    if (!ReadAllOrAbort(page, items, results)) return;
    // One sensor without a usable value is enough to show neither.
    usable = IntResult(results, kSensor1.primaryStatus) >= kUsableQuality &&
             IntResult(results, kSensor2.primaryStatus) >= kUsableQuality;
  } else {
    std::wstring item = SensorItemsOf(sensor).primaryStatus;
    DtmLib::ItemValueResult result;
    const DtmLib::StatusCode answer = page.ReadItem(item, result);
    // The request can succeed while the item's own status is a failure, so the item's status
    // decides once the request is not negative.
    const DtmLib::StatusCode status = answer < 0 ? answer : result.GetStatus();
    if (status < 0) {
      DTM_LOG_ERROR(pageClass << "::ReadItem Failed statusCode " << status);
      page.ShowAbortErrorCode(status);
      return;
    }
    // The limit is inclusive: a status of 64 leads to the level and baseline being read, 63 does
    // not.
    usable = IntOf(result) >= kUsableQuality;
  }

  if (active != kDiagnosticActive) {
    page.ActivatePage(kDisabledMessagePage);
    return;
  }

  // These zeros are what the message shows when the status is not usable: the text is still
  // composed and the page still follows, without a second read.
  double level1 = 0.0, baseline1 = 0.0, level2 = 0.0, baseline2 = 0.0;
  if (usable) {
    DtmLib::ItemCollection items;
    if (both || sensor == 1) {
      items.Add(DtmLib::Item(kSensor1.triggerLevel));
      items.Add(DtmLib::Item(kSensor1.baseline));
    }
    if (both || sensor != 1) {
      items.Add(DtmLib::Item(kSensor2.triggerLevel));
      items.Add(DtmLib::Item(kSensor2.baseline));
    }
    DtmLib::ItemValueResultCollection results;
    if (!ReadAllOrAbort(page, items, results)) return;
    level1 = FloatResult(results, kSensor1.triggerLevel);
    baseline1 = FloatResult(results, kSensor1.baseline);
    // With one sensor chosen, the other's items were not requested and come back as 0.0; the
    // single-sensor text below does not use them.
    level2 = FloatResult(results, kSensor2.triggerLevel);
    baseline2 = FloatResult(results, kSensor2.baseline);
  }

  std::wstring text;
  if (both) {
    text = ComposeText(page, L"The_Trigger_Level_for_Sensor_both", {level1, baseline1, level2, baseline2});
  } else {
    const bool first = sensor == 1;
    // The argument order must match the conversions of the language text: sensor, level, sensor,
    // baseline. For sensor 2 that is 2, level2, 2, baseline2.
    text = ComposeText(page, L"The_Trigger_Level_for_Sensor",
                       {std::int64_t{sensor}, first ? level1 : level2, std::int64_t{sensor},
                        first ? baseline1 : baseline2});
  }
  SetPageText(page, kBaseLineValuePage, text);
  page.ActivatePage(kBaseLineValuePage);
}

// ---- BaselineWait ----

void BaselineWait::Start(CVarnPDtmMethodPage& page) {
  // Set once per wait and left alone by later rounds, so the limit covers the whole wait and not
  // the time since the last tick.
  startedMs_ = NowMs();
  Round(page);
}

bool BaselineWait::OnPollTimer(CVarnPDtmMethodPage& page, UINT_PTR timerId) {
  // Other timers are left to the page, and a tick that arrives after Stop is ignored because
  // waiting_ is false by then.
  if (timerId != kBaselinePollTimerId || !waiting_) return false;
  // The timer is stopped before the round and started again by it if needed, so the next interval
  // begins after the device reads, however long they took.
  page.StopPageTimer(kBaselinePollTimerId);
  Round(page);
  return true;
}

void BaselineWait::Stop(CVarnPDtmMethodPage& page) {
  if (waiting_) page.StopPageTimer(kBaselinePollTimerId);
  waiting_ = false;
}

void BaselineWait::Round(CVarnPDtmMethodPage& page) {
  // Cleared first so that each way out of the round, a failed read included, leaves the wait
  // ended; the branch that asks for another tick sets it again.
  waiting_ = false;
  const bool both = IntVariable(page, kConfigBoth) == 1;
  const SensorItems& one = SensorItemsOf(IntVariable(page, kSensorNumber));
  DtmLib::ItemCollection items;
  if (both) {
    items.Add(DtmLib::Item(kSensor1.status));
    items.Add(DtmLib::Item(kSensor2.status));
    items.Add(DtmLib::Item(kSensor1.resistance));
    items.Add(DtmLib::Item(kSensor2.resistance));
  } else {
    items.Add(DtmLib::Item(one.status));
    items.Add(DtmLib::Item(one.resistance));
  }
  DtmLib::ItemValueResultCollection results;
  if (!ReadAllOrAbort(page, items, results)) return;

  const std::wstring text =
      both ? ComposeText(page, L"Calculating_Baseline_Value_Both",
                         {FloatResult(results, kSensor1.resistance), FloatResult(results, kSensor2.resistance)})
           : ComposeText(page, L"Calculating_Baseline_Value", {FloatResult(results, one.resistance)});

  bool calculating = false;
  // With both sensors chosen, one that still calculates keeps the wait going. A status of 0x28
  // masked with 0x08 gives 0x08 and waits; 0x20 gives 0 and does not.
  for (const DtmLib::Item& item : items) {
    const std::wstring& name = item.GetName();
    if (name == kSensor1.status || name == kSensor2.status)
      calculating = calculating || (IntResult(results, name.c_str()) & kCalculatingBit) != 0;
  }
  if (calculating) {
    // Tested only while the bit is set, so a calculation found finished after 600,000 ms still
    // counts as a result and not as a timeout.
    if (NowMs() - startedMs_ >= kBaselinePollLimitMs) {
      DTM_LOG_ERROR("ConfigureThermocoupleTriggerLevel: the baseline calculation did not end within "
                    << kBaselinePollLimitMs / 1000 << " s");
      page.ShowAbortMessage(kTimeoutKey);
      return;
    }
    // Must be set before the tick arrives, as OnPollTimer discards ticks while it is false.
    waiting_ = true;
    DisableNextAndCancel(page);
    // The page says what it waits for, with the live loop resistance.
    const std::wstring waiting =
        both ? ComposeText(page, L"TC_Diagnostic_Waiting_Both_label",
                           {FloatResult(results, kSensor1.resistance), FloatResult(results, kSensor2.resistance)})
             : ComposeText(page, L"TC_Diagnostic_Waiting_label",
                           {std::int64_t{IntVariable(page, kSensorNumber) == 1 ? 1 : 2},
                            FloatResult(results, one.resistance)});
    NameControl(page, kChoiceLabel, waiting);
    page.StartPageTimer(kBaselinePollTimerId, kBaselinePollMs);
    return;
  }
  SetPageText(page, kMethodMessagePage, text);
  // The result shows after a pause in which the window does not answer.
  Sleep(kResultPauseMs);
  page.ActivatePage(kMethodMessagePage);
}

// ---- BaselinePoll ----

void BaselinePoll::Round(CVarnPDtmMethodPage& page) {
  // The clock starts with the first round after Begin, so the page's delay before that tick does
  // not use up the limit.
  if (!started_) {
    started_ = true;
    startedMs_ = NowMs();
  }
  DtmLib::ItemValueResult status;
  // An answer of 0 ends the round here, before a text is shown or another tick is requested.
  if (page.ReadUnsignedParameterMember(sensor_.status, status) == 0) return;
  DtmLib::ItemValueResult resistance;
  if (page.ReadUnsignedParameterMember(sensor_.resistance, resistance) == 0) return;
  page._Message = ComposeText(page, kCalculatingKey, {static_cast<double>(FloatOf(resistance))});
  // The label is refreshed before the calculating bit is tested, so the round that finds the
  // calculation finished also shows its latest resistance.
  NameControl(page, kMessageLabel, page._Message);

  if ((IntOf(status) & kCalculatingBit) != 0) {
    if (NowMs() - startedMs_ >= kBaselinePollLimitMs) {
      DTM_LOG_ERROR("CalculatingBaselineValue: the baseline calculation did not end within "
                    << kBaselinePollLimitMs / 1000 << " s");
      page.ShowAbortMessage(kTimeoutKey);
      return;
    }
    page.StartPageTimer(kBaselinePollTimerId, kBaselinePollMs);
    return;
  }
  // Read only once the calculating bit is clear, so the baseline passed on is not one taken in the
  // middle of the calculation.
  DtmLib::ItemValueResult baseline;
  if (page.ReadUnsignedParameterMember(sensor_.baseline, baseline) == 0) return;
  SetPageText(page, kBaselineResultPage, ComposeText(page, kCalculatedKey, {static_cast<double>(FloatOf(baseline))}));
  page.ActivatePage(kBaselineResultPage);
}

void ShowMessageInLabel(CVarnPDtmMethodPage& page) {
  page.RunGuarded("ShowMessageInLabel", [&] { ShowPageMessage(page, kMessageLabel); });
}

void DisableNextAndCancel(CVarnPDtmMethodPage& page) {
  if (page.m_hWnd == nullptr) return;
  // The buttons are looked up by id, and one the dialog lacks is skipped. This changes the windows
  // alone; enabling them again is left to other code.
  for (int id : {DtmLib::DtmMethodPage::kOkButtonId, DtmLib::DtmMethodPage::kCancelButtonId})
    if (HWND button = ::GetDlgItem(page.m_hWnd, id)) ::EnableWindow(button, FALSE);
}

}  // namespace dtmvarn::thermocouple
