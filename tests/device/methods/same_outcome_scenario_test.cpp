// The same command gives the same outcome on every run, at the same clock
// times, whatever else the machine does meanwhile. Two methods that wait for
// a block to follow its new target are run with the block following just
// before and just after the method's last look at it: the factory calibration
// restore, which reads the mode back to back (61 reads of 21 ms each: the
// bus's 20 ms and the 1 ms the user interface's synchronous read pauses
// before it looks for its answer), and the sensor trim, which reads it 200 ms
// after each read (61 reads in all).
// Each row runs three times: quietly, with other threads of the test keeping
// every processor busy, and with real time let pass before every step (a
// machine many times slower); each run also checks the clock time of every
// read of the mode on its own. Every run shows the same pages and
// leaves the same record of services at the same clock times, so a block
// that follows a millisecond before the last look is always seen and one
// that follows a millisecond after it never is.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/device/methods/MethodScenario.h"

namespace same_outcome_scenario_test {
namespace {

using method_scenario::Look;
using method_scenario::Outcome;
using method_scenario::Paced;
using method_scenario::RealPause;
using method_scenario::Scenario;
using method_scenario::Service;
using method_scenario::Waits;
using method_scenario::operator+;
using Steps = std::vector<std::string>;

// Threads of the test that keep every processor busy while they live: the
// process's own threads then run whenever the system lets them, as on a
// loaded machine. They are none of the platform's threads (they hold no
// clock).
class BusyProcessors {
 public:
  BusyProcessors() {
    const unsigned count = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i)
      spinners_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
  }
  ~BusyProcessors() {
    stop_ = true;
    for (std::thread& spinner : spinners_) spinner.join();
  }
  BusyProcessors(const BusyProcessors&) = delete;
  BusyProcessors& operator=(const BusyProcessors&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> spinners_;
};

// All of a run a user or the device could tell apart: the exit code, each
// look (page, message, buttons) and each service with its clock time, in ms
// after the first service (the runs share the test's process, whose clock
// goes on from one run to the next).
std::string Everything(const Outcome& run) {
  std::ostringstream text;
  text << "exit " << run.code << "\n";
  for (const Look& look : run.looks)
    text << "look " << look.name << ": " << look.page << " | " << platform::Narrow(look.message)
         << (look.nextEnabled ? " | next" : "") << (look.cancelEnabled ? " | cancel" : "") << "\n";
  for (const Service& s : run.services)
    text << (s.write ? "write " : "read ") << platform::Narrow(s.item) << " = " << s.value << " at "
         << std::lround((s.seconds - run.services.front().seconds) * 1000) << " ms\n";
  return text.str();
}

// The clock times of the reads of the block's mode after the method wrote
// Out of Service to it, up to the next change, in ms after that write.
std::vector<long> PollsAfterTheWrite(const Outcome& run) {
  const Outcome::ReadsAfterWrite reads = run.ReadsUntilNextChange(L"tb1_mode_blk_target", "128", L"tb1_mode_blk_actual");
  std::vector<long> polls;
  for (long at : reads.times) polls.push_back(at - reads.written);
  return polls;
}

// A read's clock time: the bus's 20 ms and the 1 ms pause of the user
// interface's synchronous read before it first looks for its answer.
constexpr long kReadMs = 21;
// The write's own read-back, before the method's first read: the write lock,
// then the block's mode, 20 ms each on the bus.
constexpr long kReadBackMs = 40;

struct Row {
  Scenario scenario;
  long pause;        // ms the method lets pass between two reads of the mode
  int reads;         // reads of the mode the method makes
  std::string page;  // the page the last look shows
};

class SameOutcomeScenarioTest : public method_scenario::MethodScenarioTest {
 protected:
  void SetUp() override {
    method_scenario::MethodScenarioTest::SetUp();
    frame::AddUserStepOption({"--real-pause", "MS", "let real time pass (tests)", RealPause, {}});
  }

  void Check(const Row& row) {
    SCOPED_TRACE(row.scenario.name);
    const Outcome first = Run(row.scenario);
    ASSERT_EQ(first.code, 0) << first.Transcript();
    ASSERT_FALSE(first.looks.empty()) << first.Transcript();
    EXPECT_EQ(first.looks.back().page, row.page) << first.Transcript();
    // The method's reads of the mode come at its own pace on the clock: a
    // read's time and the method's pauses, nothing else.
    std::vector<long> expected = {kReadBackMs};
    for (int i = 1; i <= row.reads; ++i) expected.push_back(kReadBackMs + i * kReadMs + (i - 1) * row.pause);
    EXPECT_EQ(PollsAfterTheWrite(first), expected) << Everything(first);
    const std::string once = Everything(first);
    {
      SCOPED_TRACE("with the processors busy");
      const BusyProcessors busy;
      EXPECT_EQ(Everything(Run(row.scenario)), once);
    }
    SCOPED_TRACE("with real time let pass before each step");
    Scenario slow = row.scenario;
    slow.steps = Paced(row.scenario.steps, 100);
    EXPECT_EQ(Everything(Run(slow)), once);
  }
};

// The factory calibration restore reads the mode 61 times, back to back: the
// last read comes 1321 ms after the write (its read-back's 40 ms, then 61 reads).
TEST_F(SameOutcomeScenarioTest, TheFactoryRestoreSeesABlockThatFollowsBeforeItsLastReadAndNoOtherEveryTime) {
  const Steps steps = {"--press", "Next", "--look", "after the wait"};
  auto device = [](long delay) {
    return std::vector<std::string>{"--sim-reset", "--sim", "tb1_sensor_cal_method_1=104", "--sim-mode-delay",
                                    "tb1=" + std::to_string(delay)};
  };
  const Row rows[] = {
      {{"follows 1 ms before the last read", 3160, device(1320), steps}, 0, 61, "SensorChoice"},
      // The stop's way out puts the target back: its change reads the block's
      // mode before it writes, after the write lock that ends the polls here.
      {{"follows 1 ms after the last read", 3160, device(1322), steps}, 0, 61, "DtmMethodMessage"},
  };
  for (const Row& row : rows) Check(row);
}

// The sensor trim reads the mode on its Next, then 200 ms after each read (a
// page timer armed after it), 60 times: the last read comes 13321 ms after
// the write (its read-back's 40 ms first).
TEST_F(SameOutcomeScenarioTest, TheSensorTrimSeesABlockThatFollowsBeforeItsLastReadAndNoOtherEveryTime) {
  const Steps steps = Steps{"--press", "Next"} + Waits(14000, 2000) + Steps{"--look", "after the wait"};
  auto device = [](long delay) {
    return std::vector<std::string>{"--sim-reset", "--sim-mode-delay", "tb1=" + std::to_string(delay)};
  };
  const Row rows[] = {
      {{"follows 1 ms before the last read", 10100, device(13320), steps}, 200, 61, "SelectSensorTrim"},
      {{"follows 1 ms after the last read", 10100, device(13322), steps}, 200, 61, "AbortOnError"},
  };
  for (const Row& row : rows) Check(row);
}

}  // namespace
}  // namespace same_outcome_scenario_test
