// The pages that read a block's mode back to back until it follows its new
// target (the factory calibration restore's Out of Service step and the
// generic Out of Service page, here in the min/max tracking method), run by
// `dtmframe method` against a block that follows its target some hundreds of
// milliseconds after the write (--sim-mode-delay), as a real block does at
// its next execution. Their polls are counted, not timed: only the time each
// read takes on the bus lets them span the block's delay, as on a real H1
// bus, where 60 reads take more than a second. A block that follows within a
// second is waited for; one that never follows (--sim-mode-hold) still ends
// the method on its abort page, after every poll it allows.
#include <chrono>
#include <string>
#include <vector>

#include "frame/sim/BusConditions.h"
#include "tests/device/methods/MethodScenario.h"

namespace bus_time_scenario_test {
namespace {

using method_scenario::Outcome;
using method_scenario::Scenario;
using Steps = std::vector<std::string>;

struct Row {
  Scenario scenario;
  std::string page;         // the page shown after the press that takes the block out of service
  std::wstring message;     // its message (label 2028); empty: not checked
  long delayMs;             // the block's delay; -1: it never follows
  std::size_t mostReads;    // the write's own read-back of the block, then the polls the page allows
};

class BusTimeScenarioTest : public method_scenario::MethodScenarioTest {};

TEST_F(BusTimeScenarioTest, ABlockThatFollowsWithinASecondIsWaitedForAndOneThatNeverDoesEndsOnTheAbortPage) {
  const Steps restore = {"--press", "Next", "--look", "past"};
  const Steps minMax = {"--press", "Next", "--press", "Next", "--look", "past"};
  const std::wstring notOutOfService = L"The block did not go to Out of Service mode. The method cannot continue.";
  const Row rows[] = {
      {{"factory restore, 300 ms late", 3160, {"--sim-mode-delay", "tb1=300"}, restore}, "SensorChoice", L"", 300, 62},
      {{"factory restore, 600 ms late", 3160, {"--sim-mode-delay", "tb1=600"}, restore}, "SensorChoice", L"", 600, 62},
      // The way out puts back the target the block never followed, a change of its own (not counted here).
      {{"factory restore, never", 3160, {"--sim-mode-hold", "tb1"}, restore}, "DtmMethodMessage", notOutOfService, -1,
       62},
      {{"min/max, 300 ms late", 4025, {"--sim-mode-delay", "tb1=300"}, minMax}, "ConfigureMinMaxTrackingValue", L"",
       300, 61},
      {{"min/max, 600 ms late", 4025, {"--sim-mode-delay", "tb1=600"}, minMax}, "ConfigureMinMaxTrackingValue", L"",
       600, 61},
      {{"min/max, never", 4025, {"--sim-mode-hold", "tb1"}, minMax}, "AbortMessage", notOutOfService, -1, 61},
  };
  const long transactionMs = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(frame::sim::BusConditions::kH1TransactionTime).count());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scenario.name);
    const Outcome run = Run(row.scenario);
    ASSERT_EQ(run.code, 0) << run.Transcript();
    ASSERT_EQ(run.looks.size(), 1u) << run.Transcript();
    EXPECT_EQ(run.looks[0].page, row.page) << run.Transcript();
    if (!row.message.empty()) {
      EXPECT_EQ(run.looks[0].message, row.message) << run.Transcript();
    }
    // The reads of the mode after the write of Out of Service, up to the way out's change.
    const Outcome::ReadsAfterWrite polls =
        run.ReadsUntilNextChange(L"tb1_mode_blk_target", "128", L"tb1_mode_blk_actual");
    ASSERT_GE(polls.written, 0) << run.Transcript();
    ASSERT_FALSE(polls.times.empty()) << run.Transcript();
    ASSERT_LE(polls.times.size(), row.mostReads) << run.Transcript();
    // Each poll took a transaction's time on the bus.
    EXPECT_GE(polls.times.back() - polls.written, static_cast<long>(polls.times.size()) * transactionMs)
        << run.Transcript();
    if (row.delayMs >= 0) {
      // The polls spanned the delay: the one that saw the block out of service came after it.
      EXPECT_GE(polls.times.back() - polls.written, row.delayMs) << run.Transcript();
    } else {
      // Every poll the page allows, all of them reaching the device.
      EXPECT_EQ(polls.times.size(), row.mostReads) << run.Transcript();
    }
  }
}

}  // namespace
}  // namespace bus_time_scenario_test
