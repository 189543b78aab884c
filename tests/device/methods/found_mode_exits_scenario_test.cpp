// The methods that take a block out of its mode and give it back, and the
// block mode changes, with the block found in Auto, in Manual and Out of
// Service, left at their start (a start that stops: a trend-scale upper the
// device refuses, a target mode it refuses, a block that never follows;
// nothing written that stays), at every page the way to their end passes
// (Cancel, then the way out as it proposes), and at their end: every item of
// the device read back in a new process is as found, but for what the row
// says a completed step keeps (and the mode a mode change's user chose), and
// the last page says that the block's mode stays where the method did not
// change it - never that it returned.
//
// Methods that never write a block's mode are not here: the simulation
// switches, the resets, the min/max resets, the thermocouple diagnostic and
// its baseline resets, the display and the process monitoring set-ups.
#include <fnmatch.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/device/methods/MethodScenario.h"

namespace found_mode_exits_scenario_test {
namespace {

using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::WalkInput;
using method_scenario::operator+;
using Steps = std::vector<std::string>;

// The mode a block is found in, its items set on the simulated transmitter.
struct FoundMode {
  std::string name;
  std::wstring modeName;  // as a page names it
  int code = 0;
};

const std::vector<FoundMode> kFoundModes = {
    {"found in Auto", L"Auto", 8},
    {"found in Manual", L"Manual", 16},
    {"found Out of Service", L"Out of Service", 128},
};

// The set-up of `block` found in `mode` (a Manual mode the block permits, as the device holds it).
Steps FoundIn(const std::string& block, const FoundMode& mode) {
  const std::string code = std::to_string(mode.code);
  Steps steps = {"--sim", block + "_mode_blk_target=" + code, "--sim", block + "_mode_blk_actual=" + code};
  if (mode.code == 16) steps = steps + Steps{"--sim", block + "_mode_blk_permitted=152"};
  return steps;
}

// A start that stops: the options of the device that make it stop, the steps that take the method there, and
// whether it stops a block found Out of Service too (a method that leaves such a block alone goes on).
struct Stop {
  std::string name;
  Steps device;
  Steps steps;
  bool outOfServiceToo = false;
};

const Steps kToTheStop = {"--look", "stop", "--cancel-to-end", "end"};
const Steps kOnToTheStop = {"--next-page", "40", "--look", "stop", "--cancel-to-end", "end"};

// A start the device stops: sensor 2 not used, its trend scale's lower above the upper the start writes; and
// the same start, the device refusing the write of sensor 1's upper.
const std::vector<Stop> kTrendScaleStops = {
    {"the trend scale's lower above its upper",
     {"--sim", "tb1_sensor_type_2=65534", "--sim", "tb1_float_Sensor2_Lower=5", "--sim", "tb1_float_Sensor2_Upper=100"},
     kToTheStop,
     true},
    {"the trend scale's upper refused", {"--sim-refuse", "tb1_float_Sensor1_Upper"}, kToTheStop, true},
};

// The device refuses every write of the block's target mode, or the block never follows it.
std::vector<Stop> ModeStops(const std::string& block, bool outOfServiceToo) {
  return {{"the target mode refused", {"--sim-refuse", block + "_mode_blk_target"}, kOnToTheStop, outOfServiceToo},
          {"the block never follows", {"--sim-mode-hold", block}, kOnToTheStop, outOfServiceToo}};
}

std::vector<Stop> operator+(std::vector<Stop> a, const std::vector<Stop>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Method {
  std::string name;
  int id = 0;
  std::vector<WalkInput> inputs;
  // Items a step the user completed keeps (the device holds what the user confirmed there).
  std::vector<std::string> kept;
  // The block whose found mode the rows vary ("tb1": the sensor transducer block).
  std::string block = "tb1";
  // The device's set-up before the found mode.
  Steps device;
  std::vector<Stop> stops;
  // Items the method's end leaves as the user chose them (every block's mode that a mode change sets, and what
  // follows from it); a mode change keeps them from the write of the target on.
  std::vector<std::string> chosen;
  bool chosenOnceWritten = false;
};

// The items of a block's mode (target, actual, permitted and each view of them) and what follows from them:
// the block's error bits, the device's mode summaries and the actual modes of the blocks a resource block
// takes along ("*" stands for any text).
std::vector<std::string> ModeItems(const std::string& block) {
  std::vector<std::string> items = {block + "_mode_blk_*", block + "_block_err*", "VarnP_*STATUS*"};
  if (block == "rb") items.insert(items.end(), {"*_mode_blk_actual*", "*_block_err*"});
  return items;
}

using method_scenario::AllOutOfService;

const std::vector<std::string> kEveryBlockMode = {"*_mode_blk_*", "*_block_err*", "VarnP_*STATUS*"};

// A block mode change of `block`: its end is the mode the user confirmed.
Method ModeChange(const std::string& name, int id, const std::string& block) {
  // A block that never follows is left on the wait page: the user cancels there.
  const Steps cancelWhileWaiting = {"--next-page", "1", "--look", "stop", "--cancel-to-end", "end"};
  return {name,
          id,
          {},
          {},
          block,
          {},
          {{"the target mode refused", {"--sim-refuse", block + "_mode_blk_target"}, kOnToTheStop, true},
           {"the block never follows, cancelled", {"--sim-mode-hold", block}, cancelWhileWaiting, true}},
          ModeItems(block),
          true};
}

Method SensorConfiguration(const std::string& name, const std::string& block, const std::vector<Stop>& stops) {
  return {name,
          5000,
          {{"SelectConfigureSensor", 1, {"--press", "2210"}},
           {"SelectSensorTypeOne", -1, {"--set", "tb1_sensor_type_1=129"}},
           {"SelectSensorConnectionOne", -1, {"--set", "tb1_sensor_connection_1=2"}},
           {"EnterValForSnsrDamping", -1, {"--set", "actualvalue=2"}},
           {"SelectNewUnitsForSensorOne", -1, {"--set", "ai1_xd_scale_units_index=1002"}}},
          {"tb1_sensor_type_1", "tb1_sensor_connection_1", "tb1_primary_value_damping1", "tb1_transient_filter",
           "tb1_user_2w_offset1", "ai1_xd_scale_units_index"},
          block,
          {},
          stops,
          {}};
}

Method HotBackup(const std::string& name, const std::string& block, const std::vector<Stop>& stops) {
  return {name,
          10000,
          {{"SelectSensorHotbackup", -1, {"--press", "2208"}},
           {"SelectNewUnitsForHotBackupTwo", -1, {"--set", "ai2_xd_scale_units_index=1002"}}},
          {"tb1_feature_enable", "tb1_default_sensor", "ai2_xd_scale_units_index"},
          block,
          {"--sim", "ai2_channel_enum_AI=13"},
          stops,
          {}};
}

const std::vector<Method> kMethods = {
    {"2-wire offset",
     4030,
     {{"SetRTD2WireOffsetValue", -1, {"--set", "local_offsetValue=5"}}, {"SetRTD2WireOffset", 1, {"--press", "Exit"}}},
     {"tb1_user_2w_offset1", "tb1_user_2w_offset2"},
     "tb1",
     {},
     kTrendScaleStops + ModeStops("tb1", false),
     {}},
    {"factory calibration restore",
     3160,
     {{"EnterCalibratationPersonFactory", -1, {"--set", "tb1_sensor_cal_who_vis_1=J. SMITH"}},
      {"EnterCalLocFactory", -1, {"--set", "tb1_sensor_cal_loc_vis_1=LAB 2"}}},
     {"tb1_sensor_cal_method_1", "tb1_sensor_cal_who_vis_1", "tb1_sensor_cal_loc_vis_1", "tb1_sensor_cal_date_1"},
     "tb1",
     {},
     kTrendScaleStops + ModeStops("tb1", false),
     {}},
    {"min/max tracking",
     4025,
     {{"ConfigureMinMaxTrackingValue", -1, {"--set", "tb1_minmax_track_enable=0"}}},
     {"tb1_minmax_track_enable"},
     "tb1",
     {"--sim", "tb1_minmax_track_enable=1"},
     kTrendScaleStops + ModeStops("tb1", false),
     {}},
    {"sensor drift alert",
     10400,
     {{"ChooseSensorDriftAlert", -1, {"--set", "tb1_drift_alert=2"}},
      {"EnterSensorDriftAlert", -1, {"--set", "tb1_drift_alert_thresh=5"}},
      {"EnterDriftAlertDamping", -1, {"--set", "tb1_drift_alert_damping=2"}}},
     {"tb1_drift_alert", "tb1_drift_alert_thresh", "tb1_drift_alert_damping"},
     "tb1",
     {},
     kTrendScaleStops + ModeStops("tb1", false),
     {}},
    {"sensor trim",
     10100,
     method_scenario::kLowerTrimWalk,
     {"tb1_cal_point_*_1*", "tb1_cal_min_span_1", "tb1_sensor_cal_method_1", "tb1_cal_unit_1",
      "tb1_sensor_cal_date_1", "tb1_sensor_cal_who_vis_1", "tb1_sensor_cal_loc_vis_1", "tb1_calibrator_mode"},
     "tb1",
     {"--sim", "tb1_sensor_cal_method_1=104", "--sim", "tb1_cal_unit_1=1002", "--sim", "tb1_sensor_type_2=128"},
     kTrendScaleStops + ModeStops("tb1", false),
     {}},
    SensorConfiguration("sensor configuration", "tb1", ModeStops("tb1", false)),
    HotBackup("hot backup", "tb1", ModeStops("tb1", false)),
    // The AI block each takes out of service to change its units, found in each mode: it goes that far only
    // after the sensor transducer block's own steps (no start that stops).
    SensorConfiguration("sensor configuration, its AI block", "ai1", {}),
    HotBackup("hot backup, its AI block", "ai2", {}),
    ModeChange("sensor transducer block mode", 1100, "tb1"),
    ModeChange("LCD block mode", 47, "tb2"),
    ModeChange("advanced diagnostics block mode", 48, "tb3"),
    ModeChange("resource block mode", 49, "rb"),
    // A block that does not go goes on to the next: no start that stops.
    {"all out of service", 3100, {}, {}, "tb1", {}, {}, kEveryBlockMode},
    {"return all to service", 3200, {}, {}, "tb1", AllOutOfService(), {}, kEveryBlockMode},
};

bool Matches(const std::vector<std::string>& names, const std::string& item) {
  return std::any_of(names.begin(), names.end(),
                     [&item](const std::string& name) { return fnmatch(name.c_str(), item.c_str(), 0) == 0; });
}

// Every item of the device `items` lists as one the device holds, but the counters of its writes.
std::vector<std::string> DeviceItems(const std::string& project) {
  const frame_test::CommandResult listed = frame_test::RunCommand({"items", project});
  EXPECT_EQ(listed.code, 0) << listed.out << listed.err;
  std::vector<std::string> names;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  ", 0) != 0 || line.find("memory only") != std::string::npos) continue;
    std::istringstream words(line);
    std::string name;
    words >> name;
    // The static revision and the update event count the device's writes, a put-back's too: not a setting.
    if (name.find("_st_rev") != std::string::npos || name.find("_update_evt_") != std::string::npos) continue;
    if (name != "name" && name.find('_') != std::string::npos) names.push_back(name);
  }
  return names;
}

// The options of a set-up that act on one command only (they do not change the device found).
Steps Lasting(const Steps& device) {
  Steps lasting;
  for (std::size_t i = 0; i < device.size(); ++i) {
    if (device[i].rfind("--sim-mode-", 0) == 0 || device[i] == "--sim-refuse") {
      ++i;
      continue;
    }
    lasting.push_back(device[i]);
  }
  return lasting;
}

bool Says(const Outcome& run, const std::wstring& text) {
  return !run.looks.empty() && run.looks.back().message.find(text) != std::wstring::npos;
}

// The names the last pages give the blocks, by the prefix of their items.
const std::map<std::string, std::wstring> kBlockNames = {
    {"rb", L"the resource block"},          {"tb1", L"the sensor transducer block"},
    {"tb2", L"the LCD transducer block"},   {"tb3", L"the advanced diagnostics block"},
    {"ai1", L"AI block 1"},                 {"ai2", L"AI block 2"},
    {"ai3", L"AI block 3"},                 {"ai4", L"AI block 4"}};

// The last page says that `block` (or a block it does not name) returned to a mode: the sentences that name
// another block, which a method that goes through several tells each, do not count.
bool SaysABlockReturned(const Outcome& run, const std::string& block) {
  if (run.looks.empty()) return false;
  std::wstring text;
  std::wstring sentence;
  const auto take = [&](const std::wstring& said) {
    for (const auto& [prefix, name] : kBlockNames)
      if (prefix != block && said.find(name) != std::wstring::npos) return;
    text += said;
  };
  for (wchar_t c : run.looks.back().message) {
    sentence += c;
    if (c == L'.') {
      take(sentence);
      sentence.clear();
    }
  }
  take(sentence);
  for (const wchar_t* returned : {L"returned to Auto mode", L"returned to Out of Service mode",
                                  L"returned to Manual mode", L"mode, the mode it was found in"})
    if (text.find(returned) != std::wstring::npos) return true;
  return false;
}

// The writes of a block's target mode (the item alone, or the whole mode record).
std::vector<std::string> TargetWrites(const Outcome& run, const std::string& block) {
  std::vector<std::string> writes = run.Writes(platform::Widen(block + "_mode_blk_target"));
  const std::vector<std::string> record = run.Writes(platform::Widen(block + "_mode_blk"));
  writes.insert(writes.end(), record.begin(), record.end());
  return writes;
}

// "--leave NAME": the method left where it is as its user leaves it - Cancel where the page allows it, else
// given up as dtmframe gives up a method its steps leave open - and followed to its last page, noted as
// "--look NAME" does; a Finish page is only noted.
bool LeaveStep(const frame::UserStep& step, frame::UserStepContext& context, std::string* error) {
  CPropertyPage* page = method_scenario::detail::ShownPage(context);
  if (page == nullptr || method_scenario::detail::NextCaption(page->m_hWnd) != L"Next")
    return method_scenario::detail::LookStep(step, context, error);
  HWND cancel = ::GetDlgItem(page->m_hWnd, 2);
  if (cancel != nullptr && ::IsWindowEnabled(cancel))
    return method_scenario::detail::CancelToEndStep(step, context, error);
  return method_scenario::detail::GiveUpStep(step, context, error);
}

// True when a read of the run found the block's actual mode other than `found`: the block left it. A whole
// mode record reads "0xTTAAPPNN" (target, actual, permitted, normal).
bool BlockLeft(const Outcome& run, const std::string& block, int found) {
  const std::wstring record = platform::Widen(block + "_mode_blk");
  const std::wstring actual = platform::Widen(block + "_mode_blk_actual");
  for (const method_scenario::Service& service : run.services) {
    if (service.write) continue;
    if (service.item == record && service.value.size() == 10 &&
        std::stoi(service.value.substr(4, 2), nullptr, 16) != found)
      return true;
    if (service.item == actual && service.value != std::to_string(found)) return true;
  }
  return false;
}

class FoundModeExitsTest : public method_scenario::WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    frame::AddUserStepOption(
        {"--leave", "NAME", "Cancel where allowed, else give up; then --end NAME (tests)", LeaveStep, {}});
  }

  // The row run on a new device set up with `device`: every item the device
  // holds is read before in one process and after in another, and reads back
  // as found but for `unchecked`. `asFound` answers whether every item,
  // those of `unchecked` too, reads back as found.
  Outcome CheckAllAsFound(const std::string& name, int id, const Steps& device, const Steps& steps,
                          const std::vector<WalkInput>& inputs, const std::vector<std::string>& unchecked,
                          bool* asFound = nullptr) {
    if (items_.empty()) items_ = DeviceItems(project_);
    EXPECT_GT(items_.size(), 100u);
    const std::vector<std::string> found = FoundLines(device);
    const Outcome run = RunWalk(Scenario{name, id, Steps{"--sim-reset"} + device, steps}, inputs);
    EXPECT_EQ(run.code, 0) << run.Transcript();
    back_ = ReadLines(items_);
    const std::vector<std::string>& back = back_;
    EXPECT_EQ(back.size(), found.size());
    std::string changed;
    bool all = true;
    for (std::size_t i = 0; i < items_.size() && i < back.size() && i < found.size(); ++i) {
      if (back[i] == found[i]) continue;
      all = false;
      if (!Matches(unchecked, items_[i])) changed += "found:" + found[i] + "\n now: " + back[i] + "\n";
    }
    EXPECT_EQ(changed, "") << run.Transcript();
    if (asFound != nullptr) *asFound = all;
    return run;
  }

  // Every item of a new device set up with `device`, as found (each set-up read once).
  const std::vector<std::string>& FoundLines(const Steps& device) {
    if (items_.empty()) items_ = DeviceItems(project_);
    std::string key;
    for (const std::string& step : Lasting(device)) key += step + " ";
    auto known = found_.find(key);
    if (known == found_.end())
      known = found_.emplace(key, ReadLines(items_, Steps{"--sim-reset"} + Lasting(device))).first;
    return known->second;
  }

  std::vector<std::string> items_;
  std::map<std::string, std::vector<std::string>> found_;  // by set-up
  std::vector<std::string> back_;                          // the items of the last row, read back
};

// The start stops before anything is written: the way out, its proposals taken, leaves every item as found, the
// block's modes too, and the last page says neither that the block returned nor that the method is complete.
// Every stop runs with the block found in Manual (a mode only the found-mode way out gives back), and with Auto
// and Out of Service in turns over the stops. A test per method, so that the processes of the continuous
// integration share them.
class FoundModeStopTest : public FoundModeExitsTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(FoundModeStopTest, AStartThatStopsLeavesEveryItemAsFound) {
  const Method& method = kMethods.at(GetParam());
  for (std::size_t turn = 0; turn < method.stops.size(); ++turn) {
    const Stop& stop = method.stops[turn];
    for (const FoundMode& found : kFoundModes) {
      if (found.code != 16 && found.code != (turn % 2 == 0 ? 8 : 128)) continue;
      if (found.code == 128 && !stop.outOfServiceToo) continue;
      const std::string name = method.name + ", " + found.name + ", " + stop.name;
      SCOPED_TRACE(name);
      // The stop fails the command: exit 1 with the method's "did not complete" as its only failure.
      const Outcome run = CheckAllAsFound(name, method.id, method.device + FoundIn(method.block, found) + stop.device,
                                          stop.steps, method.inputs, {});
      ASSERT_FALSE(run.looks.empty()) << run.Transcript();
      EXPECT_TRUE(run.looks.back().finish) << run.Transcript();
      EXPECT_FALSE(run.notComplete.empty()) << run.Transcript();
      EXPECT_FALSE(Says(run, L"The method is complete")) << run.Transcript();
      // A block that never left its mode is not said to have returned to it.
      if (!BlockLeft(run, method.block, found.code)) {
        EXPECT_FALSE(SaysABlockReturned(run, method.block)) << run.Transcript();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, FoundModeStopTest, ::testing::Range<std::size_t>(0, kMethods.size()));

// Cancelled at each page of its way to the end (a page whose Cancel is disabled given up as dtmframe gives it
// up), and at its end: every item reads back as found but for what a step the user completed keeps (and, at the
// end, what the user chose there); the block is back in the mode it was found in, and a Cancel that leaves the
// device as found does not fail the command, while the method gone through to its end completes; a block the
// method never moved is not said to have returned anywhere, and one it moved and put back is named in its mode.
// Each found mode is left at the start, at the end and at every third page between, the three modes taking
// turns, so that every page is left with one of them. A test per method, so that the processes of the continuous
// integration share them.
class FoundModeCancelTest : public FoundModeExitsTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(FoundModeCancelTest, ACancelAtAnyPageLeavesTheBlockInTheModeItWasFoundIn) {
  const Method& method = kMethods.at(GetParam());
  constexpr int kMostPages = 40;
  for (std::size_t turn = 0; turn < kFoundModes.size(); ++turn) {
    const FoundMode& found = kFoundModes[turn];
    const Steps device = method.device + FoundIn(method.block, found);
    // Pages 0, turn, turn + 3 ... until the page reached is the method's last one (a page further on it).
    bool ended = false;
    for (int k = 0; k <= kMostPages && !ended; k = k == 0 && turn != 0 ? static_cast<int>(turn) : k + 3) {
      const std::string name = method.name + ", " + found.name + ", left at page " + std::to_string(k);
      SCOPED_TRACE(name);
      const std::vector<std::string>& chosen = method.chosen;
      std::vector<std::string> unchecked = method.kept;
      unchecked.insert(unchecked.end(), chosen.begin(), chosen.end());
      bool asFound = false;
      const Outcome run =
          CheckAllAsFound(name, method.id, device, {"--next-page", std::to_string(k), "--look", "at", "--leave", "end"},
                          method.inputs, unchecked, &asFound);
      ASSERT_GE(run.looks.size(), 2u) << run.Transcript();
      EXPECT_TRUE(run.looks.back().finish) << run.Transcript();
      ended = run.looks.front().finish;
      const std::vector<std::string> writes = TargetWrites(run, method.block);
      // What the user chose stays only where the method got there: at its end (or a give-up that ran on to it),
      // and for a mode change once its target was written.
      const bool ranOn = ended || run.looks.back().name == "end (ran on)";
      const bool written =
          std::any_of(writes.begin(), writes.end(), [](const std::string& value) { return value != "failed"; });
      if (!ranOn && !(method.chosenOnceWritten && written)) {
        const std::vector<std::string>& asFoundLines = FoundLines(device);
        for (std::size_t i = 0; i < items_.size() && i < back_.size() && i < asFoundLines.size(); ++i) {
          if (Matches(chosen, items_[i]) && !Matches(method.kept, items_[i])) {
            EXPECT_EQ(back_[i], asFoundLines[i]) << run.Transcript();
          }
        }
      }
      // A Cancel that leaves the device as found does not fail the command; the method gone through to its end
      // completes.
      if (asFound && !ranOn) {
        EXPECT_EQ(run.notComplete, "") << run.Transcript();
      }
      if (ended) {
        EXPECT_EQ(run.notComplete, "") << run.Transcript();
        // A walk that ends by the user's own Exit ends as the user chose, and says so, never complete.
        const bool exited = run.looks.back().outcome && run.looks.back().outcome->end == MethodEnd::kEndedAsChosen;
        EXPECT_TRUE(Says(run, exited ? L"You chose to exit the method." : method_scenario::kComplete))
            << run.Transcript();
      }
      // (The last page's sentences of a block that returned are the sensor transducer block's and the mode
      // changes' own: an AI block's return is told on its own pages.)
      if (method.block.rfind("ai", 0) == 0) continue;
      if (writes.empty() || !BlockLeft(run, method.block, found.code)) {
        EXPECT_FALSE(SaysABlockReturned(run, method.block)) << run.Transcript();
      } else if (!ranOn && asFound) {
        // Moved and put back: the last page says where the block is again.
        EXPECT_TRUE(Says(run, found.modeName) || Says(run, L"the mode it was found in")) << run.Transcript();
      }
    }
    EXPECT_TRUE(ended) << method.name << " does not end within " << kMostPages << " pages";
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, FoundModeCancelTest, ::testing::Range<std::size_t>(0, kMethods.size()));

// The sensor transducer block's mode change waits for its block a bounded
// time: a block that never follows its target, whether the user waits or
// cancels, never reached the mode the user confirmed, and the command fails
// saying so; a Cancel then puts the target back as found (read back in a new
// process), and a put-back the device refuses is named too. One that follows
// completes.
TEST_F(FoundModeExitsTest, AModeChangeWhoseBlockNeverFollowsFailsTheCommand) {
  struct Case {
    const char* name;
    Steps device;
    Steps steps;
    std::vector<std::string> targetWrites;
    const char* notComplete;
    const wchar_t* said;       // on the last page ("" nothing checked)
    const char* targetAfter;   // the target read back
  };
  const Steps cancelled = {"--press", "Next", "--wait", "2100", "--press", "Cancel", "--end", "end"};
  const Case cases[] = {
      {"held, cancelled while waiting", {"--sim-mode-hold", "tb1"}, cancelled, {"128", "8"},
       "not every change took effect", L"it was still in Auto mode. Its target mode was put back to Auto, as found.",
       "= Auto "},
      {"held, cancelled while waiting, the put-back refused",
       {"--sim-mode-hold", "tb1", "--sim-refuse", "tb1_mode_blk_target=8"}, cancelled, {"128", "failed"},
       "not every change took effect; the device did not take back the value found for the target mode of the "
       "sensor transducer block",
       L"it was still in Auto mode. The device did not take its target mode back to Auto, as found.",
       "= Out of Service "},
      {"held, waited for", {"--sim-mode-hold", "tb1"}, {"--press", "Next", "--wait", "60000", "--end", "end"}, {"128"},
       "not every change took effect", L"it was still in Auto mode", "= Out of Service "},
      {"follows", {}, {"--press", "Next", "--wait", "2100", "--end", "end"}, {"128"}, "", L"", "= Out of Service "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = Run(Scenario{c.name, 1100, Steps{"--sim-reset"} + c.device, c.steps});
    ASSERT_FALSE(run.looks.empty()) << run.Transcript();
    EXPECT_TRUE(run.looks.back().finish) << run.Transcript();
    EXPECT_EQ(run.Writes(L"tb1_mode_blk_target"), c.targetWrites) << run.Transcript();
    EXPECT_EQ(run.notComplete.rfind(c.notComplete, 0), 0u) << run.Transcript();
    EXPECT_EQ(run.notComplete.empty(), *c.notComplete == '\0') << run.Transcript();
    if (*c.said != L'\0') {
      EXPECT_TRUE(Says(run, c.said)) << run.Transcript();
    }
    const std::vector<std::string> back = ReadLines({"tb1_mode_blk_target"});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_NE(back[0].find(c.targetAfter), std::string::npos) << back[0];
  }
}

// Every way out of a method that could move a block - cancelled before any mode write, stopped at its start,
// its block never going Out of Service, a return the device refuses, run to its end - ends on a page that says
// where each such block is left, in the mode the device holds (read back in a new process): the mode it stays
// in, or the mode it was returned to. A Cancel on the page that says the method stopped says which block stays
// in which mode. The command's line names the block that never followed and the value not taken back.
TEST_F(FoundModeExitsTest, EveryWayOutsLastPageSaysWhereEachBlockIsLeft) {
  struct Case {
    const char* name;
    int id;
    Steps device;                                // after a new transmitter
    Steps steps;                                 // to the last page, noted as "end"
    std::vector<std::wstring> said;              // each held by the last page
    std::vector<std::pair<std::string, std::string>> modes;  // an item read back, and what its line holds
    const char* notComplete;                     // held by the command's failure line ("": it does not fail)
  };
  const Steps cancelAtStart = {"--press", "Cancel", "--end", "end"};
  // The sensor trim of sensor 1 on to its calibrator choice (the block Out of Service, the units kept).
  const Steps kToTheCalibrator = {"--press", "Next", "--wait", "500", "--press", "Sensor 1", "--press", "Next",
                                  "--press", "Next"};
  // The sensor configuration of sensor 1 on to the wait for its AI block to go Out of Service, and on.
  const Steps kToTheAIBlock = {"--press", "2209", "--press", "Next", "--press", "Next", "--wait", "1000", "--set",
                               "tb1_sensor_type_1=129", "--press", "Next", "--set", "tb1_sensor_connection_1=3",
                               "--press", "Next", "--press", "3020", "--press", "Next", "--set", "actualvalue=2",
                               "--press", "Next", "--press", "Next", "--press", "Next", "--wait", "6000", "--press",
                               "Next", "--wait", "3000", "--look", "AI block"};
  const Steps tb1InManual = FoundIn("tb1", kFoundModes[1]);
  const std::wstring tb1StaysAuto = L"The method did not change the mode of the sensor transducer block: it stays in Auto mode.";
  const std::wstring tb1StaysManual =
      L"The method did not change the mode of the sensor transducer block: it stays in Manual mode.";
  const std::pair<std::string, std::string> tb1Auto{"tb1_mode_blk_actual", "= Auto "};
  const Case cases[] = {
      {"min/max tracking, cancelled at its start", 4025, {}, cancelAtStart,
       {method_scenario::kCancelled, tb1StaysAuto}, {tb1Auto}, ""},
      {"min/max tracking found in Manual, cancelled at its start", 4025, tb1InManual, cancelAtStart,
       {method_scenario::kCancelled, tb1StaysManual}, {{"tb1_mode_blk_actual", "= Manual "}}, ""},
      {"drift alert, cancelled at its start", 10400, {}, cancelAtStart, {method_scenario::kCancelled, tb1StaysAuto},
       {tb1Auto}, ""},
      {"sensor trim, cancelled at its start", 10100, {}, cancelAtStart, {method_scenario::kCancelled, tb1StaysAuto},
       {tb1Auto}, ""},
      {"sensor transducer block mode, cancelled at its start", 1100, {}, cancelAtStart,
       {method_scenario::kCancelled, tb1StaysAuto}, {tb1Auto}, ""},
      {"LCD block mode, cancelled at its start", 47, {}, cancelAtStart,
       {method_scenario::kCancelled, L"The method did not change the mode of the LCD transducer block: it stays in Auto mode."},
       {{"tb2_mode_blk_actual", "= Auto "}}, ""},
      {"advanced diagnostics block mode, cancelled at its start", 48, {}, cancelAtStart,
       {method_scenario::kCancelled,
        L"The method did not change the mode of the advanced diagnostics block: it stays in Auto mode."},
       {{"tb3_mode_blk_actual", "= Auto "}}, ""},
      {"resource block mode, cancelled at its start", 49, {}, cancelAtStart,
       {method_scenario::kCancelled, L"The method did not change the mode of the resource block: it stays in Auto mode."},
       {{"rb_mode_blk_actual", "= Auto "}}, ""},
      {"all out of service, cancelled at its start", 3100, {}, cancelAtStart,
       {method_scenario::kCancelled, L"the resource block: it stays in Auto mode.", tb1StaysAuto,
        L"the LCD transducer block: it stays in Auto mode.", L"the advanced diagnostics block: it stays in Auto mode."},
       {{"rb_mode_blk_actual", "= Auto "}, tb1Auto}, ""},
      {"return all to service, cancelled at its start", 3200, AllOutOfService(), cancelAtStart,
       {method_scenario::kCancelled, L"the resource block: it stays in Out of Service mode.",
        L"the sensor transducer block: it stays in Out of Service mode."},
       {{"rb_mode_blk_actual", "= Out of Service "}, {"tb1_mode_blk_actual", "= Out of Service "}}, ""},
      // Stopped at the start by the trend-scale rule, left with Finish, and cancelled on the page that says so.
      {"min/max tracking, its trend scale's upper refused", 4025, {"--sim-refuse", "tb1_float_Sensor1_Upper"},
       {"--end", "end"}, {method_scenario::kStopped, tb1StaysAuto}, {tb1Auto}, "refused"},
      {"drift alert, its trend scale's upper refused", 10400, {"--sim-refuse", "tb1_float_Sensor1_Upper"},
       {"--end", "end"}, {method_scenario::kStopped, tb1StaysAuto}, {tb1Auto}, "refused"},
      {"drift alert found in Manual, its trend scale's upper refused", 10400,
       tb1InManual + Steps{"--sim-refuse", "tb1_float_Sensor1_Upper"}, {"--end", "end"},
       {method_scenario::kStopped, tb1StaysManual}, {{"tb1_mode_blk_actual", "= Manual "}}, "refused"},
      {"2-wire offset, its trend scale's upper refused", 4030, {"--sim-refuse", "tb1_float_Sensor1_Upper"},
       {"--end", "end"}, {method_scenario::kStopped, L"stays in Auto mode"}, {tb1Auto}, "refused"},
      {"sensor trim, its trend scale's upper refused, cancelled", 10100,
       {"--sim-refuse", "tb1_float_Sensor1_Upper"}, {"--cancel-to-end", "end"},
       {method_scenario::kStopped, L"stays in Auto mode"}, {tb1Auto}, "refused"},
      // The block never goes Out of Service: the way out leaves it as found, and the page says so.
      {"min/max tracking, its block never going Out of Service", 4025, {"--sim-mode-hold", "tb1"},
       {"--press", "Next", "--wait", "500", "--press", "Next", "--wait", "1000", "--press", "Next", "--wait", "1000",
        "--end", "end"},
       {method_scenario::kStopped, tb1StaysAuto}, {tb1Auto, {"tb1_mode_blk_target", "= Auto "}}, "never reached"},
      {"min/max tracking, its block never going Out of Service, its way out cancelled", 4025,
       {"--sim-mode-hold", "tb1"},
       {"--press", "Next", "--wait", "500", "--press", "Next", "--wait", "1000", "--press", "Cancel", "--end", "end"},
       {method_scenario::kStopped, L"You then cancelled its way out. Where each block is left: " + tb1StaysAuto},
       {tb1Auto}, "never reached"},
      // Run to its end, the return to Auto refused: the block is left Out of Service, and the page says so.
      {"min/max tracking, its return to Auto refused", 4025, {"--sim-refuse", "tb1_mode_blk_target=8"},
       {"--press", "Next", "--press", "Next", "--wait", "1000", "--set", "tb1_minmax_track_enable=0", "--press",
        "Next", "--wait", "1500", "--end", "end"},
       {L"the sensor transducer block could not be returned to Auto mode"},
       {{"tb1_mode_blk_target", "= Out of Service "}}, "(tb1_mode_blk_target)"},
      // A block mode change whose block never follows: the line names the block.
      {"sensor transducer block mode, its block never following", 1100, {"--sim-mode-hold", "tb1"},
       {"--press", "Next", "--wait", "60000", "--end", "end"}, {L"it was still in Auto mode"},
       {{"tb1_mode_blk_target", "= Out of Service "}}, "never reached the mode written to its target"},
      {"LCD block mode, its block never following", 47, {"--sim-mode-hold", "tb2"},
       {"--press", "Next", "--wait", "60000", "--end", "end"}, {L"it was still in Auto mode"},
       {{"tb2_mode_blk_target", "= Out of Service "}}, "never reached the mode written to its target"},
      {"all out of service, the LCD block never following", 3100, {"--sim-mode-hold", "tb2"},
       {"--press", "Next", "--wait", "2500", "--press", "Next", "--wait", "2500", "--press", "Next", "--wait", "2500",
        "--press", "Next", "--wait", "2500", "--press", "Next", "--end", "end"},
       {method_scenario::kIncomplete, L"The block still reports Auto mode.",
        L"The method leaves the resource block in Out of Service mode."},
       {{"tb2_mode_blk_target", "= Out of Service "}}, "never reached the mode written to its target"},
      // The sensor trim cancelled on its calibrator choice, before the user chose a mode: the device holds the
      // calibrator off as found, so its way out writes none, and a refusal can neither fail the command nor go
      // unsaid.
      {"sensor trim, the calibrator refused, cancelled before it was chosen", 10100,
       {"--sim-refuse", "tb1_calibrator_mode"}, kToTheCalibrator + cancelAtStart,
       {method_scenario::kCancelled, method_scenario::kReturnedToAuto},
       {tb1Auto, {"tb1_calibrator_mode", "= Off "}}, ""},
      // Found on: the way out switches it off, and a refusal is said on the last page as on the command's line.
      {"sensor trim, the calibrator found on and refused off, cancelled before it was chosen", 10100,
       {"--sim", "tb1_calibrator_mode=2", "--sim-refuse", "tb1_calibrator_mode"}, kToTheCalibrator + cancelAtStart,
       {method_scenario::kCancelled, L"The device did not switch the active calibrator off",
        method_scenario::kReturnedToAuto},
       {tb1Auto, {"tb1_calibrator_mode", "= On "}}, "Calibrator mode (tb1_calibrator_mode)"},
      // The sensor configuration cancelled while its AI block is Out of Service gives it back its mode and
      // says so; a return the device refuses is told naming the mode once.
      {"sensor configuration, cancelled with its AI block Out of Service", 5000, {}, kToTheAIBlock + cancelAtStart,
       {method_scenario::kCancelled, L"The method returned AI block 1 to Auto mode, the mode it was found in."},
       {{"ai1_mode_blk_target", "= Auto "}, tb1Auto}, ""},
      {"sensor configuration, cancelled with its AI block Out of Service, its return refused", 5000,
       {"--sim-refuse", "ai1_mode_blk_target=8"}, kToTheAIBlock + cancelAtStart,
       {method_scenario::kCancelled, L"The device did not take AI block 1 back to Auto mode, the mode it was found in"},
       {{"ai1_mode_blk_target", "= Out of Service "}}, "the target mode of AI block 1 (ai1_mode_blk_target)"},
      // Trim units found that the device does not take back: the line names them, not a change that failed.
      {"sensor trim, its trim units found out of the list", 10100, {"--sim", "tb1_cal_unit_1=1010"},
       {"--press", "Next", "--wait", "500", "--press", "Sensor 1", "--press", "Next", "--set", "tb1_cal_unit_1=1001",
        "--press", "Next", "--press", "Next", "--press", "Exit", "--press", "Next", "--wait", "3000", "--press", "Exit",
        "--press", "Next", "--end", "end"},
       {method_scenario::kNotTakenBackEnd, method_scenario::kReturnedToAuto}, {tb1Auto, {"tb1_cal_unit_1", "= degC "}},
       "the device did not take back the value found for Cal unit 1 (tb1_cal_unit_1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = Run(Scenario{c.name, c.id, Steps{"--sim-reset"} + c.device, c.steps});
    ASSERT_FALSE(run.looks.empty()) << run.Transcript();
    EXPECT_TRUE(run.looks.back().finish) << run.Transcript();
    for (const std::wstring& text : c.said) {
      EXPECT_TRUE(Says(run, text)) << platform::Narrow(text) << "\n" << run.Transcript();
    }
    EXPECT_FALSE(Says(run, method_scenario::kComplete)) << run.Transcript();
    if (*c.notComplete == '\0') {
      EXPECT_EQ(run.notComplete, "") << run.Transcript();
    } else {
      EXPECT_NE(run.notComplete.find(c.notComplete), std::string::npos) << run.Transcript();
      // A block that never followed is named by its block, with its target item.
      if (std::string(c.notComplete) == "never reached the mode written to its target") {
        EXPECT_NE(run.notComplete.find("block never reached the mode written to its target (" + c.modes.front().first + ")"),
                  std::string::npos)
            << run.Transcript();
        EXPECT_EQ(run.notComplete.find("Mode blk target"), std::string::npos) << run.Transcript();
      }
    }
    std::vector<std::string> items;
    for (const auto& mode : c.modes) items.push_back(mode.first);
    const std::vector<std::string> back = ReadLines(items);
    ASSERT_EQ(back.size(), c.modes.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
      EXPECT_NE(back[i].find(c.modes[i].second), std::string::npos) << back[i] << "\n" << run.Transcript();
    }
  }
}

}  // namespace
}  // namespace found_mode_exits_scenario_test
