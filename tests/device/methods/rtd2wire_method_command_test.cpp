// The RTD 2-wire offset method (function 4030) run by `dtmframe method`
// against the simulated transmitter, with the device's own DTM and data
// folder: what the transmitter holds afterwards, read back with `dtmframe
// read`, and a picture of each step for a person to look at.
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

class RTD2WireOffsetCommandTest : public frame_test::DeviceProjectTest {
 protected:
  CommandResult Method(const std::vector<std::string>& steps) {
    std::vector<std::string> args = {"method", project_, "4030"};
    args.insert(args.end(), steps.begin(), steps.end());
    return RunCommand(args);
  }
  // The line `dtmframe read` prints for the item.
  std::string Read(const std::string& item) {
    const CommandResult read = RunCommand({"read", project_, item});
    EXPECT_EQ(read.code, 0) << read.out << read.err;
    const std::size_t at = read.out.find("  " + item + " ");
    return at == std::string::npos ? std::string() : read.out.substr(at, read.out.find('\n', at) - at);
  }
};

TEST_F(RTD2WireOffsetCommandTest, BothSensorsGetTheOffsetAndTheBlockIsBackInAuto) {
  const CommandResult run =
      Method({"--png", Picture("run_out_of_service.png"), "--press", "Next", "--png", Picture("run_choice.png"),
              "--press", "Configure both the same", "--press", "Next", "--set", "local_offsetValue=12.5", "--png",
              Picture("run_entry.png"), "--press", "Next", "--wait", "1500", "--png", Picture("run_outcome.png"),
              "--press", "Next", "--press", "Exit", "--press", "Next", "--wait", "1500", "--png",
              Picture("run_complete.png"), "--press", "Finish"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "Method 4030 of TT-101 runs in the method host")) << run.out;
  EXPECT_TRUE(Contains(Read("tb1_user_2w_offset1"), "= 12.50 Ohm"));
  EXPECT_TRUE(Contains(Read("tb1_user_2w_offset2"), "= 12.50 Ohm"));
  EXPECT_TRUE(Contains(Read("tb1_mode_blk_target"), "= Auto"));
  EXPECT_TRUE(Contains(Read("tb1_mode_blk_actual"), "= Auto"));
}

TEST_F(RTD2WireOffsetCommandTest, AnOffsetOutOfRangeIsNotWrittenAndCancelReturnsTheBlockToAuto) {
  const CommandResult run =
      Method({"--press", "Next", "--press", "Next", "--set", "local_offsetValue=100.5", "--press", "Next", "--png",
              Picture("run_out_of_range.png"), "--press", "Next", "--press", "Cancel", "--png",
              Picture("run_abort_choice.png"), "--press", "Next", "--png", Picture("run_abort_outcome.png")});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(Read("tb1_user_2w_offset1"), "= 0.00 Ohm"));
  EXPECT_TRUE(Contains(Read("tb1_mode_blk_target"), "= Auto"));
}

TEST_F(RTD2WireOffsetCommandTest, WithTheWriteLockNothingIsWritten) {
  const CommandResult run = Method({"--sim", "rb_write_lock=2", "--png", Picture("run_write_lock.png"), "--press",
                                    "Next", "--press", "Finish"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  // The block was never taken out of service and no offset changed.
  EXPECT_TRUE(Contains(Read("tb1_mode_blk_target"), "= Auto"));
  EXPECT_TRUE(Contains(Read("tb1_user_2w_offset1"), "= 0.00 Ohm"));
}

}  // namespace
