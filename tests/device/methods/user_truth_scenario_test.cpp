// What the last page of a method tells its user against what the device
// keeps, for the ways out whose page used to leave something out or say
// something else: each row run by `dtmframe method` against the simulated
// transmitter, the device read back in a new frame.
// - The upper value of sensor 2's trend scale that a method's start sets
//   (sensor 2 not used) stays however the method ends: every page it ends on
//   names it, the complete page and a method's own Finish pages too.
// - A page says what the user chose: an Exit of the SPM set-up (10200) or of
//   the coefficient choice (5000) ends as the user chose, not as stopped; a
//   baseline reset (3150, 3170) whose diagnostic is off ends on the page that
//   says so, not as cancelled; the master reset's "Run" (1048) restarts
//   nothing, on the page after the write as on the last.
// - A block found in a mode the device does not take back (the transducer
//   block's target Manual, an AI block in Cascade) is left in Auto, and the
//   last page says so; a block no page took out of its mode is left alone.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/device/methods/MethodScenario.h"

namespace user_truth_scenario_test {
namespace {

using method_scenario::ExitRow;
using method_scenario::Kept;
using method_scenario::Look;
using method_scenario::Outcome;
using method_scenario::WalkInput;
using method_scenario::operator+;
using Steps = std::vector<std::string>;

using method_scenario::kCancelled;
using method_scenario::kComplete;
using method_scenario::kNotTakenBackEnd;
using method_scenario::kReturnedToAuto;
using method_scenario::kStopped;

constexpr wchar_t kTrendScaleStays[] =
    L"Sensor 2 is not used: the upper value of its trend scale was set to 1.0 and stays so.";
constexpr wchar_t kTransducerPutInAuto[] =
    L"The device does not take back the mode the sensor transducer block was found in (Manual): the block is in "
    L"Auto mode, not in the mode it was found in.";
constexpr wchar_t kTransducerStaysManual[] =
    L"The method did not change the mode of the sensor transducer block: it stays in Manual mode.";

// One way out: the exit row (its last look is the method's last page, named
// "end"), what the user enters on the way (--next-page), texts that looks on
// the way show (by look name) and texts the last page must not hold.
struct Row {
  ExitRow exit;
  std::vector<WalkInput> inputs = {};
  std::vector<std::pair<std::string, std::wstring>> looks = {};
  std::vector<std::wstring> notOnLastPage = {};
  // Texts no look of the run shows.
  std::vector<std::wstring> notOnAnyPage = {};
  // Also run with every block following a new target 300 ms late.
  bool late = false;
  // What the command's "did not complete" line names: "" when the command
  // does not fail (the device as found, or as the user's steps set it).
  std::string notComplete = {};
};

// "--look-8082 NAME": notes the active page as --look does, with the text of
// its label 8082 (the master reset's page after the write shows it there).
bool Look8082(const frame::UserStep& step, frame::UserStepContext& context, std::string* error) {
  if (!method_scenario::detail::LookStep(step, context, error)) return false;
  Look& look = method_scenario::detail::Looks().back();
  CPropertySheet* sheet = method_scenario::detail::SheetUnder(context.window);
  CPropertyPage* page = sheet != nullptr ? sheet->GetActivePage() : nullptr;
  HWND label = page != nullptr && page->m_hWnd != nullptr ? ::GetDlgItem(page->m_hWnd, 8082) : nullptr;
  com::ComPtr<IDtmControl> control;
  IUnknown* unknown = label != nullptr ? platform::ui::HostedControlUnknown(label) : nullptr;
  if (unknown != nullptr && SUCCEEDED(unknown->QueryInterface(uuidof<IDtmControl>(), control.OutVoid()))) {
    com::Bstr name;
    control->get_Name(name.Out());
    look.message = name.str();
  }
  return true;
}

class UserTruthTest : public method_scenario::WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    frame::AddUserStepOption({"--look-8082", "NAME", "--look with the text of label 8082 (tests)", Look8082, {}});
  }

  void CheckRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      for (bool delayed : {false, true}) {
        if (delayed && !row.late) continue;
        ExitRow exit = row.exit;
        if (delayed)
          exit.scenario.device = exit.scenario.device + method_scenario::ModeDelayOptions() +
                                 Steps{"--sim-mode-delay", "ai1=300", "--sim-mode-delay", "ai2=300"};
        SCOPED_TRACE(exit.scenario.name + (delayed ? ", blocks 300 ms late" : ""));
        const Outcome run = CheckWalkExit(exit, row.inputs);
        ASSERT_FALSE(run.looks.empty()) << run.Transcript();
        const Look& last = run.looks.back();
        EXPECT_EQ(last.name, "end") << run.Transcript();
        EXPECT_TRUE(last.finish) << "the method did not end on a Finish page\n" << run.Transcript();
        for (const std::wstring& text : row.notOnLastPage)
          EXPECT_EQ(last.message.find(text), std::wstring::npos)
              << "the last page says \"" << platform::Narrow(text) << "\"\n" << run.Transcript();
        for (const std::wstring& text : row.notOnAnyPage)
          for (const Look& look : run.looks)
            EXPECT_EQ(look.message.find(text), std::wstring::npos)
                << look.name << " says \"" << platform::Narrow(text) << "\"\n" << run.Transcript();
        method_scenario::ExpectLooksShow(run, row.looks);
        if (row.notComplete.empty()) {
          EXPECT_EQ(run.notComplete, "") << run.Transcript();
        } else {
          EXPECT_NE(run.notComplete.find(row.notComplete), std::string::npos) << run.Transcript();
        }
      }
    }
  }

};

const Steps kToTheEnd = {"--end", "end"};
Steps WalkTo(int page) { return {"--next-page", std::to_string(page), "--look", "at"}; }
Steps CancelToTheEnd() { return {"--press", "Cancel", "--look", "cancel", "--end", "end"}; }

// What the walks enter on the way.
const std::vector<WalkInput> kDriftAlert = {{"ChooseSensorDriftAlert", -1, {"--set", "tb1_drift_alert=2"}},
                                            {"EnterSensorDriftAlert", -1, {"--set", "tb1_drift_alert_thresh=5"}},
                                            {"EnterDriftAlertDamping", -1, {"--set", "tb1_drift_alert_damping=2"}}};
const std::vector<WalkInput> kMinMax = {{"ConfigureMinMaxTrackingValue", -1, {"--set", "tb1_minmax_track_enable=0"}}};
const std::vector<WalkInput> kRestore = {
    {"EnterCalibratationPersonFactory", -1, {"--set", "tb1_sensor_cal_who_vis_1=J. SMITH"}},
    {"EnterCalLocFactory", -1, {"--set", "tb1_sensor_cal_loc_vis_1=LAB 2"}}};
const std::vector<WalkInput> kHotBackup = {
    {"SelectSensorHotbackup", -1, {"--press", "2208"}},
    {"SelectNewUnitsForHotBackupTwo", -1, {"--set", "ai2_xd_scale_units_index=1002"}}};
const std::vector<WalkInput> kSensorConfig = {
    {"SelectConfigureSensor", 1, {"--press", "Exit"}},
    {"SelectSensorTypeOne", -1, {"--set", "tb1_sensor_type_1=129"}},
    {"SelectSensorConnectionOne", -1, {"--set", "tb1_sensor_connection_1=2"}},
    {"EnterValForSnsrDamping", -1, {"--set", "actualvalue=2"}},
    {"SelectNewUnitsForSensorOne", -1, {"--set", "ai1_xd_scale_units_index=1002"}}};
const std::vector<WalkInput> kTrim = {{"SelectSensorTrim", 0, {"--press", "Sensor 1"}},
                                      {"SelectSensorTrim", 1, {"--press", "Exit"}},
                                      {"SelectSensorTrimUnits", -1, {"--set", "tb1_cal_unit_1=1001"}},
                                      {"SelectActiveCalibratorMode", -1, {"--press", "Active Calibrator Off"}},
                                      {"SelecWhichCalibrationPerform", 0, {"--press", "Lower Trim"}}};
const std::vector<WalkInput> kOffset = {{"SetRTD2WireOffsetValue", -1, {"--set", "local_offsetValue=12.5"}},
                                        {"SetRTD2WireOffset", 1, {"--press", "Exit"}}};

// ---- the trend scale a method's start sets ----

// Sensor 2 not used, with a trend scale whose upper value a method's start sets to 1.0.
const Steps kUnusedSensor2 = {"--sim", "tb1_sensor_type_2=65534", "--sim", "tb1_float_Sensor2_Upper=0"};
const Kept kScaleSet = {"tb1_float_Sensor2_Upper", "= 1.00"};

Row ScaleRow(const std::string& name, int function, const Steps& device, const Steps& steps,
             const std::vector<WalkInput>& inputs = {}) {
  return {{{name, function, kUnusedSensor2 + device, steps}, {"tb1_mode_blk_target"}, {kScaleSet}, kTrendScaleStays},
          inputs};
}

TEST_F(UserTruthTest, TheTrendScaleAMethodsStartSetIsNamedOnEveryPageItEndsOn) {
  Row notThermocouple = ScaleRow("baseline reset of a sensor that is no thermocouple", 3150, {},
                                 {"--press", "Next", "--look", "not a thermocouple", "--end", "end"});
  notThermocouple.looks = {{"not a thermocouple", L"Sensor 1 is not a thermocouple"}};
  notThermocouple.notOnLastPage = {kCancelled};
  // No page says that nothing was changed.
  notThermocouple.notOnAnyPage = {L"Nothing was changed"};
  Row diagnosticOff = ScaleRow("baseline reset, the diagnostic off", 3150,
                               {"--sim", "tb1_sensor_type_1=108", "--sim", "tb1_tc_resistance_snsr1_active=1"},
                               {"--press", "Next", "--look", "end"});
  Row complete = ScaleRow("min/max tracking set", 4025, {}, kToTheEnd, kMinMax);
  complete.looks = {{"end", kComplete}};
  CheckRows({
      complete,
      ScaleRow("min/max of sensor 1 reset", 3010, {}, {"--press", "Next", "--look", "end"}),
      ScaleRow("every min/max reset", 4043, {}, {"--press", "Next", "--look", "end"}),
      notThermocouple,
      diagnosticOff,
      ScaleRow("drift alert without sensor 2", 10400, {}, {"--press", "Next", "--end", "end"}),
      ScaleRow("2-wire offset, exit", 4030, {}, {"--press", "Next", "--wait", "1000", "--press", "Exit", "--end", "end"}),
      ScaleRow("sensor trim, exit", 10100, {}, {"--press", "Next", "--wait", "800", "--press", "Exit", "--end", "end"}),
  });
}

// ---- pages that say what the user chose ----

TEST_F(UserTruthTest, APageSaysWhatTheUserChoseAndWhatTheMethodFound) {
  const Steps spmRunning = {"--sim", "tb3_spm_active=255", "--sim", "tb3_spm1_block_type=257", "--sim",
                            "tb3_spm1_param_index=8", "--sim", "tb3_spm1_user_command=2"};
  const Steps toCoefficients = {"--press", "2207", "--press", "Next", "--press", "Next", "--wait", "1000", "--set",
                                "tb1_sensor_type_1=32768", "--press", "Next", "--set", "tb1_sensor_connection_1=4",
                                "--press", "Next", "--look", "coefficients"};
  Row spmExit{{{"SPM set-up: Exit while the algorithm runs", 10200, spmRunning,
                {"--wait", "23000", "--press", "3044", "--press", "Next", "--press", "3050", "--press", "Next",
                 "--look", "running", "--press", "Exit", "--press", "Next", "--look", "end"}},
               {"tb3_spm_active", "tb3_spm1_block_type", "tb3_spm1_param_index"},
               {},
               L"Exiting without changing the configuration of the statistical process monitor: the channel and "
               L"monitoring are as they were found. Press Finish to close it."}};
  spmExit.notOnLastPage = {kStopped, kCancelled};
  Row coefficientExit{{{"sensor configuration: Exit on the coefficients' form", 5000, {},
                        toCoefficients + Steps{"--press", "2210", "--press", "Next", "--end", "end"}},
                       {"tb1_sensor_type_1", "tb1_sensor_connection_1", "tb1_mode_blk_target"},
                       {},
                       L"The method was ended without writing coefficients. No configuration value the method "
                       L"wrote was kept. The transducer block has returned to Auto mode."}};
  coefficientExit.notOnLastPage = {kStopped, kCancelled};
  CheckRows({spmExit, coefficientExit});

  // Nobody cancelled a baseline reset whose diagnostic is off: the page that says so ends the method.
  std::vector<Row> rows;
  for (const std::string n : {"1", "2"}) {
    Row off{{{"baseline reset of sensor " + n + ", its diagnostic off", n == "1" ? 3150 : 3170,
              {"--sim", "tb1_sensor_type_" + n + "=108", "--sim", "tb1_tc_resistance_snsr" + n + "_active=1"},
              {"--press", "Next", "--look", "end"}},
             {"tb1_tc_resistance_snsr" + n + "_active", "tb1_tc_resistance_snsr" + n + "_baseline_value"},
             {},
             L"The thermocouple diagnostic of this sensor is off, so no baseline can be learnt: the baseline was "
             L"not reset."}};
    off.notOnLastPage = {kCancelled, kStopped};
    rows.push_back(off);
  }
  // "Run" is the device's normal operation: no page says a restart was sent.
  Row run{{{"master reset: Run", 1048, {},
            {"--press", "Next", "--press", "Next", "--set", "rb_restart=1", "--press", "Next", "--look-8082", "sent",
             "--press", "Next", "--look", "end"}},
           {"rb_restart"},
           {},
           L"The device had no reset: \"Run\" is its normal operation and restarts nothing."}};
  run.looks = {{"sent", L"The device was set to \"Run\", its normal operation: nothing was restarted."}};
  rows.push_back(run);
  CheckRows(rows);
}

// ---- what fails the command: a failure, not the user's own end nor a check ----

// A user's own Exit and a check at the start that says what to configure first leave the device as found: the
// page says that sentence alone and the command does not fail. A write the device refuses stops the method, and
// the command fails naming the item.
TEST_F(UserTruthTest, AnExitOrAStartCheckWithTheDeviceAsFoundPassesAndARefusedWriteFails) {
  const Steps displayOne = method_scenario::Waits(23000, 1000) + Steps{"--press", "3044", "--press", "Next"};
  Row displayExit{{{"display set-up: Exit on a display already set up", 10300, {},
                    displayOne + Steps{"--press", "3138", "--press", "Next", "--look", "end"}},
                   {"tb2_display_param_sel", "tb2_blk_type_1", "tb2_blk_tag_1"},
                   {},
                   L"Exiting without configuring the display"}};
  Row sensorNotUsed{{{"hot backup with sensor 2 not used", 10000, {"--sim", "tb1_sensor_type_2=65534"},
                      {"--look", "end"}},
                     {"tb1_mode_blk_target", "tb1_feature_enable"},
                     {},
                     L"Hot backup needs both sensors: a sensor is set to Not used. Configure both sensors and run "
                     L"the method again."}};
  Row resourceNotAuto{{{"sensor block mode with the resource block Out of Service", 1100,
                        {"--sim", "rb_mode_blk_actual=128"},
                        {"--look", "check", "--end", "end"}},
                       {"rb_mode_blk_actual", "tb1_mode_blk_target"},
                       {},
                       L"The resource block is not in Auto mode: put it in Auto mode first, then run the method "
                       L"again."}};
  // Its check page leads on to the page the method ends on, which opens with the check's sentence.
  resourceNotAuto.looks = {{"check", L"The resource block is not in Auto mode"}};
  for (Row* row : {&displayExit, &sensorNotUsed, &resourceNotAuto})
    row->notOnLastPage = {kStopped, kCancelled, kComplete};
  Row displayRefused{{{"display set-up: the switch-off refused", 10300, {"--sim-refuse", "tb2_display_param_sel"},
                       displayOne + Steps{"--press", "3137", "--press", "Next", "--look", "end"}},
                      {"tb2_display_param_sel", "tb2_blk_type_1"},
                      {},
                      kStopped}};
  displayRefused.notComplete = "tb2_display_param_sel";
  Row driftRefused{{{"drift alert: the trend scale's start write refused", 10400,
                     {"--sim", "tb1_sensor_type_2=65534", "--sim-refuse", "tb1_float_Sensor2_Upper"},
                     {"--look", "end"}},
                    {"tb1_float_Sensor2_Upper", "tb1_mode_blk_target"},
                    {},
                    kStopped}};
  driftRefused.notComplete = "tb1_float_Sensor2_Upper";
  CheckRows({displayExit, sensorNotUsed, resourceNotAuto, displayRefused, driftRefused});
}

// ---- blocks found in a mode the device does not take back ----

const Steps kManual = {"--sim", "tb1_mode_blk_target=16"};
const Kept kTransducerInAuto = {"tb1_mode_blk_target", "= Auto"};

// The device keeps neither the found mode nor one the user chose: the command fails naming the mode.
const std::string kTransducerModeNotTakenBack =
    "the device did not take back the value found for the target mode of the sensor transducer block (tb1_mode_blk_target)";

Row ManualRow(const std::string& name, int function, const Steps& device, const Steps& steps,
              const std::vector<WalkInput>& inputs, bool late = false) {
  Row row{{{name, function, kManual + device, steps}, {}, {kTransducerInAuto}, kTransducerPutInAuto}, inputs};
  row.notOnLastPage = {kReturnedToAuto};
  row.late = late;
  row.notComplete = kTransducerModeNotTakenBack;
  return row;
}

// A Cancel before any page took the block out of its mode: nothing is written to it.
Row UntouchedRow(const std::string& name, int function, const Steps& device, const std::wstring& lastPage) {
  Row row{{{name, function, kManual + device, Steps{"--look", "first"} + CancelToTheEnd()},
           {"tb1_mode_blk_target"},
           {},
           lastPage}};
  row.notOnLastPage = {kReturnedToAuto, L"Auto mode"};
  return row;
}

TEST_F(UserTruthTest, ATransducerBlockFoundInManualIsLeftInAutoAndTheLastPageSaysSo) {
  const Steps hotBackup = {"--sim", "ai2_channel_enum_AI=13"};
  const Steps trim = {"--sim", "tb1_sensor_cal_method_1=104", "--sim", "tb1_cal_unit_1=1002", "--sim",
                      "tb1_sensor_type_2=128"};
  std::vector<Row> rows = {
      ManualRow("drift alert set", 10400, {}, kToTheEnd, kDriftAlert),
      ManualRow("min/max tracking set", 4025, {}, kToTheEnd, kMinMax),
      ManualRow("factory calibration restored", 3160, {"--sim", "tb1_sensor_cal_method_1=104"}, kToTheEnd, kRestore),
      ManualRow("hot backup set", 10000, hotBackup, kToTheEnd, kHotBackup, true),
      // After the trim started (the connect prompt).
      ManualRow("sensor trim cancelled after its trim started", 10100, trim, WalkTo(6) + CancelToTheEnd(), kTrim,
                true),
      ManualRow("sensor trim cancelled on its units page", 10100, trim, WalkTo(2) + CancelToTheEnd(), kTrim),
      ManualRow("2-wire offset cancelled on its choice", 4030, {}, WalkTo(1) + CancelToTheEnd(), kOffset),
      UntouchedRow("sensor configuration cancelled on its first page", 5000, {},
                   std::wstring(kCancelled) + L" The method wrote no configuration value to the device. " +
                       kTransducerStaysManual),
      UntouchedRow("hot backup cancelled on its first page", 10000, hotBackup, kTransducerStaysManual),
      UntouchedRow("2-wire offset cancelled on its first page", 4030, {}, kTransducerStaysManual),
      UntouchedRow("drift alert cancelled on its first page", 10400, {},
                   std::wstring(kCancelled) + L" " + kTransducerStaysManual + L" Press Finish"),
  };
  for (Row& row : rows) {
    if (row.exit.lastLook == kTransducerPutInAuto) {
      // The run to the end went through its steps, every one of them took effect, but the found mode was not
      // taken back; a Cancel after the change ends cancelled.
      row.looks = {{"end", row.exit.scenario.steps == kToTheEnd ? kNotTakenBackEnd : kCancelled}};
      row.notOnLastPage.push_back(kComplete);
    }
  }
  CheckRows(rows);
}

TEST_F(UserTruthTest, AnAIBlockFoundInCascadeIsLeftInAutoAndTheLastPageSaysSo) {
  const Kept ai1InAuto = {"ai1_mode_blk_target", "= Auto"};
  const Kept ai2InAuto = {"ai2_mode_blk_target", "= Auto"};
  const std::wstring ai1PutInAuto =
      L"The device does not take back the mode AI block 1 was found in (Cascade): the block is in Auto mode, not in "
      L"the mode it was found in.";
  const std::wstring ai2PutInAuto =
      L"The device does not take back the mode AI block 2 was found in (Cascade): the block is in Auto mode, not in "
      L"the mode it was found in.";
  const Steps hotBackup = {"--sim", "ai2_channel_enum_AI=13", "--sim", "ai2_mode_blk_target=4"};
  const Steps sensorConfig = {"--sim", "ai1_mode_blk_target=4"};
  // A run to the end went through its steps, each took effect, but the found mode was not taken back.
  std::vector<Row> rows = {
      {{{"hot backup set", 10000, hotBackup, kToTheEnd}, {"tb1_mode_blk_target"}, {ai2InAuto}, ai2PutInAuto},
       kHotBackup,
       {{"end", kNotTakenBackEnd}}},
      {{{"hot backup cancelled on the AI block's units", 10000, hotBackup, WalkTo(7) + CancelToTheEnd()},
        {"tb1_mode_blk_target", "ai2_xd_scale_units_index"},
        {ai2InAuto},
        ai2PutInAuto},
       kHotBackup,
       {{"end", kCancelled}}},
      {{{"sensor configuration set", 5000, sensorConfig, kToTheEnd},
        {"tb1_mode_blk_target"},
        {ai1InAuto},
        ai1PutInAuto},
       kSensorConfig,
       {{"end", kNotTakenBackEnd}}},
      {{{"sensor configuration cancelled on the AI block's units", 5000, sensorConfig,
         WalkTo(12) + CancelToTheEnd()},
        {"tb1_mode_blk_target", "ai1_xd_scale_units_index"},
        {ai1InAuto},
        ai1PutInAuto},
       kSensorConfig,
       {{"end", kCancelled}}},
  };
  for (Row& row : rows) {
    // No page says a block is left Out of Service (the transducer block the method took out of service is
    // named as returned to Auto).
    row.notOnLastPage = {L"in Out of Service mode", L"stays Out of Service", kComplete};
    row.late = true;
    const std::string block = row.exit.kept.front().item;
    // The block's target mode is named by its block.
    const std::map<std::string, std::string> blocks = {{"tb1_mode_blk_target", "the sensor transducer block"},
                                                       {"ai1_mode_blk_target", "AI block 1"},
                                                       {"ai2_mode_blk_target", "AI block 2"}};
    ASSERT_EQ(blocks.count(block), 1u) << block;
    row.notComplete = "the device did not take back the value found for the target mode of " + blocks.at(block) + " (" +
                      block + ")";
  }
  CheckRows(rows);
}

}  // namespace
}  // namespace user_truth_scenario_test
