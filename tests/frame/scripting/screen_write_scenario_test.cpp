// A value typed on a sensor screen and applied, as `dtmframe open` runs it
// against the simulated transmitter, then read back with `dtmframe read`: a
// coefficient typed in scientific form is written in full, and a value the
// device refuses as outside its limits reaches the user as the DTM's own
// sentence for that error, while the device keeps what it had.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/frame/core/DeviceState.h"
#include "tests/frame/core/FrameCoreFixture.h"
#include "tests/support/SaidOnce.h"

namespace {

using frame_test::CommandResult;
using frame_test::Contains;
using frame_test::RunCommand;

class ScreenWriteScenarioTest : public frame_test::DeviceProjectTest {
 protected:
  // The line `dtmframe read` prints for the item.
  std::string ReadLine(const std::string& item) {
    const CommandResult read = RunCommand({"read", project_, item});
    EXPECT_EQ(read.code, 0) << read.out << read.err;
    const std::size_t at = read.out.find("  " + item + " ");
    return at == std::string::npos ? "(no line for " + item + ")" : read.out.substr(at, read.out.find('\n', at) - at);
  }
};

struct ScreenWriteRow {
  const char* what;
  std::vector<std::string> device;  // simulator options of the run
  std::string typed;                 // into the first coefficient of sensor 1
  std::string readBack;              // "" : the device keeps what it had
  std::string dialog;                // a text the run's output holds ("" : no dialog)
};

// Sensor 1 not used shows its coefficients for entry; they take writes while
// the transducer block is out of service.
TEST_F(ScreenWriteScenarioTest, ACoefficientIsWrittenAsTypedOrRefusedWithTheDtmsSentence) {
  const std::string item = "tb1_sensor_config_1_a0_coeff";
  const ScreenWriteRow rows[] = {
      {"scientific form", {}, "-5.8e-7", "= -5.80000005e-07 ", ""},
      {"refused by the device",
       {"--sim-refuse", item},
       "3.9e-3",
       "",
       "  Dialog \"Write Error\": Writing data to the device failed!!\n"
       "    Error: The device did not accept the value: it is outside the values the device allows for this "
       "parameter (Fieldbus service error: objconstraintconflict).\n"},
  };
  // Sensor 1 not used, with a connection its list offers then.
  for (const std::vector<std::string>& values :
       {std::vector<std::string>{"tb1_mode_blk_target=128"},
        std::vector<std::string>{"tb1_sensor_type_1=65534", "tb1_sensor_connection_1=250"}}) {
    std::vector<std::string> args = {"write", project_};
    args.insert(args.end(), values.begin(), values.end());
    const CommandResult setUp = RunCommand(args);
    ASSERT_EQ(setUp.code, 0) << setUp.out << setUp.err;
  }
  for (const ScreenWriteRow& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string before = ReadLine(item);
    std::vector<std::string> args = {"open", project_, "100"};
    args.insert(args.end(), row.device.begin(), row.device.end());
    for (const char* step : {"--nav", "Sensor1NotUsed", "--wait", "2000", "--set"}) args.emplace_back(step);
    args.push_back(item + "=" + row.typed);
    for (const char* step : {"--press", "Apply", "--wait", "1000", "--answer", "not applied=buttonNo"})
      args.emplace_back(step);
    const CommandResult run = RunCommand(args);
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    if (row.dialog.empty()) {
      EXPECT_FALSE(Contains(run.out, "Dialog \"")) << run.out;
    } else {
      EXPECT_TRUE(Contains(run.out, row.dialog)) << run.out;
    }
    EXPECT_FALSE(Contains(run.out, "Error: Fieldbus service error")) << run.out;
    const std::string after = ReadLine(item);
    if (row.readBack.empty()) {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_TRUE(Contains(after, row.readBack)) << after;
    }
  }
}

}  // namespace

namespace {

// With the device write locked a screen's Apply is refused by the device;
// the box says the device is write locked and how to unlock it, beside the
// device's own words, and the device keeps its value. Unlocked as the box
// says, on the Device screen, the same Apply is written.
TEST_F(ScreenWriteScenarioTest, AnApplyToAWriteLockedDeviceSaysItIsLockedAndHowToUnlockIt) {
  const std::string note =
      "    The device is write locked and takes no change: set Write Lock to Not Locked on the Device screen (Write "
      "Protect), then apply again.\n";
  const std::string before = ReadLine("rb_strategy");
  const CommandResult locked =
      RunCommand({"open", project_, "9693", "--sim", "rb_write_lock=2", "--set", "rb_strategy=5", "--press", "Apply",
                  "--answer", "not applied=buttonNo"});
  EXPECT_EQ(locked.code, 0) << locked.out << locked.err;
  EXPECT_TRUE(Contains(locked.out, "  Dialog \"Write Error\": Writing data to the device failed!!\n"
                                   "    Error: Fieldbus access error: objectaccessdenied\n" +
                                       note + "    object access denied -> buttonOk"))
      << locked.out;
  EXPECT_EQ(ReadLine("rb_strategy"), before);

  const CommandResult unlocked =
      RunCommand({"open", project_, "9654", "--set", "rb_write_lock=Not Locked", "--press", "Apply"});
  EXPECT_EQ(unlocked.code, 0) << unlocked.out << unlocked.err;
  const CommandResult written = RunCommand({"open", project_, "9693", "--set", "rb_strategy=5", "--press", "Apply"});
  EXPECT_EQ(written.code, 0) << written.out << written.err;
  EXPECT_FALSE(Contains(written.out, "Write Error")) << written.out;
  EXPECT_TRUE(Contains(ReadLine("rb_strategy"), "= 5  (")) << ReadLine("rb_strategy");
}

}  // namespace

namespace {

// One page's Apply is one change: where the device refuses one of its values
// (the sensor block's item it takes only Out of Service, the block not
// following its target there), the value it wrote (the write lock closed) is
// put back; the device ends as found, every item of it read back by a new
// process, and the box names each field and says that none was kept. With
// the block in Out of Service, the same Apply is written whole.
TEST_F(ScreenWriteScenarioTest, APageApplyIsWrittenWholeOrNotAtAll) {
  struct Case {
    const char* name;
    std::vector<std::string> device;  // --sim after --sim-reset
    bool written;
  };
  const Case cases[] = {
      {"the sensor block does not follow its target Out of Service", {"tb1_mode_blk_target=128"}, false},
      {"the sensor block Out of Service", {"tb1_mode_blk_target=128", "tb1_mode_blk_actual=128"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> setUp = {"--sim-reset"};
    for (const std::string& value : c.device) setUp.insert(setUp.end(), {"--sim", value});
    const std::map<std::string, std::string> found = frame_test::DeviceState(project_, setUp);
    const CommandResult applied =
        RunCommand({"open", project_, "100", "--nav", "Device", "--set", "rb_write_lock=Locked", "--set",
                    "tb1_transient_filter=Disabled", "--press", "Apply", "--answer", "not applied=buttonNo"});
    const std::map<std::string, std::string> after = frame_test::DeviceState(project_);
    std::vector<std::string> moved = frame_test::Differences(found, after);
    if (!c.written) {
      EXPECT_EQ(moved, std::vector<std::string>{}) << applied.out << applied.err;
      EXPECT_TRUE(Contains(applied.out, "Dialog \"Write Error\": Writing data to the device failed!!\n")) << applied.out;
      EXPECT_TRUE(Contains(applied.out, "None of the 2 values of this change was kept.")) << applied.out;
      continue;
    }
    EXPECT_FALSE(Contains(applied.out, "Write Error")) << applied.out;
    std::sort(moved.begin(), moved.end());
    ASSERT_EQ(moved.size(), 2u) << applied.out;
    EXPECT_TRUE(moved[0].starts_with("rb_write_lock: ")) << moved[0];
    EXPECT_TRUE(moved[1].starts_with("tb1_transient_filter: ")) << moved[1];
  }
}

}  // namespace

namespace {

// A page's box tells each value of its Apply by what the device holds, as a
// new process reads it back: the device's refusal, a value put back as found
// (and then that none of the change was kept), or a value whose put-back the
// device refused, named with the value the device keeps. Every status word is
// said once.
TEST_F(ScreenWriteScenarioTest, APagesBoxTellsEachValueByWhatTheDeviceHolds) {
  struct Case {
    const char* name;
    std::vector<std::string> device;  // more simulator options of the Apply
    std::vector<std::string> box;     // the box holds each
    bool noneKept;                    // the box says none of the change was kept
    std::string alertKey;             // rb_alert_key read back by a new process
  };
  const Case cases[] = {
      {"the tag refused, the alert key put back",
       {},
       {"    Alert key: put back as the device held it: the device refused Tag desc (value out of range)\n"},
       true,
       "1"},
      {"the tag refused, the alert key's put-back refused",
       {"--sim-refuse", "rb_alert_key=1"},
       {"    Alert key: left changed: written, and not put back as the device held it (the device refused the put-back",
        "    The device keeps the value 5 for Alert key. -> buttonOk"},
       false,
       "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"open", project_, "240", "--sim-reset", "--sim-refuse", "rb_tag_desc"};
    args.insert(args.end(), c.device.begin(), c.device.end());
    for (const char* step : {"--tab", "Standard Parameters", "--set", "rb_alert_key=5", "--set", "rb_tag_desc=NEWTAG",
                             "--press", "Apply", "--answer", "not applied=buttonNo"})
      args.emplace_back(step);
    const CommandResult applied = RunCommand(args);
    EXPECT_TRUE(Contains(applied.out, "  Dialog \"Write Error\": Writing data to the device failed!!\n")) << applied.out;
    for (const std::string& text : c.box) EXPECT_TRUE(Contains(applied.out, text)) << text << "\n" << applied.out;
    EXPECT_EQ(Contains(applied.out, "None of the 2 values of this change was kept."), c.noneKept) << applied.out;
    EXPECT_EQ(said_once::LinesSayingAWordTwice(applied.out), std::vector<std::string>{}) << applied.out;
    EXPECT_TRUE(Contains(ReadLine("rb_alert_key"), " = " + c.alertKey + "  (")) << ReadLine("rb_alert_key");
  }
}

}  // namespace
