// What the last page of a method says against what the device holds: the
// sensor trim (10100), the factory calibration restore (3160), the
// thermocouple diagnostic (4000), the baseline resets (3150, 3170), hot
// backup (10000) and the sensor drift alert (10400), each run by `dtmframe
// method` against the simulated transmitter and followed to its Finish page.
// For every way out that keeps something or fails - a Cancel after a change
// the user confirmed, a write the device refused, a calculation that never
// ends - the device is read back in a new frame: each change that stays is
// named by the last page with the value read back, everything else reads as
// found, and a method that did not complete never says it did.
// And the pages on the way that tell the user what the device does: the trim
// choice after a finished trim, the wait for a baseline, a refused threshold.
#include <string>
#include <utility>
#include <vector>

#include "tests/device/methods/MethodScenario.h"

namespace end_texts_scenario_test {
namespace {

using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::Waits;
using method_scenario::operator+;
using Steps = std::vector<std::string>;

constexpr int kSensorTrim = 10100;
constexpr int kFactoryRestore = 3160;
constexpr int kThermocoupleDiagnostic = 4000;
constexpr int kResetBaselineSensor1 = 3150;
constexpr int kResetBaselineSensor2 = 3170;
constexpr int kHotBackup = 10000;
constexpr int kDriftAlert = 10400;

// A change that stays: the line read back for `item` holds `read`, and the
// last page holds `phrase` with "%s" (when it has one) replaced by the value
// read back.
struct Said {
  std::string item;
  std::string read;
  std::wstring phrase;
};

struct Row {
  Scenario scenario;                 // its steps end with "--end", "end"
  std::vector<std::string> asFound;  // read back as they were before the run
  std::vector<Said> said;            // what stays, named by the last page
  std::vector<std::wstring> alsoSaid = {};   // further texts of the last page
  std::vector<std::wstring> neverSaid = {};  // texts the last page must not hold
  // (look name, a text the message of that look holds) for pages on the way.
  std::vector<std::pair<std::string, std::wstring>> looks = {};
  // Texts no look of the run shows (a page on the way that says what did not happen).
  std::vector<std::wstring> neverOnTheWay = {};
};

// Whichever way a row ends, it is not complete.
using method_scenario::kComplete;

// The value in a line `dtmframe read` prints ("  item (Label) = VALUE  (status ...").
std::wstring ValueOf(const std::string& line) {
  const std::size_t from = line.find(" = ");
  if (from == std::string::npos) return L"(no value)";
  const std::size_t to = line.find("  (status", from);
  return platform::Widen(line.substr(from + 3, to == std::string::npos ? std::string::npos : to - from - 3));
}

std::wstring Filled(std::wstring phrase, const std::wstring& value) {
  const std::size_t at = phrase.find(L"%s");
  if (at != std::wstring::npos) phrase.replace(at, 2, value);
  return phrase;
}

// "--prompt NAME": notes, as --look does, the text of the active page's
// prompt label (3073 on the trim choice, 4173 on the choice pages), which
// --look does not read.
std::vector<method_scenario::Look>& Prompts() {
  static std::vector<method_scenario::Look> prompts;
  return prompts;
}

bool PromptStep(const frame::UserStep& step, frame::UserStepContext& context, std::string*) {
  context.settle();
  method_scenario::Look look{step.value, "(none)", L"(no prompt)"};
  CPropertySheet* sheet = method_scenario::detail::SheetUnder(context.window);
  CPropertyPage* page = sheet != nullptr ? sheet->GetActivePage() : nullptr;
  if (page != nullptr && page->m_hWnd != nullptr) {
    look.page = page->GetRuntimeClass()->m_lpszClassName;
    for (int id : {3073, 4173}) {
      HWND label = ::GetDlgItem(page->m_hWnd, id);
      IUnknown* unknown = label != nullptr ? platform::ui::HostedControlUnknown(label) : nullptr;
      com::ComPtr<IDtmControl> control;
      if (unknown != nullptr && SUCCEEDED(unknown->QueryInterface(uuidof<IDtmControl>(), control.OutVoid()))) {
        com::Bstr name;
        control->get_Name(name.Out());
        look.message = name.str();
        break;
      }
    }
    HWND next = ::GetDlgItem(page->m_hWnd, 1);
    HWND cancel = ::GetDlgItem(page->m_hWnd, 2);
    look.nextEnabled = next != nullptr && ::IsWindowEnabled(next);
    look.cancelEnabled = cancel != nullptr && ::IsWindowEnabled(cancel);
  }
  Prompts().push_back(look);
  return true;
}

class EndTextsTest : public method_scenario::ExitTableTest {
 protected:
  void SetUp() override {
    ExitTableTest::SetUp();
    frame::AddUserStepOption({"--prompt", "NAME", "note the active page's prompt label (tests)", PromptStep, {}});
    Prompts().clear();
  }

  // A new transmitter set up as the row says, its items read as found; the
  // run to the Finish page; the items read back in a new frame and held
  // against the last page.
  void Check(const Row& row) {
    SCOPED_TRACE(row.scenario.name);
    std::vector<std::string> items = row.asFound;
    for (const Said& s : row.said) items.push_back(s.item);
    const std::vector<std::string> found = ReadLines(items, Steps{"--sim-reset"} + row.scenario.device);
    const Outcome run = Run(row.scenario);
    ASSERT_EQ(run.code, 0) << run.Transcript();
    ASSERT_FALSE(run.looks.empty()) << run.Transcript();
    ASSERT_EQ(run.looks.back().name, "end") << run.Transcript();
    const std::wstring& last = run.looks.back().message;
    const std::vector<std::string> back = ReadLines(items);
    for (std::size_t i = 0; i < row.asFound.size(); ++i) EXPECT_EQ(back[i], found[i]) << run.Transcript();
    for (std::size_t i = 0; i < row.said.size(); ++i) {
      const Said& s = row.said[i];
      const std::string& line = back[row.asFound.size() + i];
      EXPECT_NE(line.find(s.read), std::string::npos) << line << "\n" << run.Transcript();
      const std::wstring phrase = Filled(s.phrase, ValueOf(line));
      EXPECT_NE(last.find(phrase), std::wstring::npos)
          << "the last page does not say \"" << platform::Narrow(phrase) << "\"\n"
          << run.Transcript();
    }
    for (const std::wstring& text : row.alsoSaid)
      EXPECT_NE(last.find(text), std::wstring::npos) << platform::Narrow(text) << "\n" << run.Transcript();
    std::vector<std::wstring> never = row.neverSaid;
    never.push_back(kComplete);
    for (const std::wstring& text : never)
      EXPECT_EQ(last.find(text), std::wstring::npos) << platform::Narrow(text) << "\n" << run.Transcript();
    for (const auto& [name, text] : row.looks) {
      bool seen = false;
      for (const method_scenario::Look& look : run.looks) {
        if (look.name != name) continue;
        seen = true;
        EXPECT_NE(look.message.find(text), std::wstring::npos)
            << name << " shows \"" << platform::Narrow(look.message) << "\"\n"
            << run.Transcript();
      }
      EXPECT_TRUE(seen) << "no look named " << name << "\n" << run.Transcript();
    }
    for (const std::wstring& text : row.neverOnTheWay) {
      for (const method_scenario::Look& look : run.looks)
        EXPECT_EQ(look.message.find(text), std::wstring::npos)
            << look.name << " says \"" << platform::Narrow(text) << "\"\n" << run.Transcript();
    }
  }

  void CheckAll(const std::vector<Row>& rows) {
    for (const Row& row : rows) Check(row);
  }
};

Steps End() { return {"--end", "end"}; }
Steps CancelToEnd() { return Steps{"--press", "Cancel"} + End(); }

// ---- sensor trim ----

// Block in Auto; trim units degF on sensor 1 (the range is in degC); a calibration record as found.
const Steps kTrimDevice = {"--sim", "tb1_cal_unit_1=1002", "--sim", "tb1_sensor_cal_who_vis_1=FOUND"};

// Out of service, sensor 1, trim units degC, the active calibrator off: on the trim choice.
Steps ToTrimChoice() {
  return Steps{"--press", "Next"} + Waits(800, 200) +
         Steps{"--press", "Sensor 1", "--press", "Next", "--set", "tb1_cal_unit_1=1001", "--press", "Next",
               "--press", "Active Calibrator Off", "--press", "Next"};
}
// The trim `choice` started: from its start page through the connect prompt and the stable temperature to the entry.
Steps StartTrim(const std::string& choice) {
  return {"--press", choice, "--press", "Next", "--wait", "2100", "--press", "Next", "--press", "Next"};
}
// The reference written and the device's trim waited for (a sensor type without a result page).
Steps TrimPoint(const std::string& reference) {
  return Steps{"--set", "tb1_cal_point_lo_1_local=" + reference, "--press", "Next"} + Waits(23000, 2000) +
         Steps{"--wait", "1100"};
}
// The upper point of a "both" trim: its start page, connect prompt and stable temperature.
Steps ToUpperEntry() { return {"--wait", "2100", "--press", "Next", "--press", "Next"}; }

const std::vector<std::string> kTrimBlock = {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_calibrator_mode"};
const std::vector<std::string> kRecord = {"tb1_sensor_cal_date_1", "tb1_sensor_cal_who_vis_1",
                                          "tb1_sensor_cal_loc_vis_1"};

const Said kNewLowerTrim{"tb1_sensor_cal_method_1", "User trim", L"Sensor 1 keeps its new lower trim (user trim)"};
const Said kTrimUnits{"tb1_cal_unit_1", "degC", L"and the trim units %s."};
using method_scenario::kReturnedToAuto;

TEST_F(EndTextsTest, SensorTrimLastPageNamesTheFinishedTrimItsUnitsAndTheRecordThatStay) {
  CheckAll({
      // The undo page and the last page say the finished trim stays, not the calibration found.
      {{"cancel on the trim choice after a finished lower trim", kSensorTrim, kTrimDevice,
        ToTrimChoice() + StartTrim("Lower Trim") + TrimPoint("20") + Steps{"--press", "Cancel", "--look", "undo"} +
            End()},
       kTrimBlock,
       {kNewLowerTrim, kTrimUnits},
       {kReturnedToAuto},
       {L"had before this trim"},
       {{"undo", L"The finished trim stays: sensor 1 keeps its new lower trim and the trim units degC."}}},
      // "Lower and Upper Trim" left before its upper point: the lower trim stays.
      {{"cancel before the upper point of a both trim", kSensorTrim, kTrimDevice,
        ToTrimChoice() + StartTrim("Lower and Upper Trim") + TrimPoint("20") +
            Steps{"--wait", "2100", "--look", "upper connect", "--press", "Cancel", "--look", "undo"} + End()},
       kTrimBlock,
       {kNewLowerTrim, kTrimUnits},
       {kReturnedToAuto},
       {L"had before this trim"},
       {{"undo", L"The upper trim was not done. The lower trim finished before it stays"}}},
      // The upper point taken, then a Cancel: the factory trim replaces both; the units stay those of the lower trim.
      {{"cancel while the device trims the upper point after the lower one", kSensorTrim, kTrimDevice,
        ToTrimChoice() + StartTrim("Lower and Upper Trim") + TrimPoint("20") + ToUpperEntry() +
            Steps{"--set", "tb1_cal_point_lo_1_local=80", "--press", "Next"} + CancelToEnd()},
       kTrimBlock,
       {{"tb1_sensor_cal_method_1", "Factory trim", L"returned to its factory calibration"},
        {"tb1_cal_unit_1", "degC", L"its trim units stay %s."}},
       {kReturnedToAuto},
       {L"trim units were put back", L"keeps its new"}},
      // The device refuses the trim's calibration method: the undo puts back the trim units and does not
      // warn about the method, which the device still holds as found.
      {{"calibration method refused at the trim's start", kSensorTrim,
        kTrimDevice + Steps{"--sim-refuse", "tb1_sensor_cal_method_1"},
        ToTrimChoice() + Steps{"--press", "Lower Trim", "--press", "Next", "--wait", "2100"} + End()},
       kTrimBlock + std::vector<std::string>{"tb1_cal_unit_1", "tb1_sensor_cal_method_1"},
       {},
       {method_scenario::kStopped, kReturnedToAuto},
       {L"did not take back"}},
      // Exit without a trim: the round puts the trim units found back by the one rule; units outside the
      // device's list it does not take back, and the last page names them (the method goes on to its end).
      {{"exit without a trim, the trim units found outside the device's list", kSensorTrim,
        {"--sim", "tb1_cal_unit_1=1010"},
        ToTrimChoice() + Steps{"--press", "Exit", "--press", "Next", "--press", "2210", "--press", "Next"} + End()},
       kTrimBlock + std::vector<std::string>{"tb1_sensor_cal_method_1"},
       {{"tb1_cal_unit_1", "degC", L"The device did not take back the trim units that sensor 1 had before this trim"}},
       {method_scenario::kNotTakenBackEnd, kReturnedToAuto}},
      // The record pages after a finished trim: the trim and its units stay, so does the record as far as written.
      {{"cancel on the calibration date after a finished trim", kSensorTrim, kTrimDevice,
        ToTrimChoice() + StartTrim("Lower Trim") + TrimPoint("20") +
            Steps{"--press", "Exit", "--press", "Next", "--look", "date"} + CancelToEnd()},
       kTrimBlock + kRecord,
       {kNewLowerTrim, kTrimUnits},
       {L"The calibration record of sensor 1 keeps its old date, person and location.", kReturnedToAuto}},
      {{"cancel on the calibration person after the date", kSensorTrim, kTrimDevice,
        ToTrimChoice() + StartTrim("Lower Trim") + TrimPoint("20") +
            Steps{"--press", "Exit", "--press", "Next", "--set", "tb1_sensor_cal_date_1=12/31/09 23:59:59", "--press",
                  "Next", "--look", "person"} +
            CancelToEnd()},
       kTrimBlock + std::vector<std::string>{"tb1_sensor_cal_who_vis_1", "tb1_sensor_cal_loc_vis_1"},
       {kNewLowerTrim, kTrimUnits,
        {"tb1_sensor_cal_date_1", "2009",
         L"The calibration record of sensor 1 has the new date; its person and location stay as they were."}},
       {kReturnedToAuto}},
  });
}

// After a finished trim the trim choice says the trim is saved and proposes
// Exit: a habitual Next goes on to the calibration record instead of trimming again.
TEST_F(EndTextsTest, AfterAFinishedTrimTheTrimChoiceSaysItIsSavedAndProposesExit) {
  const Outcome run = Run({"next after a trim", kSensorTrim, Steps{"--sim-reset"} + kTrimDevice,
                           ToTrimChoice() + Steps{"--prompt", "choice"} + StartTrim("Lower Trim") + TrimPoint("20") +
                               Steps{"--prompt", "saved", "--press", "Next", "--look", "next"}});
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(Prompts().size(), 2u) << run.Transcript();
  EXPECT_EQ(Prompts()[0].message, L"SelecWhichCalibrationPerform_label");
  EXPECT_EQ(Prompts()[1].page, "SelecWhichCalibrationPerform");
  EXPECT_NE(Prompts()[1].message.find(L"The lower trim of sensor 1 is saved in the device (trim units degC)"),
            std::wstring::npos)
      << platform::Narrow(Prompts()[1].message);
  ASSERT_FALSE(run.looks.empty()) << run.Transcript();
  EXPECT_EQ(run.looks.back().page, "EnterCalibratationDate") << run.Transcript();
  EXPECT_EQ(run.Writes(L"tb1_cal_point_lo_1").size(), 1u) << run.Transcript();
}

// The next round (another sensor) shows the trim choice's own prompt: no trim of it is saved yet.
TEST_F(EndTextsTest, TheNextRoundsTrimChoiceIsTheUsualOne) {
  const Steps record = {"--press", "Exit", "--press", "Next", "--set", "tb1_sensor_cal_date_1=12/31/09 23:59:59",
                        "--press", "Next", "--set", "tb1_sensor_cal_who_vis_1=J. SMITH", "--press", "Next", "--set",
                        "tb1_sensor_cal_loc_vis_1=LAB 2", "--press", "Next"};
  const Steps sensor2 = {"--press", "Sensor 2", "--press", "Next", "--press", "Next", "--press",
                         "Active Calibrator Off", "--press", "Next", "--prompt", "round 2"};
  const Outcome run = Run({"round 2", kSensorTrim, Steps{"--sim-reset"} + kTrimDevice,
                           ToTrimChoice() + StartTrim("Lower Trim") + TrimPoint("20") + record + sensor2});
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(Prompts().size(), 1u) << run.Transcript();
  EXPECT_EQ(Prompts()[0].page, "SelecWhichCalibrationPerform");
  EXPECT_EQ(Prompts()[0].message, L"SelecWhichCalibrationPerform_label");
}

// ---- factory calibration restore ----

// Sensor 1 with a user trim and a person recorded.
const Steps kRestoreDevice = {"--sim", "tb1_sensor_cal_method_1=104", "--sim", "tb1_sensor_cal_who_vis_1=FOUND"};
// Out of service, sensor 1, the restore's six writes (each read before and read back): on the person page.
const Steps kToRestorePerson = {"--press", "Next", "--press", "Next", "--wait", "2000", "--press", "Next"};

TEST_F(EndTextsTest, FactoryRestoreLastPageNamesTheRestoredCalibrationAndThePersonThatStay) {
  CheckAll({
      {{"cancel on the person", kFactoryRestore, kRestoreDevice, kToRestorePerson + CancelToEnd()},
       {"tb1_sensor_cal_who_vis_1", "tb1_mode_blk_target"},
       {{"tb1_sensor_cal_method_1", "Factory trim", L"Sensor 1 was returned to its factory calibration"}},
       {method_scenario::kCancelled},
       {L"person entered"}},
      {{"cancel on the location after the person", kFactoryRestore, kRestoreDevice,
        kToRestorePerson + Steps{"--set", "tb1_sensor_cal_who_vis_1=J. SMITH", "--press", "Next"} + CancelToEnd()},
       {"tb1_sensor_cal_loc_vis_1", "tb1_mode_blk_target"},
       {{"tb1_sensor_cal_method_1", "Factory trim", L"Sensor 1 was returned to its factory calibration"},
        {"tb1_sensor_cal_who_vis_1", "J. SMITH", L"The name of the person entered for the restore stays recorded."}},
       {method_scenario::kCancelled}},
      // The device refuses the restore: nothing is said to stay.
      {{"restore refused", kFactoryRestore, {"--sim-refuse", "tb1_sensor_cal_method_1"},
        Steps{"--press", "Next", "--press", "Next", "--wait", "1500"} + End()},
       {"tb1_sensor_cal_method_1", "tb1_mode_blk_target"},
       {},
       {L"The method stopped before it was complete."},
       {L"factory calibration"}},
  });
}

// ---- thermocouple diagnostic and baseline resets ----

// A licensed device with a type K thermocouple as sensor 1, its diagnostic
// off with the trigger off; the block Out of Service (no baseline wait).
const Steps kThermocouple = {"--sim", "tb1_sensor_type_1=108",
                             "--sim", "tb1_tc_resistance_snsr1_tc_status=32",
                             "--sim", "tb1_tc_resistance_snsr1_active=1",
                             "--sim", "tb1_tc_resistance_snsr1_trigger=0",
                             "--sim", "tb1_tc_resistance_snsr1_tc_resistance=11.5",
                             "--sim", "tb1_primary_value_1_status=128"};
const Steps kOutOfService = {"--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128"};
// Sensor 1 switched on: on its trigger page.
const Steps kSensor1On = {"--press", "Next", "--press", "Sensor 1", "--press", "Next",
                          "--set", "tb1_tc_resistance_snsr1_active=2", "--press", "Next", "--look", "trigger"};
const Steps kTriggerOnLevel = {"--set", "tb1_tc_resistance_snsr1_trigger=2", "--press", "Next"};

const Said kDiagnosticOn{"tb1_tc_resistance_snsr1_active", "On", L"The thermocouple diagnostic of sensor 1 stays on, with the baseline the device calculates as it is switched on."};

TEST_F(EndTextsTest, ThermocoupleDiagnosticLastPageNamesTheSettingsThatStay) {
  CheckAll({
      {{"cancel on the trigger after On", kThermocoupleDiagnostic, kThermocouple + kOutOfService,
        kSensor1On + CancelToEnd()},
       {"tb1_tc_resistance_snsr1_trigger"},
       {kDiagnosticOn},
       {method_scenario::kCancelled}},
      {{"cancel on the trigger level after On and the trigger", kThermocoupleDiagnostic, kThermocouple + kOutOfService,
        kSensor1On + kTriggerOnLevel + CancelToEnd()},
       {"tb1_mode_blk_target"},
       {kDiagnosticOn, {"tb1_tc_resistance_snsr1_trigger", "Trigger on level", L"The trigger of sensor 1 stays \"%s\"."}},
       {method_scenario::kCancelled}},
      // Cancelled on the sensor choice before any write: nothing was written, and no page says it was.
      {{"cancel on the sensor choice", kThermocoupleDiagnostic, kThermocouple + kOutOfService,
        Steps{"--press", "Next", "--look", "choice", "--press", "Cancel", "--look", "cancel"} + End()},
       {"tb1_tc_resistance_snsr1_active", "tb1_tc_resistance_snsr1_trigger", "tb1_mode_blk_target"},
       {},
       {method_scenario::kCancelled},
       {},
       {},
       {L"written so far"}},
      // A trigger the device refuses: it keeps the one it had, the diagnostic stays on.
      {{"trigger refused", kThermocoupleDiagnostic,
        kThermocouple + kOutOfService + Steps{"--sim-refuse", "tb1_tc_resistance_snsr1_trigger"},
        kSensor1On + kTriggerOnLevel + End()},
       {"tb1_tc_resistance_snsr1_trigger", "tb1_mode_blk_target"},
       {kDiagnosticOn},
       {L"The method stopped before it was complete.",
        L"The device refused the new trigger of sensor 1: it keeps the trigger it had."}},
      // Both sensors set the same, the device refusing sensor 2's switch: sensor 1's,
      // written with it, is put back - the last page names only sensor 2's as refused.
      {{"both the same, sensor 2 refused", kThermocoupleDiagnostic,
        kThermocouple + kOutOfService +
            Steps{"--sim", "tb1_sensor_type_2=108", "--sim", "tb1_tc_resistance_snsr2_active=1", "--sim-refuse",
                  "tb1_tc_resistance_snsr2_active"},
        Steps{"--press", "Next", "--press", "Configure both the same", "--press", "Next", "--set",
              "tb1_tc_resistance_snsr1_active=2", "--press", "Next"} +
            End()},
       {"tb1_tc_resistance_snsr1_active", "tb1_tc_resistance_snsr2_active", "tb1_mode_blk_target"},
       {},
       {L"The method stopped before it was complete.",
        L"The device refused to switch the thermocouple diagnostic of sensor 2: it keeps the setting it had.",
        L"The thermocouple diagnostic of sensor 1 was part of a change the device did not take whole: it keeps the "
        L"setting it had."},
       {L"diagnostic of sensor 1: it keeps"}},
  });
}

// The trigger page waits, greyed, while the device calculates the baseline:
// it says that it waits and for what, with the live loop resistance.
TEST_F(EndTextsTest, TheTriggerPageSaysItWaitsForTheBaselineWhileTheDeviceCalculates) {
  const Outcome run =
      Run({"waiting", kThermocoupleDiagnostic, Steps{"--sim-reset"} + kThermocouple,
           kSensor1On + kTriggerOnLevel + Steps{"--prompt", "waiting", "--wait", "5000", "--prompt", "still waiting"}});
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(Prompts().size(), 2u) << run.Transcript();
  for (const method_scenario::Look& prompt : Prompts()) {
    SCOPED_TRACE(prompt.name);
    EXPECT_EQ(prompt.page, "ConfigureThermocoupleTriggerLevel");
    EXPECT_FALSE(prompt.nextEnabled);
    EXPECT_EQ(prompt.message,
              L"Waiting for the device to calculate the baseline of sensor 1 (loop resistance 11.50 ohms)...");
  }
}

TEST_F(EndTextsTest, BaselineResetLastPageSaysWhereItLeftTheDiagnostic) {
  const Steps sensor1On = {"--sim", "tb1_sensor_type_1=108", "--sim", "tb1_tc_resistance_snsr1_tc_status=32", "--sim",
                           "tb1_tc_resistance_snsr1_active=2"};
  const Steps sensor2On = {"--sim", "tb1_sensor_type_2=108", "--sim", "tb1_tc_resistance_snsr1_tc_status=32", "--sim",
                           "tb1_tc_resistance_snsr2_active=2"};
  CheckAll({
      // The device refuses to switch the diagnostic off: it stays on, nothing was reset.
      // No page on the way says the device may be calculating a baseline.
      {{"switch refused", kResetBaselineSensor1, sensor1On + Steps{"--sim-refuse", "tb1_tc_resistance_snsr1_active"},
        Steps{"--press", "Next", "--look", "error", "--press", "Next", "--look", "after"} + End()},
       {"tb1_tc_resistance_snsr1_active"},
       {},
       {L"The method stopped before it was complete.",
        L"The device refused to switch the thermocouple diagnostic of sensor 1: it keeps the setting it had."},
       {L"was reset"},
       {},
       {L"calculating"}},
      // A calculation that never ends: the baseline was reset and the diagnostic is on again.
      {{"calculation held", kResetBaselineSensor2, sensor2On + Steps{"--sim-baseline-hold", "2"},
        Steps{"--press", "Next", "--wait", "5100", "--wait", "601000"} + End()},
       {},
       {{"tb1_tc_resistance_snsr2_active", "On",
         L"The baseline of sensor 2 was reset and its thermocouple diagnostic stays on"}},
       {L"The method stopped before it was complete."}},
  });
}

// ---- hot backup ----

// AI block 2 on the hot-backup channel; hot backup off with sensor 1 as default.
const Steps kHotBackupDevice = {"--sim", "ai2_channel_enum_AI=13", "--sim", "tb1_feature_enable=0", "--sim",
                                "tb1_default_sensor=1"};

TEST_F(EndTextsTest, HotBackupLastPageNamesTheConfigurationThatStays) {
  CheckAll({
      // Switched on with sensor 2, the AI block's units written: all of it stays.
      {{"cancel after the units", kHotBackup, kHotBackupDevice,
        Steps{"--press", "Next", "--wait", "1000", "--press", "Next", "--press", "2208", "--press", "Next", "--press",
              "Next", "--wait", "2100", "--press", "Next", "--wait", "5100", "--press", "Next", "--set",
              "ai2_xd_scale_units_index=degF", "--press", "Next"} +
            CancelToEnd()},
       {"tb1_mode_blk_target", "ai2_mode_blk_target"},
       {{"tb1_feature_enable", "Enabled", L"Hot backup stays on"},
        {"tb1_default_sensor", "Sensor 2", L"with sensor 2 as the default sensor."},
        {"ai2_xd_scale_units_index", "degF", L"stay %s."}},
       {method_scenario::kCancelled}},
      // Found on, switched off, then cancelled on the way out: off stays.
      {{"switched off, then cancel", kHotBackup, {"--sim", "tb1_feature_enable=1"},
        Steps{"--press", "Next", "--wait", "1000", "--press", "Next"} + CancelToEnd()},
       {"tb1_default_sensor", "tb1_mode_blk_target"},
       {{"tb1_feature_enable", "Disabled", L"Hot backup stays off."}},
       {method_scenario::kCancelled}},
  });
}

// ---- sensor drift alert ----

// Out of service (the block in Auto), then the alert mode chosen.
Steps ChooseAlert(const std::string& mode) {
  return {"--press", "Next", "--press", "Next", "--wait", "1000", "--set", "tb1_drift_alert=" + mode, "--press", "Next"};
}

// A block that never follows its Out of Service stops the method on a page that says so: whether the person
// leaves that page with Next or with Cancel, the last page says that the method stopped - after a Cancel there,
// why, then the Cancel - and never that the method was cancelled as if nothing had stopped it. A stop after a
// write the device refused names the item and why, on the stop page and on the last page.
TEST_F(EndTextsTest, ACancelOnAStopPageStillSaysTheMethodStoppedAndWhy) {
  const Steps held = {"--sim-mode-hold", "tb1"};
  const Steps toStop = {"--press", "Next", "--press", "Next", "--wait", "120000", "--look", "stop"};
  const std::wstring reason = L"The block did not go to Out of Service mode.";
  const std::wstring refusedMode = L"the device refused the sensor drift alert \"Alert\" (Drift alert).";
  const std::wstring refusedOutOfService =
      L"Out of Service mode could not be written to the target mode of the sensor transducer block "
      L"(tb1_mode_blk_target). The device did not accept the value";
  CheckAll({
      {{"next on the stop page", kDriftAlert, held, toStop + Steps{"--press", "Next"} + End()},
       {"tb1_drift_alert", "tb1_drift_alert_thresh"},
       {},
       {L"The method stopped before it was complete."},
       {L"The method was cancelled", L"way out was then cancelled"},
       {{"stop", reason}}},
      {{"cancel on the stop page", kDriftAlert, held, toStop + CancelToEnd()},
       {"tb1_drift_alert", "tb1_drift_alert_thresh"},
       {},
       {L"The method stopped before it was complete. " + reason, L"You then cancelled its way out. Where each block is left: "},
       {L"The method was cancelled"},
       {{"stop", reason}}},
      // An alert mode the device refuses: the stop page names the mode by its entry and the item.
      {{"mode refused, cancel on the stop page", kDriftAlert, {"--sim-refuse", "tb1_drift_alert"},
        ChooseAlert("2") + Steps{"--look", "stop"} + CancelToEnd()},
       {"tb1_drift_alert", "tb1_drift_alert_thresh"},
       {},
       {L"The method stopped before it was complete. The method was stopped: " + refusedMode,
        L"You then cancelled its way out. Where each block is left: "},
       {L"The method was cancelled"},
       {{"stop", refusedMode}}},
      // Out of Service refused at the sensor configuration's start: the stop page names the target by the name
      // the put-back texts give it, the item and the device's reason.
      {{"sensor configuration, Out of Service refused, cancel on the stop page", 5000,
        {"--sim-refuse", "tb1_mode_blk_target"},
        Steps{"--press", "Next", "--press", "Next", "--look", "stop"} + CancelToEnd()},
       {"tb1_mode_blk_target", "tb1_sensor_type_1"},
       {},
       {L"The method stopped before it was complete. The method was stopped: " + refusedOutOfService,
        L"You then cancelled its way out. Where each block is left: "},
       {L"The method was cancelled"},
       {{"stop", refusedOutOfService}},
       {L"could not be read from or written to the device"}},
  });
}

// The device refuses Auto for the sensor transducer block: whether the return to Auto runs on the way out of a
// Cancel or as the method's own closing step, the last page warns once that the block was not returned, under one
// end (a Cancel stays a Cancel and is not said to have stopped); the block reads back Out of Service and the
// command fails naming the target the device did not take back.
TEST_F(EndTextsTest, ARefusedReturnToAutoIsWarnedOnceUnderOneEnd) {
  const std::wstring warning = L"Warning: the sensor transducer block could not be returned to Auto mode.";
  struct Case {
    const char* name;
    Steps device;
    Steps steps;
    std::wstring opening;  // how the last page begins
    std::wstring never;    // an end the last page must not also say
  };
  const Case cases[] = {
      {"cancelled Out of Service",
       {},
       Steps{"--press", "Next", "--press", "Next", "--wait", "1000", "--press", "Cancel", "--wait", "3000"} + End(),
       method_scenario::kCancelled,
       L"stopped"},
      {"closing step", {"--sim", "tb1_drift_alert=2"}, ChooseAlert("1") + Steps{"--wait", "3000"} + End(),
       L"The method stopped before it was complete.", L"cancelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = Run(Scenario{c.name, kDriftAlert,
                                     Steps{"--sim-reset", "--sim-refuse", "tb1_mode_blk_target=8"} + c.device, c.steps});
    ASSERT_EQ(run.code, 0) << run.Transcript();
    ASSERT_FALSE(run.looks.empty()) << run.Transcript();
    ASSERT_TRUE(run.looks.back().finish) << run.Transcript();
    const std::wstring& last = run.looks.back().message;
    EXPECT_EQ(last.rfind(c.opening, 0), 0u) << run.Transcript();
    const std::size_t first = last.find(warning);
    EXPECT_NE(first, std::wstring::npos) << run.Transcript();
    if (first != std::wstring::npos) {
      EXPECT_EQ(last.find(warning, first + 1), std::wstring::npos) << "warned twice\n" << run.Transcript();
    }
    EXPECT_EQ(last.find(c.never), std::wstring::npos) << run.Transcript();
    EXPECT_NE(run.notComplete.find("did not take back the value found for the target mode of the sensor transducer block"), std::string::npos)
        << run.Transcript();
    const std::vector<std::string> back = ReadLines({"tb1_mode_blk_target"});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_NE(back[0].find("Out of Service"), std::string::npos) << back[0];
  }
}

TEST_F(EndTextsTest, DriftAlertLastPageNamesTheModeThatStaysAndARefusedThresholdIsToldAsItIs) {
  CheckAll({
      // Found on, switched to a mode without settings: it stays.
      {{"switched off, then cancel", kDriftAlert, {"--sim", "tb1_drift_alert=2"},
        ChooseAlert("1") + Steps{"--look", "without settings"} + CancelToEnd()},
       {"tb1_drift_alert_thresh", "tb1_mode_blk_target"},
       {{"tb1_drift_alert", "Disabled", L"The sensor drift alert stays \"%s\"."}},
       {method_scenario::kCancelled}},
      // A threshold within the range that the device refuses is told as refused, not as out of range,
      // naming the item, and the last page names the refusal too.
      {{"threshold in range refused", kDriftAlert, {"--sim-refuse", "tb1_drift_alert_thresh"},
        ChooseAlert("2") + Steps{"--set", "tb1_drift_alert_thresh=5", "--press", "Next", "--look", "refused"} +
            CancelToEnd()},
       {"tb1_drift_alert", "tb1_drift_alert_thresh", "tb1_mode_blk_target"},
       {},
       {method_scenario::kCancelled, L"The device refused the threshold 5.00 (Drift alert thresh)."},
       {L"Press Next to enter another value."},
       {{"refused", L"The device refused the threshold 5.00 (Drift alert thresh). Press Next to enter another value."}}},
      // So is a damping in range that the device refuses.
      {{"damping in range refused", kDriftAlert, {"--sim-refuse", "tb1_drift_alert_damping"},
        ChooseAlert("2") + Steps{"--set", "tb1_drift_alert_thresh=5", "--press", "Next", "--set",
                                 "tb1_drift_alert_damping=2", "--press", "Next", "--look", "refused"} +
            CancelToEnd()},
       {"tb1_drift_alert", "tb1_drift_alert_thresh", "tb1_drift_alert_damping", "tb1_mode_blk_target"},
       {},
       {method_scenario::kCancelled, L"The device refused the damping 2.0 s (Drift alert damping)."},
       {L"Press Next to enter another value."},
       {{"refused", L"The device refused the damping 2.0 s (Drift alert damping). Press Next to enter another value."}}},
      // One outside the range is refused on its page with the range, and nothing is sent: the device
      // refuses nothing, and the last page says nothing of a refusal.
      {{"threshold out of range refused", kDriftAlert,
        {"--sim", "tb1_differential_config_range_eu_100_r_1=10", "--sim-refuse", "tb1_drift_alert_thresh"},
        ChooseAlert("2") + Steps{"--set", "tb1_drift_alert_thresh=50", "--press", "Next", "--look", "refused"} +
            CancelToEnd()},
       {"tb1_drift_alert", "tb1_drift_alert_thresh", "tb1_mode_blk_target"},
       {},
       {method_scenario::kCancelled},
       {L"refused"},
       {{"refused", L"The threshold must lie from 0 to 10.00"}}},
  });
}

}  // namespace
}  // namespace end_texts_scenario_test
