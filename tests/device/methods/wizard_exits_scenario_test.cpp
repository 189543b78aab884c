// Every way out of the sensor trim (10100), the SPM set-up (10200) and the
// thermocouple diagnostic (4000), and the baseline reset (3150), run by
// `dtmframe method` against the simulated transmitter whose blocks take
// their time to change mode: the device read back afterwards in a new
// process is as the user found it, except what a step the user completed
// (a finished trim, a configuration written and confirmed) is meant to
// leave, which each row names. A row that ends with Cancel leaves the rest
// of the abort path to dtmframe, which goes on with Next as its pages ask.
// And the sensor trim's abort list, looked at on every page of a run of
// several rounds: every round starts from the list a fresh round has.
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmMethodPage.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "tests/device/methods/MethodScenario.h"

namespace wizard_exits_scenario_test {
namespace {

using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::Waits;
using method_scenario::operator+;
using Steps = std::vector<std::string>;

constexpr int kSensorTrim = 10100;
constexpr int kSpmSetup = 10200;
constexpr int kThermocoupleDiagnostic = 4000;
constexpr int kResetBaselineSensor1 = 3150;

// What a row leaves that differs from the device found: the item's line
// read back holds the text.
struct Stays {
  std::string item;
  std::string text;
};

struct Row {
  Scenario scenario;
  std::vector<std::string> asFound;  // read back as they were before the run
  std::vector<Stays> stays;          // what a completed step of the row leaves
  std::wstring lastLook;             // a text the message of the row's last --look holds ("" not checked)
  std::string lastPage = {};         // the page of the row's last --look ("" not checked)
};

class WizardExitsTest : public method_scenario::MethodScenarioTest {
 protected:
  // A new transmitter set up as the row says, its items as found; then the
  // run, and the items read back.
  Outcome Check(const Row& row, bool stepsSucceed = true) {
    Steps setUp = row.scenario.device;
    setUp.insert(setUp.begin(), "--sim-reset");
    std::vector<std::string> all = row.asFound;
    for (const Stays& s : row.stays) all.push_back(s.item);
    const std::vector<std::string> found = ReadLines(all, setUp);
    const Outcome run = Run(row.scenario);
    if (stepsSucceed) {
      EXPECT_EQ(run.code, 0) << run.Transcript();
    } else {
      EXPECT_NE(run.code, 0) << run.Transcript();
    }
    if (!row.lastLook.empty() || !row.lastPage.empty()) {
      EXPECT_FALSE(run.looks.empty()) << run.Transcript();
      if (!run.looks.empty()) {
        EXPECT_NE(run.looks.back().message.find(row.lastLook), std::wstring::npos) << run.Transcript();
        if (!row.lastPage.empty()) {
          EXPECT_EQ(run.looks.back().page, row.lastPage) << run.Transcript();
        }
      }
    }
    const std::vector<std::string> back = ReadLines(all);
    EXPECT_EQ(std::vector<std::string>(back.begin(), back.begin() + row.asFound.size()),
              std::vector<std::string>(found.begin(), found.begin() + row.asFound.size()))
        << run.Transcript();
    for (std::size_t i = 0; i < row.stays.size(); ++i) {
      const std::string& line = back[row.asFound.size() + i];
      EXPECT_NE(line.find(row.stays[i].text), std::string::npos) << line << "\n" << run.Transcript();
    }
    return run;
  }
};

// ---- sensor trim ----

// Block in Auto, its mode changes 300 ms late; a user trim on sensor 1,
// trim units (degF) other than the range's (degC) on both sensors, and an
// RTD as sensor 2.
const Steps kTrimDevice = {"--sim-mode-delay", "tb1=300",
                           "--sim", "tb1_sensor_cal_method_1=104",
                           "--sim", "tb1_cal_unit_1=1002",
                           "--sim", "tb1_cal_unit_2=1002",
                           "--sim", "tb1_sensor_type_2=128"};

// Out of service (polled every 200 ms until the block follows), then sensor N's units page.
Steps ToUnits(int sensor, bool takesOutOfService = true) {
  const Steps outOfService = takesOutOfService ? Steps{"--press", "Next"} + Waits(800, 200) : Steps{};
  return outOfService + Steps{"--look", "sensor choice", "--press", "Sensor " + std::to_string(sensor), "--press",
                              "Next", "--look", "units"};
}
// From the units page (degC written by Next) to the trim choice, the calibrator off.
Steps UnitsToChoice(int sensor) {
  return {"--set", "tb1_cal_unit_" + std::to_string(sensor) + "=1001", "--press", "Next", "--look", "calibrator",
          "--press", "Active Calibrator Off", "--press", "Next", "--look", "choice"};
}
// From the trim choice through the lower point of sensor N to the reference entry.
Steps ChoiceToEntry() {
  return {"--press", "Lower Trim", "--press", "Next", "--wait", "2100", "--look", "connect", "--press", "Next",
          "--look", "stable", "--press", "Next", "--look", "entry"};
}
// The reference written: the device trims; back on the trim choice.
Steps EntryToChoice(int sensor) {
  return Steps{"--set", "tb1_cal_point_lo_" + std::to_string(sensor) + "_local=0", "--press", "Next", "--look",
               "trimming"} +
         Waits(23000, 2000) + Steps{"--wait", "1100", "--look", "choice again"};
}
// The calibration record of sensor N, then the sensor choice.
Steps Record(int sensor) {
  const std::string n = std::to_string(sensor);
  return {"--set",   "tb1_sensor_cal_date_" + n + "=12/31/09 23:59:59",
          "--press", "Next",
          "--set",   "tb1_sensor_cal_who_vis_" + n + "=J. SMITH",
          "--press", "Next",
          "--set",   "tb1_sensor_cal_loc_vis_" + n + "=LAB 2",
          "--press", "Next",
          "--look",  "sensor choice"};
}
// Exit on the trim choice after a trim of the round: the calibration record, then the sensor choice.
Steps ExitAndRecord(int sensor) { return Steps{"--press", "Exit", "--press", "Next", "--look", "date"} + Record(sensor); }
// Exit on the trim choice of a round without a trim: no record, the sensor choice.
Steps ExitWithoutTrim() { return {"--press", "Exit", "--press", "Next", "--look", "sensor choice"}; }
// A whole first round: sensor 1 trimmed at its lower point and recorded.
Steps FirstRoundTrimmed(bool takesOutOfService = true) {
  return ToUnits(1, takesOutOfService) + UnitsToChoice(1) + ChoiceToEntry() + EntryToChoice(1) + ExitAndRecord(1);
}
// The sensor choice of the next round (the block is out of service already).
Steps NextRoundUnits(int sensor) {
  return {"--press", "Sensor " + std::to_string(sensor), "--press", "Next", "--look", "units"};
}
Steps CancelAndLook() { return {"--press", "Cancel", "--look", "undo"}; }
// The undo's Next, the calibrator switched off, the return to Auto: the method's last page.
Steps UndoToTheEnd() { return Steps{"--press", "Next"} + Waits(1400, 200) + Steps{"--wait", "1500", "--look", "end"}; }

const std::vector<std::string> kTrimSensor1 = {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_cal_unit_1",
                                               "tb1_sensor_cal_method_1", "tb1_calibrator_mode"};
const std::vector<std::string> kTrimSensor2 = {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_cal_unit_2",
                                               "tb1_sensor_cal_method_2", "tb1_calibrator_mode"};
const std::vector<std::string> kModeOnly = {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_calibrator_mode"};

// The undo page's text when the calibration the sensor had goes back.
constexpr wchar_t kKeeps[] = L"keeps the calibration and the trim units it had";
// The undo page's text when the trim the round finished stays, with the units it was made in.
constexpr wchar_t kFinishedKeeps[] =
    L"The finished trim stays: sensor 1 keeps its new lower trim and the trim units degC.";
// The method's last page after the undo: cancelled, what the undo put back,
// and the block found in Auto back in Auto.
constexpr wchar_t kEndKeeps[] =
    L"The method was cancelled. Sensor 1 keeps the calibration and the trim units it had before this trim. The "
    L"block the method had taken Out of Service was returned to Auto mode. Press Finish to close it.";
constexpr wchar_t kEndFactory[] =
    L"The method was cancelled. The trim of sensor 1 was not finished: the sensor was returned to its factory "
    L"calibration and its trim units were put back. The block the method had taken Out of Service was returned to "
    L"Auto mode. Press Finish to close it.";

TEST_F(WizardExitsTest, EveryCancelOfTheSensorTrimLeavesTheSensorAndTheBlockAsFoundButAFinishedTrim) {
  const Row rows[] = {
      // The second round's Cancel runs that round's undo and the return to Auto; sensor 1's trim stays.
      {{"round 2: cancel after the units page", kSensorTrim, kTrimDevice,
        FirstRoundTrimmed() + NextRoundUnits(2) + UnitsToChoice(2) + CancelAndLook()},
       kTrimSensor2,
       {{"tb1_sensor_cal_method_1", "= User trim"}, {"tb1_cal_unit_1", "= degC"}},
       kKeeps},
      // A round without a trim asks for no calibration record: its Exit goes back to the sensor choice.
      {{"round 2: exit without a trim", kSensorTrim, kTrimDevice,
        FirstRoundTrimmed() + NextRoundUnits(2) + UnitsToChoice(2) + ExitWithoutTrim()},
       kTrimSensor2,
       {{"tb1_sensor_cal_method_1", "= User trim"}},
       L"",
       "SelectSensorTrim"},
      {{"round 1: cancel on the sensor choice", kSensorTrim, kTrimDevice,
        Steps{"--press", "Next"} + Waits(800, 200) + Steps{"--press", "Cancel", "--look", "return"}},
       kTrimSensor1,
       {},
       L""},
      {{"round 1: cancel on the units page", kSensorTrim, kTrimDevice, ToUnits(1) + Steps{"--press", "Cancel"}},
       kTrimSensor1,
       {},
       L""},
      {{"round 1: cancel on the calibrator choice", kSensorTrim, kTrimDevice,
        ToUnits(1) + Steps{"--press", "Next", "--look", "calibrator"} + CancelAndLook()},
       kTrimSensor1,
       {},
       kKeeps},
      {{"round 1: cancel on the trim choice", kSensorTrim, kTrimDevice, ToUnits(1) + UnitsToChoice(1) + CancelAndLook()},
       kTrimSensor1,
       {},
       kKeeps},
      {{"round 1: cancel on the connect prompt", kSensorTrim, kTrimDevice,
        ToUnits(1) + UnitsToChoice(1) + Steps{"--press", "Lower Trim", "--press", "Next", "--wait", "2100", "--look",
                                             "connect"} +
            CancelAndLook()},
       kTrimSensor1,
       {},
       kKeeps},
      {{"round 1: cancel on the stable temperature", kSensorTrim, kTrimDevice,
        ToUnits(1) + UnitsToChoice(1) + Steps{"--press", "Lower Trim", "--press", "Next", "--wait", "2100", "--press",
                                              "Next", "--look", "stable"} +
            CancelAndLook()},
       kTrimSensor1,
       {},
       kKeeps},
      // The last page says the method was cancelled and what the undo put back, never "complete".
      {{"round 1: cancel on the reference entry", kSensorTrim, kTrimDevice,
        ToUnits(1) + UnitsToChoice(1) + ChoiceToEntry() + CancelAndLook() + UndoToTheEnd()},
       kTrimSensor1,
       {},
       kEndKeeps},
      // A trim point the device took: the undo falls back to the factory trim, and says so to the end.
      {{"round 1: cancel while the device trims", kSensorTrim, kTrimDevice,
        ToUnits(1) + UnitsToChoice(1) + ChoiceToEntry() +
            Steps{"--set", "tb1_cal_point_lo_1_local=0", "--press", "Next", "--look", "trimming"} + CancelAndLook() +
            UndoToTheEnd()},
       {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_cal_unit_1", "tb1_calibrator_mode"},
       {{"tb1_sensor_cal_method_1", "= Factory trim"}},
       kEndFactory},
      // A finished trim stays with the units it was made in; the block goes back to Auto.
      {{"round 1: cancel on the trim choice after a finished trim", kSensorTrim, kTrimDevice,
        ToUnits(1) + UnitsToChoice(1) + ChoiceToEntry() + EntryToChoice(1) + CancelAndLook()},
       kModeOnly,
       {{"tb1_sensor_cal_method_1", "= User trim"}, {"tb1_cal_unit_1", "= degC"}},
       kFinishedKeeps},
      {{"round 1: cancel on the date after a finished trim", kSensorTrim, kTrimDevice,
        ToUnits(1) + UnitsToChoice(1) + ChoiceToEntry() + EntryToChoice(1) +
            Steps{"--press", "Exit", "--press", "Next", "--look", "date", "--press", "Cancel", "--look", "end"}},
       kModeOnly,
       {{"tb1_sensor_cal_method_1", "= User trim"}, {"tb1_cal_unit_1", "= degC"}},
       L""},
      // The date the user confirmed stays with the trim.
      {{"round 1: cancel on the person after a finished trim", kSensorTrim, kTrimDevice,
        ToUnits(1) + UnitsToChoice(1) + ChoiceToEntry() + EntryToChoice(1) +
            Steps{"--press", "Exit", "--press", "Next", "--set", "tb1_sensor_cal_date_1=12/31/09 23:59:59", "--press",
                  "Next", "--look", "person", "--press", "Cancel", "--look", "end"}},
       kModeOnly,
       {{"tb1_sensor_cal_method_1", "= User trim"}, {"tb1_cal_unit_1", "= degC"}, {"tb1_sensor_cal_date_1", "2009"}},
       L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scenario.name);
    Check(row);
  }
}

// A write the device refuses on the way out keeps none of the abort steps
// after it from running: the block always goes back to Auto, and the last
// page names what stays.
TEST_F(WizardExitsTest, TheSensorTrimsAbortStepsReturnTheBlockWhateverTheDeviceRefusesOnTheWayOut) {
  const Row rows[] = {
      // The calibrator found on: the device refuses it off, on the calibrator choice and on the way out.
      {{"the calibrator refused off, before any trim", kSensorTrim,
        kTrimDevice + Steps{"--sim", "tb1_calibrator_mode=2", "--sim-refuse", "tb1_calibrator_mode"},
        ToUnits(1) + Steps{"--set", "tb1_cal_unit_1=1001", "--press", "Next", "--look", "calibrator", "--press",
                           "Active Calibrator Off", "--press", "Next", "--look", "stopped", "--press", "Next",
                           "--look", "undo"} +
            UndoToTheEnd()},
       kTrimSensor1,
       {},
       L"The device did not switch the active calibrator off: switch it off before the sensor is used. The block "
       L"the method had taken Out of Service was returned to Auto mode."},
      // Trim units found outside the device's list: they cannot go back, and the block still does.
      {{"the trim units found outside the device's list, cancel before any trim", kSensorTrim,
        kTrimDevice + Steps{"--sim", "tb1_cal_unit_1=1010"}, ToUnits(1) + UnitsToChoice(1) + CancelAndLook() +
                                                                 UndoToTheEnd()},
       {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_sensor_cal_method_1", "tb1_calibrator_mode"},
       {{"tb1_cal_unit_1", "= degC"}},
       L"The device did not take back the trim units that sensor 1 had before this trim: check them before the "
       L"sensor is used. The block the method had taken Out of Service was returned to Auto mode."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scenario.name);
    Check(row);
  }
}

// A step that fails ends the user's steps: a Cancel after it never ran, and
// the method is given up through its own Cancel path, not by going on.
TEST_F(WizardExitsTest, AMethodLeftOpenByAFailedStepIsGivenUpThroughItsCancelPath) {
  const Row row{{"a failed step before the Cancel", kSensorTrim, kTrimDevice,
                 ToUnits(1) + Steps{"--press", "Next", "--look", "calibrator", "--press", "No such button", "--press",
                                    "Cancel"}},
                kTrimSensor1,
                {},
                L""};
  const Outcome run = Check(row, false);
  EXPECT_NE(run.out.find("The method was still open: it was cancelled and its abort path ran (Next pressed"),
            std::string::npos)
      << run.Transcript();
}

// ---- SPM set-up ----

// SPM on, channel 1 watching the OUT of a block found; the block's user command as given.
Steps SpmDevice(int userCommand) {
  return {"--sim-mode-delay", "tb1=300", "--sim", "tb3_spm_active=255", "--sim", "tb3_spm1_block_type=257", "--sim",
          "tb3_spm1_param_index=8", "--sim", "tb3_spm1_block_tag=FOUNDTAG", "--sim",
          "tb3_spm1_user_command=" + std::to_string(userCommand)};
}
// Through the progress page, channel 1, the sensor transducer block chosen (the first write).
Steps SpmToBlockChosen() {
  return Waits(23000, 1000) + Steps{"--look", "channel", "--press", "3044", "--press", "Next", "--look", "blocks",
                                    "--press", "Next", "--look", "after the block"};
}
const std::vector<std::string> kSpmChannel1 = {"tb3_spm_active", "tb3_spm1_block_type", "tb3_spm1_param_index",
                                               "tb3_spm1_block_tag"};
constexpr wchar_t kPutBack[] = L"put back as it was found";

TEST_F(WizardExitsTest, EveryWayOutOfTheSpmSetUpPutsBackWhatItFoundUntilMonitoringIsOnAgainThenSaysWhatStays) {
  const Steps toCycle = SpmToBlockChosen() + Steps{"--press", "Next", "--look", "cycle"};
  const Steps toBypass = toCycle + Steps{"--set", "tb3_spm_monitoring_cycle=60", "--press", "Next", "--look", "bypass"};
  const Row rows[] = {
      {{"exit on the overwrite question", kSpmSetup, SpmDevice(2),
        SpmToBlockChosen() + Steps{"--press", "3138", "--press", "Next", "--look", "exit"}},
       kSpmChannel1,
       {},
       L"the channel and monitoring are as they were found"},
      {{"cancel on the overwrite question", kSpmSetup, SpmDevice(2),
        SpmToBlockChosen() + Steps{"--press", "Cancel", "--look", "put back"}},
       kSpmChannel1,
       {},
       kPutBack},
      {{"cancel on the parameter page", kSpmSetup, SpmDevice(3),
        SpmToBlockChosen() + Steps{"--press", "Cancel", "--look", "put back"}},
       kSpmChannel1,
       {},
       kPutBack},
      {{"cancel on the monitoring cycle", kSpmSetup, SpmDevice(3), toCycle + Steps{"--press", "Cancel", "--look", "put back"}},
       kSpmChannel1,
       {},
       kPutBack},
      {{"cancel on the bypass choice", kSpmSetup, SpmDevice(3), toBypass + Steps{"--press", "Cancel", "--look", "put back"}},
       kSpmChannel1,
       {},
       kPutBack},
      // The configuration written with monitoring on again is the user's: it
      // stays, and the end page says so.
      {{"cancel on the learning page", kSpmSetup, SpmDevice(3),
        toBypass + Steps{"--press", "Next", "--look", "learn", "--press", "Cancel", "--look", "end"}},
       {"tb3_spm1_user_command"},
       {{"tb3_spm_active", "= Enabled"},
        {"tb3_spm1_block_type", "= Transducer block"},
        {"tb3_spm1_param_index", "= Sensor 1"}},
       L"The method was cancelled. Statistical process monitoring is on with the configuration you confirmed: it "
       L"stays."},
      // Learning started stays too; the thresholds go to the device together
      // on the last of their pages, so a Cancel before it leaves them as found.
      {{"cancel on the mean threshold", kSpmSetup, SpmDevice(3),
        toBypass + Steps{"--press", "Next", "--look", "learn", "--press", "Next", "--look", "learning", "--press",
                         "Next", "--look", "mean", "--set", "tb3_spm1_mean_lim=5", "--press", "Cancel", "--look",
                         "end"}},
       {"tb3_spm1_mean_lim", "tb3_spm1_low_dynamics_lim", "tb3_spm1_high_variation_lim"},
       {{"tb3_spm_active", "= Enabled"}, {"tb3_spm1_user_command", "= Learn"}},
       L"The method was cancelled. Statistical process monitoring is on with the configuration you confirmed and "
       L"learns the process: it stays. Its thresholds are as they were found."},
      // The three thresholds are one change: the device refusing the last one
      // leaves none of them written, and the end page says so.
      {{"the high variation limit refused", kSpmSetup, SpmDevice(3) + Steps{"--sim-refuse", "tb3_spm1_high_variation_lim"},
        toBypass + Steps{"--press", "Next", "--look", "learn", "--press", "Next", "--look", "learning", "--press",
                         "Next", "--set", "tb3_spm1_mean_lim=5", "--press", "Next", "--set",
                         "tb3_spm1_low_dynamics_lim=-4", "--press", "Next", "--look", "high", "--set", "tb3_spm1_high_variation_lim=3",
                         "--press", "Next", "--look", "refused", "--press", "Next", "--look", "end"}},
       {"tb3_spm1_mean_lim", "tb3_spm1_low_dynamics_lim", "tb3_spm1_high_variation_lim"},
       {{"tb3_spm_active", "= Enabled"}, {"tb3_spm1_user_command", "= Learn"}},
       L"The device refused the new High Variation Limit 3.00 % and keeps what it held. It also keeps what it held "
       L"for Mean Limit, Low Dynamics Limit, which were part of the same change."},
      // Monitoring found off is switched on by the set-up, not "on again".
      {{"monitoring found off, given up on the learning page", kSpmSetup,
        SpmDevice(3) + Steps{"--sim", "tb3_spm_active=0"}, toBypass + Steps{"--press", "Next", "--look", "learn"}},
       {"tb3_spm1_user_command"},
       {{"tb3_spm_active", "= Enabled"}},
       L"Statistical process monitoring is switched on with a monitoring cycle of 60 minutes."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scenario.name);
    Check(row);
  }
}

// ---- thermocouple diagnostic and baseline reset ----

// A licensed type K thermocouple as sensor 1, its diagnostic off; the user
// left the sensor block Out of Service.
const Steps kThermocoupleDevice = {"--sim-mode-delay", "tb1=300",
                                   "--sim", "tb1_sensor_type_1=108",
                                   "--sim", "tb1_tc_resistance_snsr1_tc_status=32",
                                   "--sim", "tb1_tc_resistance_snsr1_active=1",
                                   "--sim", "tb1_tc_resistance_snsr1_trigger=1",
                                   "--sim", "tb1_primary_value_1_status=128",
                                   "--sim", "tb1_mode_blk_target=128",
                                   "--sim", "tb1_mode_blk_actual=128"};

TEST_F(WizardExitsTest, TheThermocoupleDiagnosticLeavesTheBlockModeAsTheUserHadIt) {
  const Steps toTrigger = {"--press", "Next", "--press", "Sensor 1", "--press", "Next", "--set",
                           "tb1_tc_resistance_snsr1_active=2", "--press", "Next", "--look", "trigger"};
  const std::vector<std::string> mode = {"tb1_mode_blk_target", "tb1_mode_blk_actual"};
  const Row rows[] = {
      {{"exit on the sensor choice", kThermocoupleDiagnostic, kThermocoupleDevice,
        {"--press", "Next", "--look", "choice", "--press", "Exit", "--press", "Next", "--look", "end"}},
       {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_tc_resistance_snsr1_active"},
       {},
       L"You chose to exit the method."},
      // Each setting is written when the user confirms it on its page: it stays, as the stop page says.
      {{"cancel on the trigger choice", kThermocoupleDiagnostic, kThermocoupleDevice,
        toTrigger + Steps{"--press", "Cancel", "--look", "stopped"}},
       mode,
       {{"tb1_tc_resistance_snsr1_active", "= On "}},
       L"keeps the thermocouple diagnostic settings written so far"},
      {{"cancel on the trigger level shown", kThermocoupleDiagnostic, kThermocoupleDevice,
        toTrigger + Steps{"--set", "tb1_tc_resistance_snsr1_trigger=2", "--press", "Next", "--look", "levels",
                          "--press", "Cancel", "--look", "stopped"}},
       mode,
       {{"tb1_tc_resistance_snsr1_active", "= On "}, {"tb1_tc_resistance_snsr1_trigger", "= Trigger on level"}},
       L"keeps the thermocouple diagnostic settings written so far"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scenario.name);
    Check(row);
  }
}

TEST_F(WizardExitsTest, TheBaselineResetOfASensorThatIsNoThermocoupleSaysSoOnceAndEndsWithoutAChange) {
  const Row row{{"an RTD as sensor 1", kResetBaselineSensor1,
                 {"--sim-mode-delay", "tb1=300", "--sim", "tb1_sensor_type_1=128", "--sim",
                  "tb1_tc_resistance_snsr1_tc_status=32", "--sim", "tb1_tc_resistance_snsr1_active=1"},
                 {"--look", "start", "--press", "Next", "--look", "not a thermocouple", "--press", "Next", "--look",
                  "end"}},
                {"tb1_tc_resistance_snsr1_active"},
                {},
                L"The method is complete"};
  const Outcome run = Check(row);
  ASSERT_EQ(run.looks.size(), 3u) << run.Transcript();
  EXPECT_NE(run.looks[1].message.find(L"Sensor 1 is not a thermocouple"), std::wstring::npos) << run.Transcript();
  EXPECT_EQ(run.looks[1].message.find(L"Switch it on"), std::wstring::npos) << run.Transcript();
  EXPECT_TRUE(run.Writes(L"tb1_tc_resistance_snsr1").empty()) << run.Transcript();
}

// ---- the sensor trim's abort list ----

// What "--abort-list" saw: the page and the wizard's abort list, each entry with its page's class.
struct AbortListLook {
  std::string name;
  std::string page;
  std::vector<std::string> entries;  // "Instance(Class)"
  long savedTarget = 0;
};

std::vector<AbortListLook>& AbortListLooks() {
  static std::vector<AbortListLook> looks;
  return looks;
}

bool AbortListStep(const frame::UserStep& step, frame::UserStepContext& context, std::string*) {
  context.settle();
  AbortListLook look{step.value, "(none)", {}, 0};
  CPropertySheet* sheet = method_scenario::detail::SheetUnder(context.window);
  auto* wizard = dynamic_cast<DtmLib::DtmMethodWizard*>(sheet);
  CPropertyPage* page = sheet != nullptr ? sheet->GetActivePage() : nullptr;
  if (wizard != nullptr && page != nullptr) {
    look.page = page->GetRuntimeClass()->m_lpszClassName;
    for (const DtmLib::AbortMethodInfo& entry : wizard->_AbortMethods) {
      DtmLib::DtmMethodPage* named = wizard->GetPage(entry._Name);
      look.entries.push_back(platform::Narrow(entry._Name) + "(" +
                             (named != nullptr ? named->GetRuntimeClass()->m_lpszClassName : "no page") + ")");
    }
    try {
      look.savedTarget = wizard->GetWizardVariable(L"tb1_mode_blk_target").GetIntValue();
    } catch (const std::exception&) {
      look.savedTarget = -1;
    }
  }
  AbortListLooks().push_back(look);
  return true;
}

// The steps with every --look noting the abort list instead.
Steps NotingAbortLists(Steps steps) {
  for (std::string& step : steps)
    if (step == "--look") step = "--abort-list";
  return steps;
}

bool EndsAbortPath(const std::string& entry) {
  return entry.find("(CalibrationReturnToNormal)") != std::string::npos ||
         entry.find("(ReturnToAutoMode)") != std::string::npos || entry.find("(no page)") != std::string::npos;
}

TEST_F(WizardExitsTest, EveryRoundOfTheSensorTrimStartsFromTheAbortListOfAFreshRound) {
  frame::AddUserStepOption({"--abort-list", "NAME", "note the page and the wizard's abort list (tests)",
                            AbortListStep, {}});
  // Only the Exit of a round with a trim asks for the calibration record: later rounds without one go
  // straight back to the sensor choice.
  const Steps laterRounds = NextRoundUnits(2) + UnitsToChoice(2) + ExitWithoutTrim() + NextRoundUnits(1) +
                            UnitsToChoice(1) + ExitWithoutTrim() + NextRoundUnits(2) + UnitsToChoice(2) +
                            ChoiceToEntry();
  struct Case {
    const char* name;
    Steps device;
    Steps steps;
    std::vector<std::string> fresh;  // the list a round starts from
  };
  const Case cases[] = {
      {"block in Auto", kTrimDevice, FirstRoundTrimmed() + laterRounds, {"ReturnToAutoMode(ReturnToAutoMode)"}},
      {"block found out of service",
       kTrimDevice + Steps{"--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128"},
       FirstRoundTrimmed(false) + laterRounds,
       {}},
      // A first round left by Exit without a trim: the next round starts afresh too.
      {"first round without a trim", kTrimDevice,
       ToUnits(1) + UnitsToChoice(1) + ExitWithoutTrim() + NextRoundUnits(2) + UnitsToChoice(2) + ChoiceToEntry(),
       {"ReturnToAutoMode(ReturnToAutoMode)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AbortListLooks().clear();
    const Outcome run = Run({c.name, kSensorTrim, Steps{"--sim-reset"} + c.device, NotingAbortLists(c.steps)});
    std::string seen;
    for (const AbortListLook& look : AbortListLooks()) seen += look.name + " on " + look.page + "\n";
    ASSERT_EQ(run.code, 0) << run.Transcript() << seen;
    int roundStarts = 0;
    for (const AbortListLook& look : AbortListLooks()) {
      std::string list;
      for (const std::string& entry : look.entries) list += entry + " ";
      SCOPED_TRACE(look.name + " on " + look.page + ": " + list);
      if (look.page == "SelectSensorTrim") {
        ++roundStarts;
        EXPECT_EQ(look.entries, c.fresh);
      }
      // An entry that ends the abort path (it empties the list) must not stand before an undo.
      bool ended = false;
      for (const std::string& entry : look.entries) {
        if (entry.find("(TrimNotDone)") != std::string::npos) {
          EXPECT_FALSE(ended);
        }
        ended = ended || EndsAbortPath(entry);
      }
    }
    EXPECT_GE(roundStarts, 2) << run.Transcript();
    // Each Exit goes where its round asks: the record after a trim, else the sensor choice.
    for (const AbortListLook& look : AbortListLooks()) {
      if (look.name == "date") {
        EXPECT_EQ(look.page, "EnterCalibratationDate") << seen;
      } else if (look.name == "sensor choice") {
        EXPECT_EQ(look.page, "SelectSensorTrim") << seen;
      }
    }
  }
}

}  // namespace
}  // namespace wizard_exits_scenario_test
