// The sensor configuration method (function 5000) run by `dtmframe method`
// against the simulated transmitter, with the device's own DTM and data
// folder: what the transmitter holds afterwards, read back with `dtmframe
// read`, and a picture of the steps for a person to look at.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/device/methods/MethodPictures.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace {

using frame_test::CommandResult;
using frame_test::Contains;
using frame_test::RunCommand;

using method_test::Picture;

class SensorConfigCommandTest : public frame_test::DeviceProjectTest {
 protected:
  CommandResult Method(const std::vector<std::string>& steps) {
    std::vector<std::string> args = {"method", project_, "5000"};
    args.insert(args.end(), steps.begin(), steps.end());
    return RunCommand(args);
  }
  std::string Read(const std::string& item) {
    const CommandResult read = RunCommand({"read", project_, item});
    EXPECT_EQ(read.code, 0) << read.out << read.err;
    const std::size_t at = read.out.find("  " + item + " ");
    return at == std::string::npos ? std::string() : read.out.substr(at, read.out.find('\n', at) - at);
  }
};

// Sensor 1 as a Pt 100 on 2 wires with damping, offset and the units of the
// AI block on channel 1; the block ends in Auto as it started.
TEST_F(SensorConfigCommandTest, SensorOneIsConfiguredAndTheBlocksReturnToAuto) {
  const CommandResult run = Method(
      {"--png", Picture("sensor_config_choice.png"), "--press", "2207", "--press", "Next", "--png",
       Picture("sensor_config_out_of_service.png"), "--press", "Next", "--wait", "1000", "--set",
       "tb1_sensor_type_1=128", "--png", Picture("sensor_config_type.png"), "--press", "1", "--set",
       "tb1_sensor_connection_1=2", "--png", Picture("sensor_config_connection.png"), "--press", "1", "--press",
       "3020", "--press", "Next", "--set", "actualvalue=2", "--png", Picture("sensor_config_damping.png"), "--press",
       "1", "--png", Picture("sensor_config_filter.png"), "--press", "1", "--set", "tb1_user_2w_offset1=1.5", "--png",
       Picture("sensor_config_offset.png"), "--press", "1", "--png", Picture("sensor_config_units_question.png"),
       "--press", "3000", "--press", "Next", "--wait", "5500", "--png", Picture("sensor_config_ai_warning.png"),
       "--press", "Next", "--wait", "5500", "--png", Picture("sensor_config_ai_out_of_service.png"), "--press", "Next",
       "--png", Picture("sensor_config_units.png"), "--press", "1", "--press", "Next", "--wait", "5500", "--png",
       Picture("sensor_config_ai_auto.png"), "--press", "Next", "--wait", "1500", "--png",
       Picture("sensor_config_complete.png"), "--press", "Finish"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(Read("tb1_sensor_connection_1"), "2-wire")) << Read("tb1_sensor_connection_1");
  EXPECT_TRUE(Contains(Read("tb1_user_2w_offset1"), "= 1.50 Ohm")) << Read("tb1_user_2w_offset1");
  EXPECT_TRUE(Contains(Read("tb1_primary_value_damping1"), "= 2.00")) << Read("tb1_primary_value_damping1");
  EXPECT_TRUE(Contains(Read("tb1_mode_blk_target"), "= Auto"));
  EXPECT_TRUE(Contains(Read("ai1_mode_blk_target"), "= Auto"));
}

TEST_F(SensorConfigCommandTest, NoneIsRefusedWithoutReachingTheTransmitter) {
  const CommandResult run =
      Method({"--press", "2208", "--press", "Next", "--press", "Next", "--wait", "1000", "--press", "1", "--set",
              "tb1_sensor_connection_2=250", "--press", "1", "--png", Picture("sensor_config_none_refused.png")});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(Read("tb1_sensor_connection_2"), "3-wire")) << Read("tb1_sensor_connection_2");
}

}  // namespace
