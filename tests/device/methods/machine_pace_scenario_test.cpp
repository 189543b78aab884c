// A scenario's outcome does not depend on how fast the machine runs it. Each
// method below runs twice through `dtmframe method`: once as fast as the
// machine goes, and once with real time let pass before every step, as on a
// machine many times slower or a loaded one. Both runs show the same pages
// with the same texts and buttons, and leave the same services in the
// device's record, at the same clock times: the clock moves by the steps'
// --wait, by the bus's time per transaction and by the waits the method
// itself makes, never by the real time a step takes.
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "tests/device/methods/MethodScenario.h"

namespace machine_pace_scenario_test {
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

std::string Describe(const Look& look) {
  return look.name + ": " + look.page + " | " + platform::Narrow(look.message) + (look.nextEnabled ? " | next" : "") +
         (look.cancelEnabled ? " | cancel" : "");
}

// The record as lines "read ITEM = VALUE", in order.
std::vector<std::string> Record(const Outcome& run) {
  std::vector<std::string> lines;
  for (const Service& s : run.services)
    lines.push_back(std::string(s.write ? "write " : "read ") + platform::Narrow(s.item) + " = " + s.value);
  return lines;
}

// The services' clock times, in whole ms from the first (as printed: to the ms).
std::vector<long> Times(const Outcome& run) {
  std::vector<long> times;
  for (const Service& s : run.services) times.push_back(std::lround((s.seconds - run.services.front().seconds) * 1000));
  return times;
}

class MachinePaceScenarioTest : public method_scenario::MethodScenarioTest {
 protected:
  void SetUp() override {
    method_scenario::MethodScenarioTest::SetUp();
    frame::AddUserStepOption({"--real-pause", "MS", "let real time pass (tests)", RealPause, {}});
  }
};

TEST_F(MachinePaceScenarioTest, AMethodRunSlowlyShowsAndWritesWhatItDoesRunFast) {
  const Scenario rows[] = {
      // The sensor configuration restores the factory trim of a user-trimmed
      // sensor for about 16 s, then shows its options.
      {"configure user-trimmed sensor 2", 5000, {"--sim-reset", "--sim", "tb1_sensor_cal_method_2=104"},
       Steps{"--press", "2208", "--press", "Next", "--press", "Next", "--wait", "1000", "--set",
             "tb1_sensor_type_2=128", "--press", "1", "--set", "tb1_sensor_connection_2=2", "--press", "1", "--look",
             "restore"} +
           Waits(15000, 1000) + Steps{"--look", "still"} + Waits(2000, 1000) + Steps{"--look", "options"}},
      // The factory restore: a block that follows its target 300 ms late,
      // then six writes 200 ms apart with the progress shown.
      {"factory restore", 3160, {"--sim-reset", "--sim-mode-delay", "tb1=300", "--sim", "tb1_sensor_cal_method_1=104"},
       Steps{"--press", "Next", "--look", "choice", "--press", "Sensor 1", "--press", "Next", "--look", "progress"} +
           Waits(600, 200) + Steps{"--look", "half"} + Waits(600, 200) + Steps{"--look", "done"}},
      // The sensor trim: the block polled every 200 ms until it follows.
      {"sensor trim", 10100, {"--sim-reset", "--sim-mode-delay", "tb1=700"},
       Steps{"--press", "Next"} + Waits(1000, 100) + Steps{"--look", "units"}},
  };
  for (const Scenario& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome fast = Run(row);
    ASSERT_EQ(fast.code, 0) << fast.Transcript();
    Scenario slowRow = row;
    slowRow.steps = Paced(row.steps, 300);
    const Outcome slow = Run(slowRow);
    ASSERT_EQ(slow.code, 0) << slow.Transcript();
    ASSERT_EQ(fast.looks.size(), slow.looks.size()) << fast.Transcript() << slow.Transcript();
    for (std::size_t i = 0; i < fast.looks.size(); ++i) EXPECT_EQ(Describe(fast.looks[i]), Describe(slow.looks[i]));
    ASSERT_EQ(Record(fast), Record(slow));
    // The same clock times, exactly: every wait of the run costs what it
    // waits for, never a tick that depends on which thread ran first. The
    // slow run lets a real 300 ms pass before every step (many seconds in
    // all), so a clock that followed real time would be far off.
    const std::vector<long> fastTimes = Times(fast), slowTimes = Times(slow);
    for (std::size_t i = 0; i < fastTimes.size(); ++i) EXPECT_EQ(fastTimes[i], slowTimes[i]) << Record(fast)[i];
  }
}

}  // namespace
}  // namespace machine_pace_scenario_test
