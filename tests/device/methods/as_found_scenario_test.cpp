// Methods given up on the way - Cancel, an abort page, a start check that
// ends the method, or a dtmframe command that ends with the method still
// open - run by `dtmframe method` against the simulated transmitter: the
// device read back afterwards with `dtmframe read` is as it was found.
#include <string>
#include <vector>

#include "tests/device/methods/MethodScenario.h"

namespace as_found_scenario_test {
namespace {

using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::Waits;
using method_scenario::operator+;
using Steps = std::vector<std::string>;

struct Row {
  Scenario scenario;
  std::vector<std::string> items;  // read before and after: the same lines
  std::string lastPage;            // the page of the last --look ("" not checked)
};

class AsFoundScenarioTest : public method_scenario::MethodScenarioTest {
 protected:
  // The lines one `dtmframe read` of the items prints, one per item.
  std::vector<std::string> ReadBack(const std::vector<std::string>& items) { return ReadLines(items); }

  // The device as the row's options set it up, without running anything.
  std::vector<std::string> FoundState(const Row& row) {
    // A new transmitter each time: the rows of a test share one project.
    std::vector<std::string> args = {"read", project_, "--sim-reset"};
    for (const std::string& option : row.scenario.device) args.push_back(option);
    args.insert(args.end(), row.items.begin(), row.items.end());
    const frame_test::CommandResult setUp = frame_test::RunCommand(args);
    EXPECT_EQ(setUp.code, 0) << setUp.out << setUp.err;
    return ReadBack(row.items);
  }

  // Runs the row and compares the device with the one found; the run for further checks.
  Outcome Check(const Row& row) {
    const std::vector<std::string> found = FoundState(row);
    const Outcome run = Run(row.scenario);
    EXPECT_EQ(run.code, 0) << run.Transcript();
    if (!row.lastPage.empty()) {
      EXPECT_FALSE(run.looks.empty()) << run.Transcript();
      if (!run.looks.empty()) {
        EXPECT_EQ(run.looks.back().page, row.lastPage) << run.Transcript();
      }
    }
    EXPECT_EQ(ReadBack(row.items), found) << run.Transcript();
    return run;
  }
};

// Sensor configuration of sensor 1 up to the units of its AI block (on channel 1).
Steps SensorOneToTheAIUnits() {
  return {"--press", "2207", "--press", "Next", "--press", "Next", "--wait", "1000", "--set", "tb1_sensor_type_1=128",
          "--press", "1", "--set", "tb1_sensor_connection_1=2", "--press", "1", "--press", "3020", "--press", "Next",
          "--set", "actualvalue=2", "--press", "1", "--press", "1", "--set", "tb1_user_2w_offset1=1.5", "--press", "1",
          "--press", "3000", "--press", "Next", "--wait", "5500", "--press", "Next", "--wait", "5500", "--press",
          "Next", "--look", "units"};
}

TEST_F(AsFoundScenarioTest, SensorConfigurationGivenUpLeavesSensorsAndBlocksAsFound) {
  const Row rows[] = {
      // Cancel on the units page: the AI block back in Auto before the abort page asks for the sensor block.
      {{"cancel with the AI block out of service", 5000, {},
        SensorOneToTheAIUnits() + Steps{"--press", "Cancel", "--look", "abort choice"}},
       {"ai1_mode_blk_target", "ai1_mode_blk_actual", "tb1_mode_blk_target"},
       "AbortSendConfigSnsr"},
      // Sensor 2 chosen beside a 4-wire sensor 1: the type written is taken back on Cancel.
      {{"cancel beside a 4-wire sensor 1", 5000,
        {"--sim", "tb1_sensor_connection_1=4", "--sim", "tb1_sensor_type_2=65534", "--sim",
         "tb1_sensor_connection_2=250"},
        {"--press", "2208", "--press", "Next", "--press", "Next", "--wait", "1000", "--set", "tb1_sensor_type_2=128",
         "--press", "1", "--look", "4-wire", "--press", "Cancel", "--look", "abort choice"}},
       {"tb1_sensor_type_2", "tb1_sensor_connection_2", "tb1_sensor_type_1", "tb1_sensor_connection_1",
        "tb1_mode_blk_target"},
       "AbortSendConfigSnsr"},
      // Exit on the coefficient choice of a user-defined sensor: what was written goes back, and the way
      // out of a Cancel asks for the block's mode (Auto, as proposed) before the last page.
      {{"exit on the coefficient choice", 5000, {},
        {"--press", "2207", "--press", "Next", "--press", "Next", "--wait", "1000", "--set", "tb1_sensor_type_1=32768",
         "--press", "1", "--set", "tb1_sensor_connection_1=4", "--press", "1", "--look", "coefficients", "--press",
         "2210", "--press", "Next", "--look", "mode choice", "--press", "Next", "--press", "Next", "--look", "end"}},
       {"tb1_sensor_type_1", "tb1_sensor_connection_1", "tb1_mode_blk_target"},
       "DtmMethodMessage"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scenario.name);
    Check(row);
  }
}

TEST_F(AsFoundScenarioTest, ASensorTrimCancelledBeforeATrimPointKeepsTheUserTrim) {
  const Row row{{"cancel on the calibrator choice", 10100,
                 {"--sim", "tb1_sensor_cal_method_1=104", "--sim", "tb1_cal_point_lo_1=5", "--sim",
                  "tb1_cal_point_hi_1=95"},
                 Steps{"--press", "Next", "--wait", "500", "--press", "Sensor 1", "--press", "Next", "--press", "Next",
                       "--look", "calibrator", "--press", "Cancel", "--look", "trim not done", "--press", "Next"} +
                     Waits(1400, 200) + Steps{"--wait", "1500", "--look", "end"}},
                {"tb1_sensor_cal_method_1", "tb1_cal_point_lo_1", "tb1_cal_point_hi_1", "tb1_mode_blk_target"},
                ""};
  const Outcome run = Check(row);
  // The undo ran and left the user trim found, which the device still held: no factory trim was written; nor a
  // calibrator mode the user never chose, which the device holds off as found.
  EXPECT_TRUE(run.Writes(L"tb1_sensor_cal_method_1").empty()) << run.Transcript();
  EXPECT_TRUE(run.Writes(L"tb1_calibrator_mode").empty()) << run.Transcript();
}

TEST_F(AsFoundScenarioTest, HotBackupStartChecksEndTheMethodWithoutWriting) {
  const Row rows[] = {
      // The method's only page closes it (a Finish button).
      {{"write lock", 10000, {"--sim", "rb_write_lock=2"}, {"--look", "start", "--press", "Finish"}},
       {"tb1_mode_blk_target", "tb1_feature_enable"},
       "DtmMethodMessage"},
      // The user left the sensor block out of service; the method must not put it in Auto. Its abort page,
      // with nothing left to undo, is its last page (a Finish button).
      {{"input selector on hot backup", 10000,
        {"--sim", "isel_select_type=6", "--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128"},
        {"--look", "start", "--press", "Finish"}},
       {"tb1_mode_blk_target", "tb1_feature_enable"},
       "AbortOnError"},
      {{"sensor 2 not used", 10000,
        {"--sim", "tb1_sensor_type_2=65534", "--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128"},
        {"--look", "start", "--press", "Finish"}},
       {"tb1_mode_blk_target", "tb1_feature_enable"},
       "AbortOnError"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scenario.name);
    const Outcome run = Check(row);
    EXPECT_TRUE(run.AllWrites().empty()) << run.Transcript();
    EXPECT_EQ(run.out.find("still open"), std::string::npos) << run.Transcript();
    EXPECT_EQ(run.looks.back().message.rfind(L"Please wait", 0), std::wstring::npos) << run.Transcript();
  }
}

// The command ends with the method in the middle: the method host gives it
// up through its abort path before it closes it, and says so.
TEST_F(AsFoundScenarioTest, ACommandThatEndsInTheMiddleOfAMethodRunsItsAbortPath) {
  const Row rows[] = {
      {{"offset method, block out of service", 4030, {}, {"--press", "Next", "--look", "choice"}},
       {"tb1_mode_blk_target", "tb1_mode_blk_actual"},
       ""},
      {{"min/max tracking, block out of service", 4025, {}, {"--press", "Next", "--press", "Next", "--look", "value"}},
       {"tb1_mode_blk_target", "tb1_mode_blk_actual"},
       "ConfigureMinMaxTrackingValue"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scenario.name);
    const Outcome run = Check(row);
    EXPECT_NE(run.out.find("The method was still open: it was cancelled and its abort path ran"), std::string::npos)
        << run.Transcript();
  }
  // A method that reached its end is closed as it is.
  const Outcome ended = Run({"ended", 4030, {"--sim", "rb_write_lock=2"}, {"--press", "Next"}});
  EXPECT_EQ(ended.out.find("still open"), std::string::npos) << ended.Transcript();
}

}  // namespace
}  // namespace as_found_scenario_test
