// Every way out of the block service-state methods (3100, 3200), the master
// reset and processor restart (1048, 1049), the simulation methods (1200,
// 1205), the baseline resets (3150, 3170), the min/max resets (3000, 3010,
// 4035, 4040, 4043) and the RTD 2-wire offset (4030), run by `dtmframe
// method` against the simulated transmitter, once as it is and once with
// blocks that take 300 ms to follow a new target mode: Cancel on each page
// after the method's first write (on its first question where it writes
// nothing before the user confirms), the device read back in a new process.
// What is not a step the user completed is as the user found it; each row
// names what stays, and the text of the page the user is left on.
#include <string>
#include <vector>

#include "tests/device/methods/MethodScenario.h"

namespace other_exits_scenario_test {
namespace {

using method_scenario::ExitTableRow;
using method_scenario::Waits;
using method_scenario::operator+;
using Steps = std::vector<std::string>;

using method_scenario::kCancelled;
constexpr wchar_t kComplete[] = L"The method is complete.";

class OtherExitsTest : public method_scenario::ExitTableTest {};

// Cancel, a look at the page it leads to, then the way on to the last page.
Steps CancelToEnd() { return {"--press", "Cancel", "--look", "cancel", "--end", "end"}; }

// ---- block service-state methods ----

constexpr int kAllOutOfService = 3100;
constexpr int kReturnAllToService = 3200;

const std::vector<std::string> kBlockModes = {
    "rb_mode_blk_target",  "rb_mode_blk_actual",  "tb1_mode_blk_target", "tb1_mode_blk_actual",
    "tb2_mode_blk_target", "tb2_mode_blk_actual", "tb3_mode_blk_target", "tb3_mode_blk_actual"};

// Next on the start page, then `blocks` block pages, each 2500 ms to its
// result page; Next on each result page but the last.
Steps ThroughBlocks(int blocks) {
  Steps steps = {"--press", "Next"};
  for (int i = 0; i < blocks; ++i) {
    steps = steps + Steps{"--wait", "2500"};
    if (i + 1 < blocks) steps = steps + Steps{"--press", "Next"};
  }
  return steps;
}

// The blocks given Out of Service (target and actual).
Steps OutOfService(const std::vector<std::string>& blocks) {
  Steps steps;
  for (const std::string& block : blocks)
    steps = steps + Steps{"--sim", block + "_mode_blk_target=128", "--sim", block + "_mode_blk_actual=128"};
  return steps;
}

constexpr wchar_t kModesPutBack[] = L"each block it had changed was set back to the mode it was found in";
constexpr wchar_t kModesPutBackEnd[] = L"Each block the method had changed was set back to the mode it was found in.";

// Cancel on each block's result page, the blocks found as `device` sets them;
// and Next on the last one, which completes the method (every block stays in
// `chosen`, the mode the method puts them in).
std::vector<ExitTableRow> BlockServiceRows(const std::string& method, int function, const Steps& device,
                                           const std::string& chosen) {
  std::vector<ExitTableRow> rows;
  const char* names[] = {"resource", "sensor transducer", "LCD", "advanced diagnostics"};
  for (int blocks = 1; blocks <= 4; ++blocks) {
    rows.push_back({{{method + ": cancel on the " + names[blocks - 1] + " block's result", function, device,
                      ThroughBlocks(blocks) + CancelToEnd()},
                     kBlockModes,
                     {},
                     kModesPutBackEnd},
                    {{"cancel", kModesPutBack}, {"end", kCancelled}}});
  }
  std::vector<method_scenario::Kept> stays;
  for (const char* block : {"rb", "tb1", "tb2", "tb3"}) stays.push_back({block + std::string("_mode_blk_target"), chosen});
  rows.push_back(
      {{{method + ": completed", function, device, ThroughBlocks(4) + Steps{"--press", "Next", "--end", "end"}},
        {},
        stays,
        kComplete}});
  return rows;
}

TEST_F(OtherExitsTest, ACancelledAllOutOfServiceSetsBackEveryBlockItChanged) {
  std::vector<ExitTableRow> rows = BlockServiceRows("out of service", kAllOutOfService, {}, "= Out of Service");
  // A block found in the mode the method asks is left in it: only the others go back.
  rows.push_back({{{"out of service, the LCD block found so: cancel on its result", kAllOutOfService,
                    OutOfService({"tb2"}), ThroughBlocks(3) + CancelToEnd()},
                   kBlockModes,
                   {},
                   kModesPutBackEnd},
                  {{"cancel", kModesPutBack}, {"end", kCancelled}}});
  // Nothing changed yet: the method is cancelled without a put-back.
  rows.push_back({{{"out of service: cancel on the start page", kAllOutOfService, {}, CancelToEnd()},
                   kBlockModes,
                   {},
                   kCancelled},
                  {{"cancel", kCancelled}}});
  CheckExits(rows);
}

TEST_F(OtherExitsTest, ACancelledReturnAllToServiceSetsBackEveryBlockItChanged) {
  CheckExits(
      BlockServiceRows("to service", kReturnAllToService, OutOfService({"rb", "tb1", "tb2", "tb3"}), "= Auto"));
}

// ---- master reset and processor restart ----

constexpr int kMasterReset = 1048;
constexpr int kRestartProcessor = 1049;

// Through the warning and the acknowledgement to the type page, its read answered.
const Steps kToResetType = {"--press", "Next", "--press", "Next", "--wait", "1000", "--look", "type"};
constexpr wchar_t kReturnLoop[] = L"The loop may be returned to automatic control.";

TEST_F(OtherExitsTest, TheResetMethodsLeaveTheDeviceAsFoundUntilTheResetIsSent) {
  // A static value of the resource block that a reset to defaults puts back (initially 1).
  const Steps alertKey = {"--sim", "rb_alert_key=42"};
  const std::vector<ExitTableRow> rows = {
      {{{"master reset: cancel on the type", kMasterReset, alertKey, kToResetType + CancelToEnd()},
        {"rb_alert_key", "rb_restart"},
        {},
        kCancelled},
       {{"cancel", kReturnLoop}}},
      {{{"master reset: cancel on the confirmation of type 11", kMasterReset, alertKey,
         kToResetType + Steps{"--set", "rb_restart=11", "--press", "Next", "--look", "confirm"} + CancelToEnd()},
        {"rb_alert_key", "rb_restart"},
        {},
        kCancelled},
       {{"cancel", kReturnLoop}}},
      // The reset the user sent stays, and the method ends as after Next: it was not cancelled.
      {{{"master reset: cancel once the reset is sent", kMasterReset, alertKey,
         kToResetType + Steps{"--set", "rb_restart=3", "--press", "Next"} + CancelToEnd()},
        {"rb_restart"},
        {{"rb_alert_key", "= 1 "}},
        kReturnLoop},
       {{"cancel", kReturnLoop}}},
      // The restart is written after the page's 30 s, with both buttons held: the first question is the only Cancel.
      {{{"processor restart: cancel on the question", kRestartProcessor, alertKey, CancelToEnd()},
        {"rb_alert_key", "rb_restart"},
        {},
        kCancelled}},
  };
  CheckExits(rows);
}

// ---- simulation ----

constexpr int kSimulationEnableDisable = 1200;
constexpr int kSimulationDisable = 1205;

// Both methods write once the user has answered: Cancel on the question leaves the device as found.
TEST_F(OtherExitsTest, CancelOnASimulationQuestionLeavesTheSimulationAsFound) {
  const Steps allowed = {"--sim", "rb_block_err_3=1"};
  const std::vector<ExitTableRow> rows = {
      {{{"enable/disable, simulating: cancel on the question", kSimulationEnableDisable,
         allowed + Steps{"--sim", "rb_simulate_enable_disable=2"}, CancelToEnd()},
        {"rb_simulate_enable_disable"},
        {},
        kCancelled}},
      {{{"enable/disable, not simulating: cancel on the question", kSimulationEnableDisable,
         allowed + Steps{"--sim", "rb_simulate_enable_disable=1"}, CancelToEnd()},
        {"rb_simulate_enable_disable"},
        {},
        kCancelled}},
      {{{"disable: cancel on the question", kSimulationDisable, {"--sim", "rb_simulate_enable_disable=2"},
         CancelToEnd()},
        {"rb_simulate_enable_disable"},
        {},
        kCancelled}},
  };
  CheckExits(rows);
}

// ---- thermocouple baseline resets ----

constexpr int kResetBaselineSensor1 = 3150;
constexpr int kResetBaselineSensor2 = 3170;

// A licensed type K thermocouple as sensor N, its diagnostic running, a
// loop resistance of 9.75 ohms and a baseline of 10.25 ohms.
Steps RunningDiagnostic(const std::string& n, int active = 2) {
  return {"--sim", "tb1_sensor_type_" + n + "=108",
          "--sim", "tb1_tc_resistance_snsr1_tc_status=32",
          "--sim", "tb1_tc_resistance_snsr" + n + "_active=" + std::to_string(active),
          "--sim", "tb1_tc_resistance_snsr" + n + "_tc_resistance=9.75",
          "--sim", "tb1_tc_resistance_snsr" + n + "_baseline_value=10.25"};
}

TEST_F(OtherExitsTest, ACancelledBaselineResetSaysWhatTheDeviceHas) {
  std::vector<ExitTableRow> rows;
  for (const auto& [function, n] : {std::pair{kResetBaselineSensor1, std::string("1")},
                                    std::pair{kResetBaselineSensor2, std::string("2")}}) {
    const std::string active = "tb1_tc_resistance_snsr" + n + "_active";
    const std::string baseline = "tb1_tc_resistance_snsr" + n + "_baseline_value";
    // The device has learnt the new baseline when the result is shown: it stays, and the diagnostic runs as found.
    rows.push_back({{{"sensor " + n + ": cancel on the new baseline", function, RunningDiagnostic(n),
                      Steps{"--press", "Next", "--wait", "5100"} + Waits(21000, 1000) + Steps{"--look", "result"} +
                          CancelToEnd()},
                     {active},
                     {{baseline, "= 9.75"}},
                     L"The device has learnt the new baseline loop resistance: it stays."},
                    {{"result", L"The new baseline loop resistance is 9.75 ohms."}}});
    // A diagnostic that is off is not touched: nothing was written, nothing is being calculated, and the
    // page that says so is the method's last.
    rows.push_back({{{"sensor " + n + ": the diagnostic is off", function, RunningDiagnostic(n, 1),
                      Steps{"--press", "Next", "--look", "off", "--end", "end"}},
                     {active, baseline},
                     {},
                     L"the baseline was not reset"},
                    {{"off", L"is off"}}});
  }
  CheckExits(rows);
}

// ---- min/max resets ----

TEST_F(OtherExitsTest, CancelOnAMinMaxResetQuestionClearsNothing) {
  struct Reset {
    int function;
    const char* minimum;  // a tracked minimum the reset would clear
  };
  const Reset resets[] = {{3010, "tb1_float_min_1"},
                          {3000, "tb1_float_min_2"},
                          {4035, "tb1_float_min_diff"},
                          {4040, "tb1_float_min_sv"},
                          {4043, "tb1_float_min_1"}};
  std::vector<ExitTableRow> rows;
  for (const Reset& reset : resets) {
    rows.push_back({{{"reset " + std::to_string(reset.function) + ": cancel on the question", reset.function, {},
                      CancelToEnd()},
                     {reset.minimum, "tb1_float_Sensor1_Upper", "tb1_float_Sensor2_Upper"},
                     {},
                     kCancelled}});
  }
  // The start gives a sensor that is not used the trend scale upper value 1 before the first page (as every
  // min/max and offset method does): that refresh stays; the tracked values are as found.
  rows.push_back({{{"reset 3000, sensor 2 not used: cancel on the question", 3000,
                    {"--sim", "tb1_sensor_type_2=65534", "--sim", "tb1_float_Sensor2_Upper=0"}, CancelToEnd()},
                   {"tb1_float_min_2", "tb1_float_Sensor1_Upper"},
                   {{"tb1_float_Sensor2_Upper", "= 1"}},
                   kCancelled}});
  CheckExits(rows);
}

// ---- RTD 2-wire offset ----

constexpr int kRtd2WireOffset = 4030;

// The start refreshes the sensors' trend scales (the same values on this
// device) before the block is taken Out of Service: every page after that is
// after a write. Cancel asks in which mode to leave the block (Auto, as the
// block was found) and ends on the cancel page; an offset the user confirmed
// with Next stays, and the cancel page says so.
TEST_F(OtherExitsTest, ACancelledOffsetMethodLeavesTheBlockAsFoundAndSaysWhichOffsetStays) {
  const std::vector<std::string> found = {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_user_2w_offset1",
                                          "tb1_user_2w_offset2", "tb1_float_Sensor1_Upper", "tb1_float_Sensor2_Upper"};
  const std::vector<std::string> modesAndSensor2 = {"tb1_mode_blk_target", "tb1_mode_blk_actual",
                                                    "tb1_user_2w_offset2"};
  const Steps toChoice = {"--press", "Next", "--look", "choice"};
  const Steps toEntry = toChoice + Steps{"--press", "Next", "--look", "entry"};
  const Steps toOutcome =
      toEntry + Steps{"--set", "local_offsetValue=12.5", "--press", "Next", "--wait", "1500", "--look", "outcome"};
  constexpr wchar_t kOffsetStays[] = L"The 2-wire offset written before stays in the device.";
  const std::vector<std::pair<std::string, std::string>> onChoice = {{"choice", "SetRTD2WireOffset"}};
  const std::vector<std::pair<std::string, std::string>> onEntry = {{"choice", "SetRTD2WireOffset"},
                                                                    {"entry", "SetRTD2WireOffsetValue"}};
  const std::vector<ExitTableRow> rows = {
      {{{"cancel on the out of service question", kRtd2WireOffset, {}, Steps{"--look", "question"} + CancelToEnd()},
        found,
        {},
        kCancelled},
       {},
       {{"question", "GoOOSMethodPage"}}},
      {{{"cancel on the sensor choice", kRtd2WireOffset, {}, toChoice + CancelToEnd()}, found, {}, kCancelled},
       {},
       onChoice},
      {{{"cancel on the offset entry", kRtd2WireOffset, {}, toEntry + CancelToEnd()}, found, {}, kCancelled},
       {},
       onEntry},
      {{{"cancel on an offset out of range", kRtd2WireOffset, {},
         toEntry + Steps{"--set", "local_offsetValue=100.5", "--press", "Next", "--look", "range"} + CancelToEnd()},
        found,
        {},
        kCancelled},
       {{"range", L"Enter a 2-wire offset from 0 to 100 ohms."}},
       onEntry},
      {{{"cancel on the outcome of an offset written", kRtd2WireOffset, {}, toOutcome + CancelToEnd()},
        modesAndSensor2,
        {{"tb1_user_2w_offset1", "= 12.50 Ohm"}},
        kOffsetStays},
       {{"outcome", L"The 2-wire offset of sensor 1 has been updated."}, {"end", kCancelled}},
       onEntry},
      {{{"cancel on the sensor choice after an offset written", kRtd2WireOffset, {},
         toOutcome + Steps{"--press", "Next", "--look", "choice again"} + CancelToEnd()},
        modesAndSensor2,
        {{"tb1_user_2w_offset1", "= 12.50 Ohm"}},
        kOffsetStays},
       {{"end", kCancelled}},
       {{"choice again", "SetRTD2WireOffset"}}},
  };
  CheckExits(rows);
}

}  // namespace
}  // namespace other_exits_scenario_test
