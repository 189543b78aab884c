// The methods that take the sensor transducer block out of its mode and give
// it back, with the block found in Auto, in Manual and Out of Service, left
// at their start (a start that stops: a trend-scale upper the device refuses,
// nothing written), at every page the way to their end passes (Cancel, then
// the way out as it proposes), and at their end: every item of the device
// read back in a new process is as found, but for what the row says a
// completed step keeps, and the last page says that the block's mode stays
// where the method did not change it - never that it returned.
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

struct FoundMode {
  std::string name;
  Steps device;
  std::wstring modeName;  // as a page names it
};

const std::vector<FoundMode> kFoundModes = {
    {"found in Auto", {}, L"Auto"},
    {"found in Manual", {"--sim", "tb1_mode_blk_target=16"}, L"Manual"},
    {"found Out of Service", {"--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128"},
     L"Out of Service"},
};

// A start the device stops: sensor 2 not used, its trend scale's lower above the upper the start writes.
const Steps kStartStops = {"--sim", "tb1_sensor_type_2=65534", "--sim", "tb1_float_Sensor2_Lower=5", "--sim",
                           "tb1_float_Sensor2_Upper=100"};
// The same start, the device refusing the write of sensor 1's upper.
const Steps kStartWriteRefused = {"--sim-refuse", "tb1_float_Sensor1_Upper"};

struct Method {
  std::string name;
  int id = 0;
  std::vector<WalkInput> inputs;
  // Items a step the user completed keeps (the device holds what the user confirmed there).
  std::vector<std::string> kept;
};

const std::vector<Method> kMethods = {
    {"2-wire offset",
     4030,
     {{"SetRTD2WireOffsetValue", -1, {"--set", "local_offsetValue=5"}}},
     {"tb1_user_2w_offset1", "tb1_user_2w_offset2"}},
    {"factory calibration restore",
     3160,
     {},
     {"tb1_sensor_cal_method_1", "tb1_sensor_cal_who_vis_1", "tb1_sensor_cal_loc_vis_1", "tb1_sensor_cal_date_1"}},
};

// The items of the block's mode (target, actual, permitted and each view of them): a name that ends in "*"
// stands for every item it begins.
const std::vector<std::string> kModeItems = {"tb1_mode_blk_*"};

bool Matches(const std::vector<std::string>& names, const std::string& item) {
  return std::any_of(names.begin(), names.end(), [&item](const std::string& name) {
    return name == item || (!name.empty() && name.back() == '*' && item.rfind(name.substr(0, name.size() - 1), 0) == 0);
  });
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

bool Says(const Outcome& run, const std::wstring& text) {
  return !run.looks.empty() && run.looks.back().message.find(text) != std::wstring::npos;
}

// The last page says that a block returned to a mode.
bool SaysABlockReturned(const Outcome& run) {
  return Says(run, L"returned to Auto mode") || Says(run, L"returned to Out of Service mode") ||
         Says(run, L"mode, the mode it was found in");
}

class FoundModeExitsTest : public method_scenario::WalkTest {
 protected:
  // The row run on a new device set up with `device`: every item the device
  // holds is read before in one process and after in another, and reads back
  // as found but for `unchecked`.
  Outcome CheckAllAsFound(const std::string& name, int id, const Steps& device, const Steps& steps,
                          const std::vector<WalkInput>& inputs, const std::vector<std::string>& unchecked) {
    if (items_.empty()) items_ = DeviceItems(project_);
    EXPECT_GT(items_.size(), 100u);
    std::vector<std::string> asFound;
    for (const std::string& item : items_)
      if (!Matches(unchecked, item)) asFound.push_back(item);
    // A new device set up alike reads alike: each set-up is read once.
    std::string key;
    for (const std::string& step : device) key += step + " ";
    for (const std::string& item : unchecked) key += "-" + item;
    auto known = found_.find(key);
    if (known == found_.end()) known = found_.emplace(key, ReadLines(asFound, Steps{"--sim-reset"} + device)).first;
    const std::vector<std::string>& found = known->second;
    const Outcome run = RunWalk(Scenario{name, id, Steps{"--sim-reset"} + device, steps}, inputs);
    EXPECT_EQ(run.code, 0) << run.Transcript();
    const std::vector<std::string> back = ReadLines(asFound);
    std::string changed;
    for (std::size_t i = 0; i < asFound.size() && i < back.size() && i < found.size(); ++i)
      if (back[i] != found[i]) changed += "found:" + found[i] + "\n now: " + back[i] + "\n";
    EXPECT_EQ(changed, "") << run.Transcript();
    return run;
  }

  std::vector<std::string> items_;
  std::map<std::string, std::vector<std::string>> found_;  // by set-up and items left unchecked
};

// The start stops before anything is written: the way out, its proposals taken, leaves every item as found, the
// block's modes too, and the last page says neither that the block returned nor that the method is complete.
TEST_F(FoundModeExitsTest, AStartThatStopsLeavesEveryItemAsFound) {
  for (const Method& method : kMethods) {
    for (const FoundMode& found : kFoundModes) {
      for (const Steps& stop : {kStartStops, kStartWriteRefused}) {
        const std::string name = method.name + ", " + found.name + (stop == kStartStops ? "" : ", write refused");
        SCOPED_TRACE(name);
        // The stop fails the command: exit 1 with the method's "did not complete" as its only failure.
        const Outcome run = CheckAllAsFound(name, method.id, found.device + stop,
                                            {"--look", "stop", "--cancel-to-end", "end"}, method.inputs, {});
        EXPECT_FALSE(run.notComplete.empty()) << run.Transcript();
        EXPECT_TRUE(run.Writes(L"tb1_mode_blk_target").empty()) << run.Transcript();
        EXPECT_FALSE(SaysABlockReturned(run)) << run.Transcript();
        EXPECT_FALSE(Says(run, L"The method is complete")) << run.Transcript();
      }
    }
  }
}

// Cancelled at each page of its way to the end, and at its end: every item reads back as found but for what a
// step the user completed keeps; the block is back in the mode it was found in (a Manual mode the device does not
// take back leaves it in Auto, and the last page says so); a block the method never moved is not said to have
// returned anywhere. Each found mode is left at the start, at the end and at every third page between, the
// three modes taking turns, so that every page is left with one of them. A test per method, so that the
// processes of the continuous integration share them.
class FoundModeCancelTest : public FoundModeExitsTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(FoundModeCancelTest, ACancelAtAnyPageLeavesTheBlockInTheModeItWasFoundIn) {
  const Method& method = kMethods.at(GetParam());
  for (std::size_t turn = 0; turn < kFoundModes.size(); ++turn) {
    const FoundMode& found = kFoundModes[turn];
    Steps walk = {"--look", "0"};
    for (int k = 1; k <= 30; ++k) walk = walk + Steps{"--next-page", "1", "--look", std::to_string(k)};
    const Outcome whole =
        RunWalk(Scenario{method.name + ": the way", method.id, Steps{"--sim-reset"} + found.device, walk},
                method.inputs);
    int pages = 0;
    while (pages < static_cast<int>(whole.looks.size()) && !whole.looks[static_cast<std::size_t>(pages)].finish)
      ++pages;
    ASSERT_GT(pages, 0) << whole.Transcript();
    for (int k = 0; k <= pages; ++k) {
      if (k != 0 && k != pages && static_cast<std::size_t>(k) % kFoundModes.size() != turn) continue;
      const std::string name = method.name + ", " + found.name + ", left at page " + std::to_string(k);
      SCOPED_TRACE(name);
      const bool manual = found.modeName == L"Manual";
      std::vector<std::string> unchecked = method.kept;
      if (manual) unchecked.insert(unchecked.end(), kModeItems.begin(), kModeItems.end());
      const Outcome run =
          CheckAllAsFound(name, method.id, found.device,
                          {"--next-page", std::to_string(k), "--look", "at", "--cancel-to-end", "end"},
                          method.inputs, unchecked);
      ASSERT_FALSE(run.looks.empty()) << run.Transcript();
      if (run.Writes(L"tb1_mode_blk_target").empty()) {
        EXPECT_FALSE(SaysABlockReturned(run)) << run.Transcript();
      } else if (manual) {
        // The device does not take Manual back: the last page, or the command's line, says so.
        EXPECT_TRUE(Says(run, L"Manual") || run.notComplete.find("did not take back") != std::string::npos)
            << run.Transcript();
      }
    }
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
       "not every change took effect; the device did not take back the value found for Mode blk target",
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

}  // namespace
}  // namespace found_mode_exits_scenario_test
