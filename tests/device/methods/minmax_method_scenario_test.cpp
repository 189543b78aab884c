// The min/max tracking methods run by `dtmframe method` against the
// simulated transmitter: the tracking parameter set with the block taken Out
// of Service and back, and the reset codes with the values they clear.
#include <string>
#include <vector>

#include "tests/device/methods/MethodPictures.h"
#include "tests/device/methods/MethodScenario.h"

namespace minmax_scenario_test {

using method_scenario::Outcome;
using method_scenario::Scenario;

// Each test hands a scripted run to Run and judges the Outcome: the exit code, the pages and
// messages captured at each look, and the values written to an item in order. ReadBack then
// queries the simulated device separately, so a test can check the state that was left behind as
// well as the writes. Exit code and look count are asserted before any look is indexed, since an
// index past the end would be undefined behaviour.
constexpr int kConfigureMinMax = 4025;

using method_test::Picture;

// Adds nothing to the base, which supplies Run and ReadBack; it only gives these tests their own
// suite name.
class MinMaxScenarioTest : public method_scenario::MethodScenarioTest {};

TEST_F(MinMaxScenarioTest, ABlockInAutoIsTakenOutOfServiceAndReturnedToAuto) {
  const Outcome run = Run({"in auto", kConfigureMinMax, {},
                           {"--look", "start", "--press", "Next", "--look", "oos", "--png",
                            Picture("minmax_oos.png"), "--press", "Next", "--wait", "1000", "--png",
                            Picture("minmax_value.png"), "--set", "tb1_minmax_track_enable=0", "--press", "Next",
                            "--wait", "1500", "--look", "end"}});
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 3u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "ConfigureMinMaxTracking");
  EXPECT_EQ(run.looks[1].page, "GoOOSMethodPage");
  EXPECT_EQ(run.looks[2].page, "DtmMethodMessage");
  EXPECT_EQ(run.looks[2].message,
            L"The method is complete. The block the method had taken Out of Service was returned to Auto mode. Press "
            L"Finish to close it.");
  EXPECT_EQ(run.Writes(L"tb1_minmax_track_enable"), std::vector<std::string>{"0"});
  // The whole list is compared, so an extra or reordered write fails: 128 takes the block Out of
  // Service, then 8 returns it to Auto. The outer parentheses keep the macro from splitting the
  // braces at their comma.
  EXPECT_EQ(run.Writes(L"tb1_mode_blk_target"), (std::vector<std::string>{"128", "8"}));
  EXPECT_NE(ReadBack({"tb1_mode_blk_target"}).find("Auto"), std::string::npos);
}

TEST_F(MinMaxScenarioTest, ABlockOutOfServiceIsWrittenWithoutAModeChange) {
  // Target and actual both start at 128, so one Next reaches the value page; from Auto it takes
  // two, with the Out of Service page between.
  const Outcome run = Run({"out of service", kConfigureMinMax, {"--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128"},
                           {"--press", "Next", "--wait", "1000", "--look", "value", "--set",
                            "tb1_minmax_track_enable=0", "--press", "Next", "--look", "end"}});
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 2u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "ConfigureMinMaxTrackingValue");
  EXPECT_EQ(run.looks[1].message,
            L"The method is complete. The method did not change the mode of the sensor transducer block: it stays in "
            L"Out of Service mode. Press Finish to close it.");
  EXPECT_EQ(run.Writes(L"tb1_minmax_track_enable"), std::vector<std::string>{"0"});
  // Even a repeated write of 128 would fail here.
  EXPECT_TRUE(run.Writes(L"tb1_mode_blk_target").empty());
}

// One row per reset function: the code written and the page shown then; the
// tracked values the code names start again from the value they track.
TEST_F(MinMaxScenarioTest, EachResetFunctionWritesItsCodeAndClearsWhatItNames) {
  struct Row {
    int function;
    std::string code;
    std::wstring message;
    const char* cleared;  // a minimum item that takes its tracked value
    const char* value;    // the value it tracks
  };
  const Row rows[] = {
      {3010, "0", L"The minimum and maximum of sensor 1 have been reset.", "tb1_float_min_1", "tb1_primary_value_1_value"},
      {3000, "1", L"The minimum and maximum of sensor 2 have been reset.", "tb1_float_min_2", "tb1_primary_value_2_value"},
      {4035, "2", L"The minimum and maximum of the differential temperature have been reset.", "tb1_float_min_diff",
       "tb1_differential_temperature_value"},
      {4040, "3", L"The minimum and maximum of the terminal temperature have been reset.", "tb1_float_min_sv",
       "tb1_secondary_value"},
      {4043, "6", L"Every tracked minimum and maximum has been reset.", "tb1_float_min_1", "tb1_primary_value_1_value"},
  };
  // A failed ASSERT leaves the whole test, so the rows after it do not run.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.function);
    // The reset gives each row a fresh device. Without it, the last row could pass on the sensor 1
    // minimum that the first row had already cleared.
    const Outcome run = Run({"reset", row.function, {"--sim-reset"}, {"--look", "start", "--press", "Next", "--look", "end"}});
    ASSERT_EQ(run.code, 0) << run.Transcript();
    ASSERT_EQ(run.looks.size(), 2u) << run.Transcript();
    EXPECT_EQ(run.Writes(L"tb1_minmax_track_reset"), std::vector<std::string>{row.code});
    EXPECT_EQ(run.looks[1].message, row.message);
    const std::string read = ReadBack({row.cleared, row.value});
    SCOPED_TRACE(read);
    // Both lines end in the same number.
    std::vector<std::string> numbers;
    std::istringstream lines(read);
    for (std::string line; std::getline(lines, line);) {
      // The number is what follows the last separator: a line ending in "= 21.5" gives "21.5".
      // With no separator, npos + 1 wraps to 0 and the whole line is taken.
      const std::size_t last = line.find_last_of(" \t=");
      if (line.find(row.cleared) != std::string::npos || line.find(row.value) != std::string::npos)
        numbers.push_back(line.substr(last + 1));
    }
    ASSERT_EQ(numbers.size(), 2u);
    // The numbers are compared as text, so 21.5 and 21.50 would count as different.
    EXPECT_EQ(numbers[0], numbers[1]);
  }
}

TEST_F(MinMaxScenarioTest, AnUnusedSensorGetsTheUpperValueOne) {
  // The script presses nothing, so the upper values are expected to be written without any Next.
  const Outcome run = Run({"sensor 2 unused", 3000,
                           {"--sim", "tb1_sensor_type_2=65534", "--sim", "tb1_float_Sensor2_Upper=0"},
                           {"--look", "start"}});
  ASSERT_EQ(run.code, 0) << run.Transcript();
  EXPECT_EQ(run.Writes(L"tb1_float_Sensor2_Upper"), std::vector<std::string>{"1"});
  EXPECT_EQ(run.Writes(L"tb1_float_Sensor1_Upper"), std::vector<std::string>{"850"});
}

}  // namespace minmax_scenario_test
