// Every method that waits for a block to change its mode, run by `dtmframe
// method` against a simulated transmitter whose blocks take their time, as a
// real block does (it follows a new target at its next execution): a block
// that keeps its old mode for some reads of its mode after the write
// (--sim-mode-after), or for some milliseconds (--sim-mode-delay). Each
// method must see the new mode and go on, and each of its polls must be a
// read the device answered (its service record, which --verbose prints):
// the first read after the write nearly always shows the old mode, so a poll
// answered by the DTM's value cache would repeat it until the method gives up.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/device/methods/MethodScenario.h"

namespace mode_poll_scenario_test {
namespace {

using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::Service;
using method_scenario::Waits;
using method_scenario::operator+;
using Steps = std::vector<std::string>;

// The actual mode a read of `actual` shows: the item's own number, or the
// second byte of the whole mode record ("0x" target, actual, permitted, normal).
std::optional<unsigned long> ActualShown(const Service& s, const std::wstring& actual) {
  try {
    if (s.item == actual) return std::stoul(s.value);
    if (s.value.rfind("0x", 0) == 0 && s.value.size() >= 6) return std::stoul(s.value.substr(4, 2), nullptr, 16);
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// The device reads of `actual` after the last write of `target` with the
// value `mode`, up to the first that shows that mode, and their clock times.
// The first of them is the change's own read-back of the block; a block that
// keeps its old mode for N reads counts it among them.
struct Polls {
  int reads = 0;
  std::vector<double> times;
};
Polls PollsAfterWrite(const Outcome& run, const std::wstring& target, const std::string& mode,
                      const std::wstring& actual) {
  std::size_t from = run.services.size();
  for (std::size_t i = 0; i < run.services.size(); ++i)
    if (run.services[i].write && Outcome::Covers(run.services[i], target) && run.services[i].value == mode) from = i;
  Polls polls;
  for (std::size_t i = from + 1; i < run.services.size(); ++i) {
    const Service& s = run.services[i];
    if (s.write && Outcome::Covers(s, target)) break;
    if (!s.write && Outcome::Covers(s, actual)) {
      ++polls.reads;
      polls.times.push_back(s.seconds);
      if (ActualShown(s, actual) == std::stoul(mode)) break;
    }
  }
  return polls;
}

struct Row {
  Scenario scenario;
  std::wstring target;   // the mode item the method writes
  std::string mode;      // the mode it writes there and waits for
  std::wstring actual;   // the item it polls
  std::string lookName;  // the --look that shows the method past its wait
  std::string page;      // the page shown then
  std::wstring message;  // its message; empty: not checked
  int heldReads;         // --sim-mode-after: reads that still show the old mode (0: --sim-mode-delay instead)
  // Polls by a timer, not back to back: the longest gap between two device
  // reads of the poll, in seconds (a value cache would stretch it to its expiry).
  double longestGap;
};

class ModePollScenarioTest : public method_scenario::MethodScenarioTest {
 protected:
  void Check(const Row& row) {
    SCOPED_TRACE(row.scenario.name);
    // Each row starts from a new transmitter: a block left in the mode a row writes would not be written.
    Scenario scenario = row.scenario;
    scenario.device = std::vector<std::string>{"--sim-reset"} + scenario.device;
    const Outcome run = Run(scenario);
    ASSERT_EQ(run.code, 0) << run.Transcript();
    const method_scenario::Look* past = nullptr;
    for (const method_scenario::Look& look : run.looks)
      if (look.name == row.lookName) past = &look;
    ASSERT_NE(past, nullptr) << run.Transcript();
    EXPECT_EQ(past->page, row.page) << run.Transcript();
    if (!row.message.empty()) {
      EXPECT_EQ(past->message, row.message) << run.Transcript();
    }
    const Polls polls = PollsAfterWrite(run, row.target, row.mode, row.actual);
    if (row.heldReads > 0) {
      // The reads that showed the old mode, then the one that showed the new mode.
      EXPECT_EQ(polls.reads, row.heldReads + 1) << run.Transcript();
    } else {
      // How many reads the delay takes depends on the machine's pace; the
      // method saw the new mode (above) through reads of the device.
      EXPECT_GE(polls.reads, 1) << run.Transcript();
    }
    for (std::size_t i = 1; i < polls.times.size(); ++i)
      EXPECT_LE(polls.times[i] - polls.times[i - 1], row.longestGap) << i << "\n" << run.Transcript();
  }
};

constexpr double kBackToBack = 1.0;  // back-to-back reads: well below the 2 s a cached value lived

// The pages that read the block's mode back to back, without a pause.
TEST_F(ModePollScenarioTest, BackToBackPollsReachTheDeviceUntilTheBlockFollows) {
  const Steps allBlocks = [] {
    Steps steps = {"--press", "Next"};
    for (const char* block : {"rb", "tb1", "tb2", "tb3"})
      steps = steps + Steps{"--wait", "2500", "--look", std::string(block) + " result", "--press", "Next"};
    return steps;
  }();
  const Row rows[] = {
      // Two-wire offset: the block out of service, 60 reads at most.
      {{"offset, held 3 reads", 4030, {"--sim-mode-after", "tb1=3"},
        {"--press", "Next", "--look", "past"}},
       L"tb1_mode_blk_target", "128", L"tb1_mode_blk_actual", "past", "SetRTD2WireOffset", L"", 3, kBackToBack},
      {{"offset, 50 ms late", 4030, {"--sim-mode-delay", "tb1=50"}, {"--press", "Next", "--look", "past"}},
       L"tb1_mode_blk_target", "128", L"tb1_mode_blk_actual", "past", "SetRTD2WireOffset", L"", 0, kBackToBack},
      // Min/max tracking: the same page.
      {{"min/max, held 5 reads", 4025, {"--sim-mode-after", "tb1=5"},
        {"--press", "Next", "--press", "Next", "--look", "past"}},
       L"tb1_mode_blk_target", "128", L"tb1_mode_blk_actual", "past", "ConfigureMinMaxTrackingValue", L"", 5,
       kBackToBack},
      {{"min/max, 50 ms late", 4025, {"--sim-mode-delay", "tb1=50"},
        {"--press", "Next", "--press", "Next", "--look", "past"}},
       L"tb1_mode_blk_target", "128", L"tb1_mode_blk_actual", "past", "ConfigureMinMaxTrackingValue", L"", 0,
       kBackToBack},
      // Factory calibration restore: 61 reads at most.
      {{"factory restore, held 4 reads", 3160, {"--sim-mode-after", "tb1=4"}, {"--press", "Next", "--look", "past"}},
       L"tb1_mode_blk_target", "128", L"tb1_mode_blk_actual", "past", "SensorChoice", L"", 4, kBackToBack},
      {{"factory restore, 50 ms late", 3160, {"--sim-mode-delay", "tb1=50"}, {"--press", "Next", "--look", "past"}},
       L"tb1_mode_blk_target", "128", L"tb1_mode_blk_actual", "past", "SensorChoice", L"", 0, kBackToBack},
      // All blocks out of service, and back: 30 reads per block at most.
      // (Out of service, the other blocks follow the resource block at once: its page is the one that waits.)
      {{"all out of service, resource block held 2 reads", 3100, {"--sim-mode-after", "rb=2"}, allBlocks},
       L"rb_mode_blk_target", "128", L"rb_mode_blk_actual", "rb result", "DtmMethodMessage",
       L"The resource block RESOURCE BLOCK VARN is Out of Service.", 2, kBackToBack},
      {{"all out of service, resource block 50 ms late", 3100, {"--sim-mode-delay", "rb=50"}, allBlocks},
       L"rb_mode_blk_target", "128", L"rb_mode_blk_actual", "rb result", "DtmMethodMessage",
       L"The resource block RESOURCE BLOCK VARN is Out of Service.", 0, kBackToBack},
      {{"return to service, lcd held 2 reads", 3200,
        {"--sim", "tb2_mode_blk_target=128", "--sim", "tb2_mode_blk_actual=128", "--sim-mode-after", "tb2=2"},
        allBlocks},
       L"tb2_mode_blk_target", "8", L"tb2_mode_blk_actual", "tb2 result", "DtmMethodMessage",
       L"The LCD transducer block LCD TRANSDUCER is in Auto mode.", 2, kBackToBack},
  };
  for (const Row& row : rows) Check(row);
}

// The pages that poll the block every 200 ms (about 12 s at most) and the
// choice of the mode after Cancel (a read a second, 5 at most).
TEST_F(ModePollScenarioTest, TimedPollsReachTheDeviceAtEachTick) {
  const Row rows[] = {
      {{"sensor configuration, held 4 reads", 5000, {"--sim-mode-after", "tb1=4"},
        Steps{"--press", "2207", "--press", "Next", "--press", "Next"} + Waits(3000, 100) +
            Steps{"--look", "past"}},
       L"tb1_mode_blk_target", "128", L"tb1_mode_blk_actual", "past", "SelectSensorTypeOne", L"", 4, 0.6},
      {{"sensor trim, held 4 reads", 10100, {"--sim-mode-after", "tb1=4"},
        Steps{"--press", "Next"} + Waits(3000, 100) + Steps{"--look", "past"}},
       L"tb1_mode_blk_target", "128", L"tb1_mode_blk_actual", "past", "SelectSensorTrim", L"", 4, 0.6},
      {{"hot backup, held 4 reads", 10000, {"--sim-mode-after", "tb1=4"},
        Steps{"--press", "Next"} + Waits(3000, 100) + Steps{"--look", "past"}},
       L"tb1_mode_blk_target", "128", L"tb1_mode_blk_actual", "past", "HotBackupDisabled", L"", 4, 0.6},
      {{"drift alert, held 4 reads", 10400, {"--sim-mode-after", "tb1=4"},
        Steps{"--press", "Next", "--press", "Next"} + Waits(3000, 100) + Steps{"--look", "past"}},
       L"tb1_mode_blk_target", "128", L"tb1_mode_blk_actual", "past", "ChooseSensorDriftAlert", L"", 4, 0.6},
      // Cancel on the offset entry: the choice of the mode, Auto, read a second apart.
      {{"abort choice, held 2 reads", 4030, {"--sim-mode-after", "tb1=2"},
        Steps{"--press", "Next", "--press", "Next", "--press", "Cancel", "--press", "Next"} + Waits(6000, 500) +
            Steps{"--look", "past"}},
       L"tb1_mode_blk_target", "8", L"tb1_mode_blk_actual", "past", "DtmMethodMessage",
       L"The transducer block has returned to Auto mode.", 2, 1.6},
  };
  for (const Row& row : rows) Check(row);
}

}  // namespace
}  // namespace mode_poll_scenario_test
