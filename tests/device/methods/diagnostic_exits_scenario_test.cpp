// Every way out of the hot backup (10000), the display configuration (10300)
// and the sensor drift alert (10400) after their first write - Cancel on each
// page, a write the device refuses, the method given up by dtmframe - run by
// `dtmframe method` against a new simulated transmitter, once as it answers
// at once and once with blocks that follow their target mode late: the
// device read back afterwards in a new process is as the user found it,
// except what a step the user completed leaves, which each row names. Each
// row names the texts its pages show on the way out, and none of those says
// the method is complete.
#include <string>
#include <utility>
#include <vector>

#include "tests/device/methods/MethodScenario.h"

namespace diagnostic_exits_scenario_test {
namespace {

using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::Waits;
using method_scenario::operator+;
using Steps = std::vector<std::string>;

constexpr int kHotBackup = 10000;
constexpr int kConfigureDisplay = 10300;
constexpr int kDriftAlert = 10400;

using method_scenario::kComplete;

// What a row leaves that differs from the device found: the item's line read back holds the text.
struct Stays {
  std::string item;
  std::string text;
};

// A text the page noted by the --look of that name shows.
struct Says {
  std::string look;
  std::wstring text;
};

struct Row {
  Scenario scenario;
  std::vector<std::string> asFound;  // read back as they were before the run
  std::vector<Stays> stays;          // what a completed step of the row leaves
  std::vector<Says> says;
  bool completes = false;  // the row runs to the method's end ("The method is complete" only on its last page)
};

class DiagnosticExitsTest : public method_scenario::MethodScenarioTest {
 protected:
  // A new transmitter set up as the row says (with `late` blocks that follow
  // their target mode late), its items as found; then the run, and the items
  // read back in a new process.
  void Check(const Row& row, const Steps& late) {
    Scenario scenario = row.scenario;
    scenario.device = scenario.device + late;
    SCOPED_TRACE(row.scenario.name + (late.empty() ? "" : ", blocks late"));
    const Steps setUp = Steps{"--sim-reset"} + row.scenario.device;
    std::vector<std::string> all = row.asFound;
    for (const Stays& s : row.stays) all.push_back(s.item);
    const std::vector<std::string> found = ReadLines(all, setUp);
    const Outcome run = Run(scenario);
    EXPECT_EQ(run.code, 0) << run.Transcript();
    for (const Says& says : row.says) {
      bool seen = false;
      for (const method_scenario::Look& look : run.looks) {
        if (look.name != says.look) continue;
        seen = true;
        EXPECT_NE(look.message.find(says.text), std::wstring::npos)
            << says.look << ": " << platform::Narrow(look.message) << "\n" << run.Transcript();
      }
      EXPECT_TRUE(seen) << "no look " << says.look << "\n" << run.Transcript();
    }
    for (std::size_t i = 0; i < run.looks.size(); ++i) {
      const bool last = i + 1 == run.looks.size();
      EXPECT_EQ(run.looks[i].message.find(kComplete) != std::wstring::npos, row.completes && last)
          << run.looks[i].name << "\n" << run.Transcript();
    }
    const std::vector<std::string> back = ReadLines(all);
    EXPECT_EQ(std::vector<std::string>(back.begin(), back.begin() + static_cast<long>(row.asFound.size())),
              std::vector<std::string>(found.begin(), found.begin() + static_cast<long>(row.asFound.size())))
        << run.Transcript();
    for (std::size_t i = 0; i < row.stays.size(); ++i) {
      const std::string& line = back[row.asFound.size() + i];
      EXPECT_NE(line.find(row.stays[i].text), std::string::npos) << line << "\n" << run.Transcript();
    }
  }

  // Each row twice: the device answering at once, and its blocks following late.
  void CheckAll(const std::vector<Row>& rows, const Steps& late) {
    for (const Row& row : rows) {
      Check(row, {});
      Check(row, late);
    }
  }
};

// ---- hot backup ----

// Hot backup off and sensor 1 as found; AI block 2 reads the hot backup channel.
const Steps kHotBackupDevice = {"--sim", "ai2_channel_enum_AI=13"};
const Steps kHotBackupLate = {"--sim-mode-delay", "tb1=300", "--sim-mode-delay", "ai2=300"};
const std::vector<std::string> kHotBackupItems = {"tb1_feature_enable",  "tb1_default_sensor",
                                                  "tb1_mode_blk_target", "tb1_mode_blk_actual",
                                                  "ai2_mode_blk_target", "ai2_mode_blk_actual",
                                                  "ai2_xd_scale_units_index"};
const std::vector<std::string> kHotBackupModes = {"tb1_mode_blk_target", "tb1_mode_blk_actual", "ai2_mode_blk_target",
                                                  "ai2_mode_blk_actual"};

// The transducer block out of service (polled every 200 ms), then hot backup switched on: the first write.
Steps HotBackupOn(bool takesOutOfService = true) {
  const Steps outOfService = takesOutOfService ? Steps{"--press", "Next"} + Waits(1000, 200) : Steps{};
  return outOfService + Steps{"--press", "Next", "--look", "sensor"};
}
// Sensor 2 as the default sensor: the units question.
Steps SensorTwo() { return {"--press", "2208", "--press", "Next", "--look", "units question"}; }
// Yes to the units: the search, then the warning about AI block 2.
Steps ToAIWarning() { return Steps{"--press", "Next", "--look", "searching", "--wait", "2100", "--look", "warning"}; }
// AI block 2 out of service: its first mode read comes 5 s after the wait page shows.
Steps AIOutOfService() {
  return Steps{"--press", "Next", "--look", "waiting", "--wait", "5100", "--look", "ai out of service", "--press",
               "Next", "--look", "units"};
}
// The units written, then the warning about the block's return.
Steps UnitsWritten() { return {"--set", "ai2_xd_scale_units_index=1002", "--press", "Next", "--look", "return"}; }
Steps ToUnits() { return HotBackupOn() + SensorTwo() + ToAIWarning() + AIOutOfService(); }

// Cancel, the put-back page, the mode choice (as proposed) and its outcome, the method's last page.
Steps CancelPutBackAndMode() {
  return Steps{"--press", "Cancel", "--look", "put back", "--press", "Next", "--press", "Next", "--look", "end"};
}
// Cancel after the configuration is complete: the mode choice and its outcome.
Steps CancelAndMode() { return Steps{"--press", "Cancel", "--press", "Next", "--look", "end"}; }

constexpr wchar_t kHotBackupPutBack[] = L"Hot backup is as it was found";
constexpr wchar_t kBackInAuto[] = L"The transducer block has returned to Auto mode";
const std::vector<Says> kPutBackSays = {{"put back", kHotBackupPutBack}, {"end", kBackInAuto}};

TEST_F(DiagnosticExitsTest, EveryWayOutOfTheHotBackupBeforeItsConfigurationIsCompleteLeavesTheDeviceAsFound) {
  const std::vector<Row> rows = {
      {{"cancel on the default sensor", kHotBackup, kHotBackupDevice, HotBackupOn() + CancelPutBackAndMode()},
       kHotBackupItems,
       {},
       kPutBackSays},
      {{"cancel on the units question", kHotBackup, kHotBackupDevice,
        HotBackupOn() + SensorTwo() + CancelPutBackAndMode()},
       kHotBackupItems,
       {},
       kPutBackSays},
      {{"cancel while the AI block is searched for", kHotBackup, kHotBackupDevice,
        HotBackupOn() + SensorTwo() + Steps{"--press", "Next", "--look", "searching"} + CancelPutBackAndMode()},
       kHotBackupItems,
       {},
       kPutBackSays},
      {{"cancel on the AI block's warning", kHotBackup, kHotBackupDevice,
        HotBackupOn() + SensorTwo() + ToAIWarning() + CancelPutBackAndMode()},
       kHotBackupItems,
       {},
       kPutBackSays},
      {{"cancel while the AI block goes out of service", kHotBackup, kHotBackupDevice,
        HotBackupOn() + SensorTwo() + ToAIWarning() + Steps{"--press", "Next", "--look", "waiting"} +
            CancelPutBackAndMode()},
       kHotBackupItems,
       {},
       kPutBackSays},
      {{"cancel on the units", kHotBackup, kHotBackupDevice,
        ToUnits() + Steps{"--set", "ai2_xd_scale_units_index=1002"} + CancelPutBackAndMode()},
       kHotBackupItems,
       {},
       kPutBackSays},
      {{"cancel when no AI block reads the channel", kHotBackup, {},
        HotBackupOn() + SensorTwo() + Steps{"--press", "Next", "--wait", "2100", "--look", "not found"} +
            CancelPutBackAndMode()},
       kHotBackupItems,
       {},
       kPutBackSays},
      // The units written complete the configuration: it stays, the blocks return to the modes they were found in.
      {{"cancel on the AI block's return", kHotBackup, kHotBackupDevice, ToUnits() + UnitsWritten() + CancelAndMode()},
       kHotBackupModes,
       {{"tb1_feature_enable", "= Enabled"}, {"tb1_default_sensor", "= Sensor 2"}, {"ai2_xd_scale_units_index", "= degF"}},
       {{"end", kBackInAuto}}},
      {{"cancel while the AI block returns", kHotBackup, kHotBackupDevice,
        ToUnits() + UnitsWritten() + Steps{"--press", "Next", "--look", "ai returning"} + CancelAndMode()},
       kHotBackupModes,
       {{"tb1_feature_enable", "= Enabled"}, {"tb1_default_sensor", "= Sensor 2"}, {"ai2_xd_scale_units_index", "= degF"}},
       {{"end", kBackInAuto}}},
      {{"cancel while the transducer block returns", kHotBackup, kHotBackupDevice,
        ToUnits() + UnitsWritten() + Steps{"--press", "Next", "--wait", "5100", "--press", "Next", "--look",
                                           "returning"} +
            CancelAndMode()},
       kHotBackupModes,
       {{"tb1_feature_enable", "= Enabled"}, {"tb1_default_sensor", "= Sensor 2"}, {"ai2_xd_scale_units_index", "= degF"}},
       {{"end", kBackInAuto}}},
      // Switching hot backup off is the user's whole configuration: it stays.
      {{"cancel after switching hot backup off", kHotBackup, kHotBackupDevice + Steps{"--sim", "tb1_feature_enable=1"},
        Steps{"--press", "Next"} + Waits(1000, 200) +
            Steps{"--press", "Next", "--look", "switched off", "--press", "Cancel", "--press", "Next", "--look", "end"}},
       kHotBackupModes,
       {{"tb1_feature_enable", "= Disabled"}},
       {{"switched off", L"Hot Backup is disabled."}, {"end", kBackInAuto}}},
      // Switched off, or kept off, the user's configuration is complete: the
      // abort page that says so leads to the mode choice, and the method ends
      // complete, not stopped.
      {{"switched off, the mode as proposed", kHotBackup, kHotBackupDevice + Steps{"--sim", "tb1_feature_enable=1"},
        Steps{"--press", "Next"} + Waits(1000, 200) +
            Steps{"--press", "Next", "--look", "switched off", "--press", "Next", "--look", "mode", "--press", "Next"} +
            Waits(6000, 500) + Steps{"--press", "Next", "--look", "end"}},
       kHotBackupModes + std::vector<std::string>{"tb1_default_sensor"},
       {{"tb1_feature_enable", "= Disabled"}},
       {{"switched off", L"Hot Backup is disabled."}},
       true},
      {{"kept off, the mode as proposed", kHotBackup, kHotBackupDevice,
        Steps{"--press", "Next"} + Waits(1000, 200) +
            Steps{"--press", "3001", "--press", "Next", "--look", "kept off", "--press", "Next", "--look", "mode",
                  "--press", "Next"} +
            Waits(6000, 500) + Steps{"--press", "Next", "--look", "end"}},
       kHotBackupItems,
       {},
       {{"kept off", L"Hot Backup is disabled."}},
       true},
      // A block found out of service is proposed to stay so.
      {{"transducer block found out of service: cancel on the default sensor", kHotBackup,
        kHotBackupDevice + Steps{"--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128"},
        HotBackupOn(false) + CancelPutBackAndMode()},
       kHotBackupItems,
       {},
       {{"put back", kHotBackupPutBack}, {"end", L"The method did not change the mode of the sensor transducer block: it stays in Out of Service mode"}}},
      // A write the device refuses ends on the abort page; what was written before goes back.
      {{"the default sensor refused", kHotBackup, kHotBackupDevice + Steps{"--sim-refuse", "tb1_default_sensor"},
        HotBackupOn() + Steps{"--press", "2208", "--press", "Next", "--look", "error", "--press", "Next", "--look",
                              "put back", "--press", "Next", "--press", "Next", "--look", "end"}},
       kHotBackupItems,
       {},
       {{"error", L"could not be read from or written to the device"}, {"put back", kHotBackupPutBack},
        {"end", kBackInAuto}}},
      {{"the units refused", kHotBackup, kHotBackupDevice + Steps{"--sim-refuse", "ai2_xd_scale_units_index"},
        ToUnits() + Steps{"--set", "ai2_xd_scale_units_index=1002", "--press", "Next", "--look", "error", "--press",
                          "Next", "--look", "put back", "--press", "Next", "--press", "Next", "--look", "end"}},
       kHotBackupItems,
       {},
       {{"error", L"could not be read from or written to the device"}, {"put back", kHotBackupPutBack},
        {"end", kBackInAuto}}},
      // A start that stops before anything is written: its abort page is the last (Finish closes the method).
      {{"sensor 2 not used", kHotBackup, kHotBackupDevice + Steps{"--sim", "tb1_sensor_type_2=65534"},
        {"--look", "stopped", "--press", "Finish", "--look", "closed"}},
       kHotBackupItems,
       {},
       {{"stopped", L"Hot backup needs both sensors"}, {"closed", L"(no label)"}}},
      // Steps that end in the middle: dtmframe gives the method up through its Cancel.
      {{"given up on the units question", kHotBackup, kHotBackupDevice, HotBackupOn() + SensorTwo()},
       kHotBackupItems,
       {},
       {}},
      {{"given up on the units", kHotBackup, kHotBackupDevice, ToUnits()}, kHotBackupItems, {}, {}},
  };
  CheckAll(rows, kHotBackupLate);
}

// An AI block found out of service stays out of service, whether the method
// is cancelled with the block held or runs to its end.
TEST_F(DiagnosticExitsTest, TheHotBackupLeavesAnAIBlockFoundOutOfServiceOutOfService) {
  const Steps device = kHotBackupDevice + Steps{"--sim", "ai2_mode_blk_target=128", "--sim", "ai2_mode_blk_actual=128"};
  const std::vector<Row> rows = {
      {{"cancel on the units", kHotBackup, device, ToUnits() + CancelPutBackAndMode()}, kHotBackupItems, {},
       kPutBackSays},
      {{"to the end", kHotBackup, device,
        ToUnits() + UnitsWritten() + Steps{"--press", "Next", "--wait", "5100", "--look", "ai back", "--press", "Next",
                                           "--wait", "2100", "--look", "end"}},
       kHotBackupModes,
       {{"tb1_feature_enable", "= Enabled"}, {"tb1_default_sensor", "= Sensor 2"}, {"ai2_xd_scale_units_index", "= degF"}},
       {{"return", L"will be returned to the mode it was found in"},
        {"ai back", L"is back in the mode it was found in"}},
       true},
  };
  CheckAll(rows, kHotBackupLate);
}

// ---- sensor drift alert ----

const Steps kDriftAlertLate = {"--sim-mode-delay", "tb1=300"};
const std::vector<std::string> kDriftAlertItems = {"tb1_drift_alert", "tb1_drift_alert_thresh",
                                                   "tb1_drift_alert_damping", "tb1_mode_blk_target",
                                                   "tb1_mode_blk_actual"};

// The start page, the block out of service, alert mode 2 (Alert) written: the threshold page.
Steps DriftAlertOn() {
  return Steps{"--press", "Next", "--press", "Next"} + Waits(1000, 200) +
         Steps{"--set", "tb1_drift_alert=2", "--press", "Next", "--look", "threshold"};
}
// Cancel, the put-back page, the return to Auto (after its delay) and the cancel page.
Steps CancelDriftAlert() {
  return Steps{"--press", "Cancel", "--look", "put back", "--press", "Next"} + Waits(3000, 500) +
         Steps{"--look", "end"};
}
constexpr wchar_t kDriftAlertPutBack[] = L"The sensor drift alert is as it was found";
const std::vector<Says> kDriftAlertSays = {{"put back", kDriftAlertPutBack}, {"end", L"The method was cancelled"}};

TEST_F(DiagnosticExitsTest, EveryWayOutOfTheDriftAlertBeforeItsDampingLeavesTheAlertAsFound) {
  const std::vector<Row> rows = {
      {{"cancel on the threshold", kDriftAlert, {}, DriftAlertOn() + CancelDriftAlert()}, kDriftAlertItems, {},
       kDriftAlertSays},
      {{"cancel on the threshold after 150 was refused", kDriftAlert, {},
        DriftAlertOn() + Steps{"--set", "tb1_drift_alert_thresh=150", "--press", "Next", "--look", "refused",
                               "--press", "Next", "--look", "threshold again"} +
            CancelDriftAlert()},
       kDriftAlertItems,
       {},
       {{"refused", L"from 0 to 100.00"}, {"put back", kDriftAlertPutBack}, {"end", L"The method was cancelled"}}},
      {{"cancel on the refused threshold's message", kDriftAlert, {},
        DriftAlertOn() + Steps{"--set", "tb1_drift_alert_thresh=150", "--press", "Next", "--look", "refused"} +
            CancelDriftAlert()},
       kDriftAlertItems,
       {},
       kDriftAlertSays},
      {{"cancel on the damping", kDriftAlert, {},
        DriftAlertOn() + Steps{"--set", "tb1_drift_alert_thresh=5", "--press", "Next", "--look", "damping"} +
            CancelDriftAlert()},
       kDriftAlertItems,
       {},
       kDriftAlertSays},
      {{"cancel on the invalid damping's message", kDriftAlert, {},
        DriftAlertOn() + Steps{"--set", "tb1_drift_alert_thresh=5", "--press", "Next", "--set",
                               "tb1_drift_alert_damping=40", "--press", "Next", "--look", "invalid damping"} +
            CancelDriftAlert()},
       kDriftAlertItems,
       {},
       kDriftAlertSays},
      // A block found out of service stays so: the put-back page is the method's last.
      {{"block found out of service: cancel on the damping", kDriftAlert,
        {"--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128"},
        Steps{"--press", "Next", "--set", "tb1_drift_alert=2", "--press", "Next", "--set", "tb1_drift_alert_thresh=5",
              "--press", "Next", "--press", "Cancel", "--look", "put back"}},
       kDriftAlertItems,
       {},
       {{"put back", kDriftAlertPutBack}}},
      // A mode without threshold and damping is the user's whole choice: it stays.
      {{"cancel after a mode without settings", kDriftAlert, {"--sim", "tb1_drift_alert=2"},
        Steps{"--press", "Next", "--press", "Next"} + Waits(1000, 200) +
            Steps{"--set", "tb1_drift_alert=1", "--press", "Next", "--look", "without settings", "--press", "Cancel"} +
            Waits(3000, 500) + Steps{"--look", "end"}},
       {"tb1_drift_alert_thresh", "tb1_drift_alert_damping", "tb1_mode_blk_target", "tb1_mode_blk_actual"},
       {{"tb1_drift_alert", "= Disabled"}},
       {{"end", L"The method was cancelled"}}},
      {{"given up on the threshold", kDriftAlert, {},
        DriftAlertOn() + Steps{"--set", "tb1_drift_alert_thresh=5"}},
       kDriftAlertItems,
       {},
       {}},
      {{"given up on the damping", kDriftAlert, {},
        DriftAlertOn() + Steps{"--set", "tb1_drift_alert_thresh=5", "--press", "Next", "--set",
                               "tb1_drift_alert_damping=2"}},
       kDriftAlertItems,
       {},
       {}},
  };
  CheckAll(rows, kDriftAlertLate);
}

// ---- display configuration ----

// Display 3 shows the OUT of AI block 2 ("AI 1500") with the units type Auto;
// the sensor block's mode changes late in the second run (the display takes no block out of service).
const Steps kDisplayLate = {"--sim-mode-delay", "tb1=300", "--sim-mode-delay", "tb2=300"};
const std::vector<std::string> kDisplay3 = {"tb2_display_param_sel", "tb2_blk_tag_3", "tb2_blk_type_3",
                                            "tb2_param_index_3", "tb2_units_type_3", "tb2_custom_tag_3",
                                            "tb2_custom_units_3"};

// Through the progress page to display 3 (off), set to the PV of AI block 1: the question of custom texts.
Steps DisplayToCustom() {
  return Waits(23000, 1000) + Steps{"--press", "3032", "--press", "Next", "--press", "3050", "--press", "Next",
                                    "--look", "parameter", "--press", "Next", "--look", "custom"};
}
Steps CustomTagAndUnitsType() {
  return {"--press", "Next", "--set", "tb2_custom_tag_3=TT3", "--press", "Next", "--look", "units type"};
}
Steps CancelDisplay() { return {"--press", "Cancel", "--look", "put back"}; }
constexpr wchar_t kDisplayPutBack[] = L"The display entry is as it was found";

TEST_F(DiagnosticExitsTest, EveryWayOutOfTheDisplayConfigurationBeforeTheEntryIsOnLeavesItAsFound) {
  const std::vector<Row> rows = {
      // The sensor block chosen: the entry's block type is written before its parameter page.
      {{"cancel on the block's parameter", kConfigureDisplay, {},
        Waits(23000, 1000) + Steps{"--press", "3032", "--press", "Next", "--press", "3049", "--press", "Next",
                                   "--look", "parameter"} +
            CancelDisplay()},
       kDisplay3,
       {},
       {{"put back", kDisplayPutBack}}},
      {{"cancel on the question of custom texts", kConfigureDisplay, {}, DisplayToCustom() + CancelDisplay()},
       kDisplay3,
       {},
       {{"put back", kDisplayPutBack}}},
      {{"cancel on the custom tag", kConfigureDisplay, {},
        DisplayToCustom() + Steps{"--press", "Next", "--set", "tb2_custom_tag_3=TT3", "--look", "tag"} +
            CancelDisplay()},
       kDisplay3,
       {},
       {{"put back", kDisplayPutBack}}},
      // The units type chosen is written by Next on its page; custom units goes on to the units' entry.
      {{"cancel on the units type", kConfigureDisplay, {},
        DisplayToCustom() + CustomTagAndUnitsType() + Steps{"--set", "tb2_units_type_3=2"} + CancelDisplay()},
       kDisplay3,
       {},
       {{"put back", kDisplayPutBack}}},
      {{"cancel on the custom units", kConfigureDisplay, {},
        DisplayToCustom() + CustomTagAndUnitsType() +
            Steps{"--set", "tb2_units_type_3=2", "--press", "Next", "--look", "units", "--set",
                  "tb2_custom_units_3=degF"} +
            CancelDisplay()},
       kDisplay3,
       {},
       {{"put back", kDisplayPutBack}}},
      // The entry the device refuses to switch on goes back as found.
      {{"the custom units refused", kConfigureDisplay, {"--sim-refuse", "tb2_custom_units_3"},
        DisplayToCustom() + CustomTagAndUnitsType() +
            Steps{"--set", "tb2_units_type_3=2", "--press", "Next", "--set", "tb2_custom_units_3=degF", "--press",
                  "Next", "--look", "error", "--press", "Next", "--look", "put back"}},
       kDisplay3,
       {},
       {{"put back", kDisplayPutBack}}},
      {{"given up on the custom tag", kConfigureDisplay, {},
        DisplayToCustom() + Steps{"--press", "Next", "--set", "tb2_custom_tag_3=TT3"}},
       kDisplay3,
       {},
       {}},
  };
  CheckAll(rows, kDisplayLate);
}

}  // namespace
}  // namespace diagnostic_exits_scenario_test
