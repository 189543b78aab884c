// The simulation methods (functions 1200 and 1205) run by `dtmframe method`
// against the simulated transmitter: the flag that allows simulation, the
// state offered, the answer and what the device took.
#include <string>
#include <vector>

#include "tests/device/methods/MethodPictures.h"
#include "tests/device/methods/MethodScenario.h"

namespace simulation_scenario_test {

using method_scenario::Outcome;
using method_scenario::Scenario;

constexpr int kEnableDisable = 1200;
constexpr int kDisable = 1205;
// The resource block's BLOCK_ERR with its simulation bit (rb_block_err_3) set.
constexpr const char* kSimulationAllowed = "rb_block_err_3=1";

using method_test::Picture;

class SimulationScenarioTest : public method_scenario::MethodScenarioTest {};

TEST_F(SimulationScenarioTest, TheAnswerDecidesTheStateTheDeviceTakes) {
  struct Row {
    Scenario scenario;
    std::string question;  // the page asking
    std::vector<std::string> writes;
    std::wstring end;  // the message of the last page
  };
  const Row rows[] = {
      {{"not allowed", kEnableDisable, {"--sim", "rb_block_err=0x0000", "--sim", "rb_simulate_enable_disable=2"},
        {"--look", "start", "--png", Picture("simulation_not_allowed.png")}},
       "DtmMethodMessage",
       {},
       L"The device does not allow simulation: set its simulation jumper or switch first, then run the method again."},
      {{"enabled, yes", kEnableDisable, {"--sim", kSimulationAllowed, "--sim", "rb_simulate_enable_disable=2"},
        {"--look", "start", "--png", Picture("simulation_enabled_question.png"), "--press", "Next", "--look",
         "end"}},
       "SimulationEnable",
       {"1"},
       L"Simulation has been disabled."},
      {{"disabled, yes", kEnableDisable, {"--sim", kSimulationAllowed, "--sim", "rb_simulate_enable_disable=1"},
        {"--look", "start", "--press", "Next", "--look", "end"}},
       "SimulationDisable",
       {"2"},
       L"Simulation has been enabled."},
      {{"disabled, no", kEnableDisable, {"--sim", kSimulationAllowed, "--sim", "rb_simulate_enable_disable=1"},
        {"--look", "start", "--press", "3001", "--press", "Next", "--look", "end"}},
       "SimulationDisable",
       {},  // it keeps Disabled, which the device holds already: nothing is written
       L"The method is complete. Press Finish to close it."},
      {{"alerts, yes", kDisable, {"--sim", "rb_simulate_enable_disable=2"},
        {"--look", "start", "--png", Picture("simulation_alerts_question.png"), "--press", "Next", "--look",
         "end"}},
       "AlertsSimulationDisable",
       {"1"},
       L"The method is complete. Press Finish to close it."},
      {{"alerts, not simulating", kDisable, {"--sim", "rb_simulate_enable_disable=1"},
        {"--look", "start", "--png", Picture("simulation_alerts_not_simulating.png")}},
       "DtmMethodMessage",
       {},
       L"The device does not simulate: its simulation is disabled already. Nothing was changed."},
      {{"alerts, no", kDisable, {"--sim", "rb_simulate_enable_disable=2"},
        {"--look", "start", "--press", "3001", "--press", "Next", "--look", "end"}},
       "AlertsSimulationDisable",
       {},
       L"The method was cancelled. Press Finish to close it."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scenario.name);
    const Outcome run = Run(row.scenario);
    ASSERT_EQ(run.code, 0) << run.Transcript();
    ASSERT_FALSE(run.looks.empty());
    EXPECT_EQ(run.looks.front().page, row.question);
    EXPECT_EQ(run.looks.back().message, row.end);
    EXPECT_EQ(run.Writes(L"rb_simulate_enable_disable"), row.writes);
    // A device that does not allow simulation: its state is not even read.
    if (row.scenario.functionId == kEnableDisable && row.question == "DtmMethodMessage") {
      EXPECT_EQ(run.ReadCount(L"rb_simulate_enable_disable"), 0);
    }
  }
}

}  // namespace simulation_scenario_test
