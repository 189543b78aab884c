// `dtmframe write` of items a rule binds together, through the device's own
// DTM online with the simulated transmitter: the batch is one change, judged
// by the state it leaves before anything is written and written in an order
// the device takes at every step; where the device still refuses part of a
// group, the group is put back. Every case is read back by a new process:
// the device holds the chosen values where it takes them, and the values as
// found where it does not - never a mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/xml/dom.h"
#include "tests/frame/core/FrameCoreFixture.h"
#include "tests/support/SaidOnce.h"

namespace change_write_test {
namespace {

using frame_test::CommandResult;
using frame_test::Contains;
using frame_test::RunCommand;

// The English text of a language key of the DTM.
std::string Label(const std::wstring& key) {
  xml::Document dom;
  if (!dom.load(platform::Widen(DTM_SOURCE_DIR "/data/Languages/1033/string.xml"))) return "(no language file)";
  const xml::Node node = dom.documentElement().selectSingleNode(L"stringSection/string[@name='" + key + L"']");
  return node ? platform::Narrow(node.text()) : "(no text " + platform::Narrow(key) + ")";
}
std::string Mode(int code) { return Label(L"BlockMode_" + std::to_wstring(code) + L"_label"); }

// A value as `read` shows it, without its unit: a number when it is one.
struct Shown {
  std::string text;
  bool operator==(const Shown& other) const {
    char* end = nullptr;
    char* otherEnd = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    const double otherNumber = std::strtod(other.text.c_str(), &otherEnd);
    if (end != text.c_str() && otherEnd != other.text.c_str()) return number == otherNumber;
    return text == other.text;
  }
};
void PrintTo(const Shown& shown, std::ostream* out) { *out << '"' << shown.text << '"'; }

class ChangeWriteTest : public frame_test::DeviceProjectTest {
 protected:
  // The device's values of the items as a new process reads them.
  std::map<std::string, Shown> Held(const std::vector<std::string>& items) {
    std::vector<std::string> args = {"read", project_};
    args.insert(args.end(), items.begin(), items.end());
    const CommandResult read = RunCommand(args);
    EXPECT_EQ(read.code, 0) << read.out << read.err;
    std::map<std::string, Shown> held;
    for (const std::string& item : items) {
      const std::size_t line = read.out.find("  " + item + " (");
      const std::size_t equals = read.out.find(" = ", line);
      const std::size_t status = read.out.find("  (status", equals);
      if (line == std::string::npos || equals == std::string::npos || status == std::string::npos) continue;
      held[item] = {read.out.substr(equals + 3, status - equals - 3)};
    }
    return held;
  }
  // Every item a write can set, as a new process reads it: the device's
  // whole configuration, not only the items a change names (but for the
  // dynamic ones, which the device changes itself: an alert it raises when
  // its configuration changes, a value it measures).
  std::map<std::string, Shown> Settable() {
    if (settable_.empty()) {
      std::set<std::string> dynamic;
      xml::Document configuration;
      EXPECT_TRUE(configuration.load(platform::Widen(DTM_SOURCE_DIR "/data/DtmConfiguration.xml")));
      const xml::NodeList items =
          configuration.documentElement().selectNodes(L"//*[local-name()='dataItem' and @storageType='Dynamic']");
      for (const xml::Node& item : items)
        dynamic.insert(platform::Narrow(item.getAttribute(L"name").value_or(L"")));
      const CommandResult listed = RunCommand({"items", project_});
      EXPECT_EQ(listed.code, 0) << listed.out << listed.err;
      std::istringstream lines(listed.out);
      for (std::string line; std::getline(lines, line);) {
        if (line.size() < 3 || line[2] == ' ' || line.find(" read/write") == std::string::npos) continue;
        std::string name = line.substr(2, line.find(' ', 2) - 2);
        if (dynamic.count(name) == 0) settable_.push_back(std::move(name));
      }
      EXPECT_GT(settable_.size(), 100u);
    }
    std::vector<std::string> args = {"read", project_};
    args.insert(args.end(), settable_.begin(), settable_.end());
    const CommandResult read = RunCommand(args);
    std::map<std::string, Shown> held;
    for (const std::string& item : settable_) {
      const std::size_t line = read.out.find("\n  " + item + " (");
      const std::size_t equals = read.out.find(" = ", line);
      const std::size_t status = read.out.find("  (status", equals);
      if (line == std::string::npos || equals == std::string::npos || status == std::string::npos) continue;
      held[item] = {read.out.substr(equals + 3, status - equals - 3)};
    }
    EXPECT_EQ(held.size(), settable_.size()) << read.out << read.err;
    return held;
  }
  // The device as a new process reads it after a change: every settable
  // item as found, but for those in `chosen` (with the bits of a chosen
  // parameter), which hold the values given there.
  void ExpectFoundBut(const std::map<std::string, Shown>& found, const std::map<std::string, Shown>& chosen,
                      const std::string& said) {
    const std::map<std::string, Shown> now = Settable();
    for (const auto& [name, value] : found) {
      const std::string& item = name;
      const bool bitOfChosen = std::any_of(chosen.begin(), chosen.end(), [&item](const auto& c) {
        return item.size() > c.first.size() && item.compare(0, c.first.size() + 1, c.first + "_") == 0 &&
               item.ends_with("_bit");
      });
      if (bitOfChosen) continue;
      const auto held = now.find(item);
      if (held == now.end()) {
        ADD_FAILURE() << item << " was not read back\n" << said;
        continue;
      }
      const auto wanted = chosen.find(item);
      EXPECT_EQ(held->second, wanted != chosen.end() ? wanted->second : value) << item << "\n" << said;
    }
  }
  // The device new, with these values set as a device could hold them.
  void NewDevice(const std::vector<std::string>& presets) {
    std::vector<std::string> args = {"read", project_, "rb_tag_desc", "--sim-reset"};
    for (const std::string& preset : presets) args.insert(args.end(), {"--sim", preset});
    const CommandResult reset = RunCommand(args);
    ASSERT_EQ(reset.code, 0) << reset.out << reset.err;
  }

 private:
  std::vector<std::string> settable_;
};

constexpr char kLower[] = "tb1_primary_value_range_1_eu_0_r_1";
constexpr char kUpper[] = "tb1_primary_value_range_1_eu_100_r_1";
constexpr char kThreshold[] = "tb1_drift_alert_thresh";
constexpr char kDifferentialUpper[] = "tb1_differential_config_range_eu_100_r_1";
constexpr char kTarget[] = "tb1_mode_blk_target";
constexpr char kPermitted[] = "tb1_mode_blk_permitted";
constexpr char kActual[] = "tb1_mode_blk_actual";

// Pairs of items a rule binds, written in both orders onto a device as found:
// a pair the device takes as an end state is written whatever the order its
// steps need (its block taken Out of Service for the items it takes only
// then, and returned), one it refuses is refused whole before anything is
// written, naming the rule.
TEST_F(ChangeWriteTest, APairIsTakenOrRefusedWholeInEitherOrder) {
  struct Case {
    std::string name;
    std::vector<std::string> device;                  // --sim: the pair as found
    std::vector<std::pair<std::string, std::string>> pair;  // the two values written
    std::map<std::string, Shown> taken;               // what the device holds after: empty when refused
    std::string refusal;                              // the rule a refused pair is refused by
  };
  const std::vector<Case> cases = {
      {"a range moved wholly above its old ends", {}, {{kLower, "900"}, {kUpper, "1000"}},
       {{kLower, {"900"}}, {kUpper, {"1000"}}, {kTarget, {Mode(8)}}, {kActual, {Mode(8)}}}, ""},
      {"a range moved wholly below its old ends", {}, {{kLower, "-500"}, {kUpper, "-300"}},
       {{kLower, {"-500"}}, {kUpper, {"-300"}}, {kTarget, {Mode(8)}}}, ""},
      {"a range narrowed", {}, {{kLower, "0"}, {kUpper, "100"}}, {{kLower, {"0"}}, {kUpper, {"100"}}}, ""},
      {"a range with equal ends", {}, {{kLower, "300"}, {kUpper, "300"}}, {{kLower, {"300"}}, {kUpper, {"300"}}}, ""},
      {"a range with its ends reversed", {}, {{kLower, "100"}, {kUpper, "50"}}, {}, Label(L"RANGE_ERROR_SCALE_LOWER")},
      {"a threshold above the end of its range", {}, {{kThreshold, "60"}, {kDifferentialUpper, "50"}}, {},
       Label(L"DRIFT_THRESHOLD_RANGE_ERROR")},
      {"a threshold and its range widened",
       {std::string(kThreshold) + "=40", std::string(kDifferentialUpper) + "=50"},
       {{kThreshold, "80"}, {kDifferentialUpper, "100"}},
       {{kThreshold, {"80"}}, {kDifferentialUpper, {"100"}}},
       ""},
      {"a threshold and its range narrowed",
       {std::string(kThreshold) + "=40", std::string(kDifferentialUpper) + "=50"},
       {{kThreshold, "10"}, {kDifferentialUpper, "20"}},
       {{kThreshold, {"10"}}, {kDifferentialUpper, {"20"}}},
       ""},
      {"target and permitted modes narrowed to Out of Service", {}, {{kTarget, Mode(128)}, {kPermitted, Mode(128)}},
       {{kTarget, {Mode(128)}}, {kPermitted, {Mode(128)}}, {kActual, {Mode(128)}}}, ""},
      {"target and permitted modes widened back to Auto",
       {std::string(kTarget) + "=128", std::string(kPermitted) + "=128"},
       {{kTarget, Mode(8)}, {kPermitted, Mode(136)}},
       {{kTarget, {Mode(8)}}, {kPermitted, {Mode(136)}}, {kActual, {Mode(8)}}},
       ""},
      {"the Auto box ticked and the Out of Service box unticked",
       {std::string(kTarget) + "=128"},
       {{"tb1_mode_blk_target_auto_bit", "1"}, {"tb1_mode_blk_target_oos_bit", "0"}},
       {{kTarget, {Mode(8)}}, {kActual, {Mode(8)}}},
       ""},
      {"the Out of Service box ticked and the Auto box unticked", {},
       {{"tb1_mode_blk_target_oos_bit", "1"}, {"tb1_mode_blk_target_auto_bit", "0"}},
       {{kTarget, {Mode(128)}}, {kActual, {Mode(128)}}}, ""},
      {"both mode boxes unticked", {}, {{"tb1_mode_blk_target_oos_bit", "0"}, {"tb1_mode_blk_target_auto_bit", "0"}},
       {}, Label(L"MODE_TARGET_NONE_ERROR")},
      {"a choice from the list the other choice offers", {},
       {{"tb3_spm2_block_type", "257"}, {"tb3_spm2_param_index", "7"}},
       {{"tb3_spm2_block_type", {Label(L"BlockType_257_label")}}, {"tb3_spm2_param_index", {Label(L"PV_param_label")}}},
       ""},
      {"a choice the list of the other choice does not offer", {},
       {{"tb3_spm2_block_type", "257"}, {"tb3_spm2_param_index", "14"}}, {}, "is not a choice of"},
  };
  for (const Case& c : cases) {
    for (const bool reversed : {false, true}) {
      SCOPED_TRACE(c.name + (reversed ? ", second value first" : ", first value first"));
      NewDevice(c.device);
      std::vector<std::string> items;
      for (const auto& [item, value] : c.pair) items.push_back(item);
      for (const auto& [item, value] : c.taken)
        if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
      const std::map<std::string, Shown> found = Held(items);
      ASSERT_EQ(found.size(), items.size());

      std::vector<std::string> args = {"write", project_};
      for (const auto& [item, value] : c.pair) args.push_back(item + "=" + value);
      if (reversed) std::swap(args[2], args[3]);
      const CommandResult written = RunCommand(args);
      const std::map<std::string, Shown> after = Held(items);
      if (c.taken.empty()) {
        EXPECT_EQ(written.code, 1) << written.out << written.err;
        EXPECT_TRUE(Contains(written.out, c.refusal)) << written.out;
        EXPECT_TRUE(Contains(written.err, "2 item(s) refused (nothing was written)") ||
                    Contains(written.err, "1 item(s) refused (nothing was written)"))
            << written.err;
        EXPECT_EQ(after, found);
        continue;
      }
      EXPECT_EQ(written.code, 0) << written.out << written.err;
      for (const auto& [item, value] : c.taken) EXPECT_EQ(after.at(item), value) << item << "\n" << written.out;
    }
  }
}

// The batches a device takes only in a certain order: its write lock opened
// before the other writes and closed after them (and after the blocks went
// back to their modes), a block taken Out of Service for the items it takes
// only then (a target mode the batch sets is set after them; a block the
// batch does not set goes back to its mode), the resource block's mode set
// after the items it holds Out of Service, and a calibration method set
// before the trim point it allows. Each batch in both orders; read back by a
// new process, the whole device: the chosen values, and every other item as
// found.
TEST_F(ChangeWriteTest, TheWriteLockAndTheBlockModesComeWhereTheDeviceNeedsThem) {
  const std::string locked = Label(L"WriteLock_2_label");
  const std::string unlocked = Label(L"WriteLock_1_label");
  const std::string sensor129 = "tb1_sensor_type_1";
  const std::string manual = std::string(kTarget) + "=16";
  const std::vector<std::string> inManual = {std::string(kPermitted) + "=152", manual, std::string(kActual) + "=16"};
  const std::vector<std::string> resourceOut = {"rb_mode_blk_target=128", "rb_mode_blk_actual=128"};
  struct Case {
    std::string name;
    std::vector<std::string> device;
    std::vector<std::string> batch;
    std::map<std::string, Shown> after;
    std::string says;  // a line of the output
  };
  const std::vector<Case> cases = {
      {"locked after the other writes", {}, {"rb_write_lock=2", std::string(kThreshold) + "=5"},
       {{"rb_write_lock", {locked}}, {kThreshold, {"5"}}}, ""},
      {"unlocked before the other writes", {"rb_write_lock=2"}, {std::string(kThreshold) + "=5", "rb_write_lock=1"},
       {{"rb_write_lock", {unlocked}}, {kThreshold, {"5"}}}, ""},
      {"locked after the block taken out for an item went back to Auto", {},
       {"rb_write_lock=2", std::string(kLower) + "=-130"},
       {{"rb_write_lock", {locked}}, {kLower, {"-130"}}, {kTarget, {Mode(8)}}, {kActual, {Mode(8)}}},
       "returned to the mode it was found in"},
      {"locked after the block taken out for an item went back to Manual", inManual,
       {"rb_write_lock=2", std::string(kLower) + "=-130"},
       {{"rb_write_lock", {locked}}, {kLower, {"-130"}}, {kTarget, {Mode(16)}}, {kActual, {Mode(16)}}},
       "returned to the mode it was found in"},
      {"an item taken only Out of Service, its block in Auto", {}, {sensor129 + "=129", std::string(kThreshold) + "=7"},
       {{sensor129, {Label(L"SensorType_129_label")}}, {kTarget, {Mode(8)}}, {kActual, {Mode(8)}}, {kThreshold, {"7"}}},
       "its block was taken Out of Service for it and returned to the mode it was found in"},
      {"an item taken only Out of Service before its block's return to Auto",
       {std::string(kTarget) + "=128", std::string(kActual) + "=128"},
       {std::string(kTarget) + "=" + Mode(8), sensor129 + "=129"},
       {{sensor129, {Label(L"SensorType_129_label")}}, {kTarget, {Mode(8)}}, {kActual, {Mode(8)}}}, ""},
      {"an item its block takes only Out of Service before the resource block's return to Auto", resourceOut,
       {"rb_mode_blk_target=" + Mode(8), std::string(kLower) + "=-100"},
       {{kLower, {"-100"}}, {"rb_mode_blk_target", {Mode(8)}}, {"rb_mode_blk_actual", {Mode(8)}}, {kTarget, {Mode(8)}},
        {kActual, {Mode(8)}}},
       ""},
      {"a trim point after the calibration method that allows it", {},
       {"tb1_cal_point_lo_1=5", "tb1_sensor_cal_method_1=104"},
       {{"tb1_cal_point_lo_1", {"5"}}, {"tb1_sensor_cal_method_1", {Label(L"CalMethod_104_label")}},
        {kTarget, {Mode(8)}}},
       ""},
  };
  for (const Case& c : cases) {
    for (const bool reversed : {false, true}) {
      SCOPED_TRACE(c.name + (reversed ? ", reversed" : ""));
      NewDevice(c.device);
      const std::map<std::string, Shown> found = Settable();
      std::vector<std::string> args = {"write", project_};
      args.insert(args.end(), c.batch.begin(), c.batch.end());
      if (reversed) std::reverse(args.begin() + 2, args.end());
      const CommandResult written = RunCommand(args);
      EXPECT_EQ(written.code, 0) << written.out << written.err;
      EXPECT_TRUE(Contains(written.out, c.says)) << written.out;
      std::vector<std::string> items;
      for (const auto& [item, value] : c.after) items.push_back(item);
      const std::map<std::string, Shown> after = Held(items);
      for (const auto& [item, value] : c.after) EXPECT_EQ(after.at(item), value) << item << "\n" << written.out;
      ExpectFoundBut(found, c.after, written.out);
    }
  }
}

// The items a command's --verbose output shows written on the bus, in order.
std::vector<std::string> WritesOnTheBus(const std::string& out) {
  std::vector<std::string> writes;
  const std::size_t services = out.find("Device services:\n");
  if (services == std::string::npos) return {"(no device services shown)"};
  std::istringstream lines(out.substr(services));
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("write ")) writes.push_back(line.substr(6, line.find(' ', 6) - 6));
  return writes;
}

// A value the device holds already is no write: a batch of such values (or
// one alone) sends nothing, opens no write lock and takes no block Out of
// Service, and each is told as written - also on a write-locked device and
// with a block that never leaves Auto. A write that acts on the device each
// time it is sent (a calibration method, the calibrator mode, which its block
// takes only Out of Service) is sent though the device holds its value; the
// held values beside it are not. Each batch in both orders; read back by a
// new process, the whole device as found.
TEST_F(ChangeWriteTest, AValueTheDeviceHoldsIsNoWriteButAWriteThatActsIsSent) {
  const std::string sensor129 = "tb1_sensor_type_1=129";
  const std::string lower = std::string(kLower) + "=-150";
  struct Case {
    std::string name;
    std::vector<std::string> device;   // --sim: the device as found; the batch writes the same values
    std::vector<std::string> options;
    std::vector<std::string> batch;
    std::vector<std::string> sent;     // the writes on the bus
  };
  const std::vector<Case> cases = {
      {"items taken only Out of Service, their block held in Auto", {lower, sensor129, "tb1_transient_filter=0"},
       {"--sim-mode-hold", "tb1"}, {lower, sensor129, "tb1_transient_filter=0"}, {}},
      {"items of three blocks on a write-locked device", {"rb_write_lock=2", "rb_alert_key=5", "tb2_alert_key=7", lower},
       {}, {"rb_alert_key=5", lower, "tb2_alert_key=7"}, {}},
      {"the calibration method beside a held item", {"tb1_sensor_cal_method_1=103", "rb_alert_key=5"}, {},
       {"tb1_sensor_cal_method_1=103", "rb_alert_key=5"}, {"tb1_sensor_cal_method_1"}},
      {"the calibrator mode beside a held item", {"tb1_calibrator_mode=1", "tb2_alert_key=7"}, {},
       {"tb1_calibrator_mode=1", "tb2_alert_key=7"}, {kTarget, "tb1_calibrator_mode", kTarget}},
      {"one value alone that needs nothing of the device", {"tb2_alert_key=7"}, {}, {"tb2_alert_key=7"}, {}},
  };
  for (const Case& c : cases) {
    for (const bool reversed : {false, true}) {
      if (reversed && c.batch.size() < 2) continue;
      SCOPED_TRACE(c.name + (reversed ? ", reversed" : ""));
      NewDevice(c.device);
      const std::map<std::string, Shown> found = Settable();
      std::vector<std::string> args = {"write", project_, "--verbose"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      std::vector<std::string> batch = c.batch;
      if (reversed) std::reverse(batch.begin(), batch.end());
      args.insert(args.end(), batch.begin(), batch.end());
      const CommandResult written = RunCommand(args);
      EXPECT_EQ(written.code, 0) << written.out << written.err;
      EXPECT_TRUE(Contains(written.out, "Wrote " + std::to_string(batch.size()) + " item(s):\n")) << written.out;
      EXPECT_EQ(WritesOnTheBus(written.out), c.sent) << written.out;
      const std::size_t held = batch.size() - (c.sent.empty() ? 0 : 1);
      std::size_t told = 0;
      for (std::size_t at = written.out.find("the device holds this value already"); at != std::string::npos;
           at = written.out.find("the device holds this value already", at + 1))
        ++told;
      EXPECT_EQ(told, held) << written.out;
      EXPECT_EQ(said_once::LinesSayingAWordTwice(written.out), std::vector<std::string>{}) << written.out;
      ExpectFoundBut(found, {}, written.out);
    }
  }
}

// A batch the device cannot take whole - a block that will not go Out of
// Service, or that never gets there, an item the device refuses after
// others were written - is put back whole, in reverse: the blocks in their
// modes as found, the write lock as found, nothing of the batch left. The
// command fails, saying why; a new process reads the whole device as found.
// Where the device refuses even the return of a block, the command fails
// and names the block left Out of Service.
TEST_F(ChangeWriteTest, ABatchTheDeviceCannotTakeWholeLeavesItAsFound) {
  const std::string sensor129 = "tb1_sensor_type_1";
  const std::vector<std::string> inManual = {std::string(kPermitted) + "=152", std::string(kTarget) + "=16",
                                             std::string(kActual) + "=16"};
  struct Case {
    std::string name;
    std::vector<std::string> device;
    std::vector<std::string> options;
    std::vector<std::string> batch;
    std::string says;
    std::map<std::string, Shown> left;  // what the device is left with where not as found
  };
  const std::vector<Case> cases = {
      {"the block held in Auto, the lock closing", {}, {"--sim-mode-hold", "tb1"},
       {"rb_write_lock=2", std::string(kLower) + "=-130"},
       "Out of Service, and the sensor transducer block did not get there in time", {}},
      {"the block held in Manual, the lock closing", inManual, {"--sim-mode-hold", "tb1"},
       {"rb_write_lock=2", std::string(kLower) + "=-130"},
       "Out of Service, and the sensor transducer block did not get there in time", {}},
      {"the device refuses to take the block Out of Service", {}, {"--sim-refuse", std::string(kTarget) + "=128"},
       {sensor129 + "=129", std::string(kThreshold) + "=7"}, "refused to take the sensor transducer block Out of Service", {}},
      {"the device refuses the trim point after its calibration method", {}, {"--sim-refuse", "tb1_cal_point_lo_1"},
       {"tb1_cal_point_lo_1=5", "tb1_sensor_cal_method_1=104"},
       "  tb1_sensor_cal_method_1: put back as the device held it: ", {}},
      {"the device refuses the lock after the item", {}, {"--sim-refuse", "rb_write_lock=2"},
       {"rb_write_lock=2", std::string(kThreshold) + "=5"},
       "  " + std::string(kThreshold) + ": put back as the device held it: ", {}},
      {"the device refuses the block's return", {}, {"--sim-refuse", std::string(kTarget) + "=8"},
       {std::string(kLower) + "=-150"}, "  " + std::string(kTarget) + " (the sensor transducer block): left changed: the block is left Out of Service",
       {{kLower, {"-150"}}, {kTarget, {Mode(128)}}}},
  };
  for (const Case& c : cases) {
    for (const bool reversed : {false, true}) {
      if (reversed && c.batch.size() < 2) continue;
      SCOPED_TRACE(c.name + (reversed ? ", reversed" : ""));
      NewDevice(c.device);
      const std::map<std::string, Shown> found = Settable();
      const std::map<std::string, Shown> foundActual = Held({kActual});
      std::vector<std::string> batch = c.batch;
      if (reversed) std::reverse(batch.begin(), batch.end());
      std::vector<std::string> args = {"write", project_};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.insert(args.end(), batch.begin(), batch.end());
      const CommandResult written = RunCommand(args);
      EXPECT_EQ(written.code, 1) << written.out << written.err;
      EXPECT_TRUE(Contains(written.out, c.says)) << written.out;
      EXPECT_EQ(said_once::LinesSayingAWordTwice(written.out), std::vector<std::string>{}) << written.out;
      ExpectFoundBut(found, c.left, written.out);
      // The block's actual mode is the one it was found in (not a setting).
      if (c.left.empty()) {
        EXPECT_EQ(Held({kActual}), foundActual) << written.out;
      }
    }
  }

  // A batch that returns a block to Auto with an item it takes only Out of
  // Service, where the device does not take that item: the target is not
  // sent either, and the block stays in the mode it was found in with the
  // item as found - never Auto with the old item.
  struct Missed {
    std::string name;
    std::vector<std::string> device;
    std::vector<std::string> options;
    std::string says;
  };
  const std::vector<Missed> missed = {
      {"the block on its way Out of Service never gets there", {std::string(kTarget) + "=128"}, {},
       "Out of Service, and the sensor transducer block did not get there in time"},
      {"the device refuses the item", {std::string(kTarget) + "=128", std::string(kActual) + "=128"},
       {"--sim-refuse", sensor129}, "  " + sensor129 + ": refused by the device: "},
  };
  for (const Missed& c : missed) {
    for (const bool reversed : {false, true}) {
      SCOPED_TRACE(c.name + (reversed ? ", reversed" : ""));
      NewDevice(c.device);
      const std::map<std::string, Shown> found = Settable();
      std::vector<std::string> batch = {std::string(kTarget) + "=" + Mode(8), sensor129 + "=129"};
      if (reversed) std::reverse(batch.begin(), batch.end());
      std::vector<std::string> args = {"write", project_};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.insert(args.end(), batch.begin(), batch.end());
      const CommandResult written = RunCommand(args);
      EXPECT_EQ(written.code, 1) << written.out << written.err;
      EXPECT_TRUE(Contains(written.out, c.says)) << written.out;
      EXPECT_TRUE(Contains(written.out, "so the block's mode is left as found")) << written.out;
      const std::map<std::string, Shown> after = Held({sensor129, kTarget});
      EXPECT_EQ(after.at(sensor129), Shown{Label(L"SensorType_128_label")});
      EXPECT_EQ(after.at(kTarget), Shown{Mode(128)});
      ExpectFoundBut(found, {}, written.out);
    }
  }
}

// The device refuses the second step of a group the rules took: the first,
// already written, is put back as the device held it, and the command names
// the group, what it put back and why. Read back by a new process: as found.
TEST_F(ChangeWriteTest, AGroupTheDeviceRefusesPartWayIsPutBackAsFound) {
  struct Case {
    std::string name;
    std::vector<std::string> device;  // --sim: the pair as found
    std::vector<std::pair<std::string, std::string>> pair;
    std::string refused;   // --sim-refuse ITEM=VALUE: the step the device refuses
    std::string putBack;   // the item written and put back
  };
  const Case cases[] = {
      {"a range moved wholly below its old ends", {}, {{kLower, "-500"}, {kUpper, "-300"}},
       std::string(kUpper) + "=-300", kLower},
      {"a range moved wholly above its old ends", {}, {{kLower, "900"}, {kUpper, "1000"}},
       std::string(kLower) + "=900", kUpper},
      {"a threshold and its range widened", {std::string(kThreshold) + "=40", std::string(kDifferentialUpper) + "=50"},
       {{kThreshold, "80"}, {kDifferentialUpper, "100"}}, std::string(kThreshold) + "=80", kDifferentialUpper},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDevice(c.device);
    std::vector<std::string> items;
    for (const auto& [item, value] : c.pair) items.push_back(item);
    const std::map<std::string, Shown> found = Held(items);
    std::vector<std::string> args = {"write", project_, "--sim-refuse", c.refused};
    for (const auto& [item, value] : c.pair) args.push_back(item + "=" + value);
    const CommandResult written = RunCommand(args);
    EXPECT_EQ(written.code, 1) << written.out << written.err;
    EXPECT_EQ(said_once::LinesSayingAWordTwice(written.out), std::vector<std::string>{}) << written.out;
    EXPECT_TRUE(Contains(written.out, "  " + c.putBack + ": put back as the device held it: the device refused "))
        << written.out;
    const std::string refusedItem = c.refused.substr(0, c.refused.find('='));
    EXPECT_TRUE(Contains(written.out, "  " + refusedItem + ": refused by the device: value out of range  (status 0x80000064)"))
        << written.out;
    EXPECT_TRUE(Contains(written.err, "2 item(s) not written")) << written.err;
    EXPECT_EQ(Held(items), found);
  }
}

// A value the device refuses is told as the DTM's screens tell it, under
// the device's own words: a write-locked device is named so, with how to
// unlock it; a device that refuses for another reason is not called locked.
TEST_F(ChangeWriteTest, ARefusalByTheDeviceSaysWhatTheDtmSaysOfIt) {
  const std::string locked = Label(L"Device_write_locked_label");
  struct Case {
    std::string name;
    std::vector<std::string> device;  // --sim presets
    std::vector<std::string> more;    // more arguments of the write
    bool locked;
  };
  const Case cases[] = {
      {"the device write locked", {"rb_write_lock=2"}, {}, true},
      {"the value refused by an unlocked device", {}, {"--sim-refuse", kThreshold}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDevice(c.device);
    const std::map<std::string, Shown> found = Held({kThreshold});
    std::vector<std::string> args = {"write", project_, std::string(kThreshold) + "=5"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const CommandResult written = RunCommand(args);
    EXPECT_EQ(written.code, 1) << written.out << written.err;
    EXPECT_TRUE(Contains(written.out, "  " + std::string(kThreshold) + ": refused by the device: ")) << written.out;
    EXPECT_EQ(Contains(written.out, "\n    " + locked + "\n"), c.locked) << written.out;
    EXPECT_EQ(Held({kThreshold}), found);
  }
}

}  // namespace
}  // namespace change_write_test
