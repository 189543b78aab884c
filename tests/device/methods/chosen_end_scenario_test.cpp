// A method that changed nothing does not end as complete: a check at its
// start that finds the device not ready for it (the write lock on, the
// simulation switch off) and the user's own Exit end it with the device as
// found, as one the user ended - its record says so, the command succeeds,
// and the page it ends on opens with the sentence of that check or choice,
// never "The method is complete." Every method tells the write lock in one
// wording, with how to turn it off.
#include <string>
#include <vector>

#include "tests/device/methods/MethodScenario.h"

namespace chosen_end_scenario_test {
namespace {

using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::WalkInput;
using Steps = std::vector<std::string>;

constexpr wchar_t kLockOpens[] = L"The device is write locked: ";
constexpr wchar_t kLockCloses[] = L"Turn the write lock off and run the method again.";

class ChosenEndTest : public method_scenario::WalkTest {
 protected:
  // The run ended on a Finish page that is no "complete", the record as the user ended it, the command done.
  void ExpectEndedAsChosen(const Outcome& run, const std::wstring& opens, bool nothingWritten) {
    ASSERT_FALSE(run.looks.empty()) << run.Transcript();
    const method_scenario::Look& end = run.looks.back();
    EXPECT_TRUE(end.finish) << run.Transcript();
    EXPECT_EQ(end.message.rfind(L"The method is complete", 0), std::wstring::npos) << run.Transcript();
    EXPECT_EQ(end.message.find(opens), 0u) << run.Transcript();
    ASSERT_TRUE(end.outcome.has_value()) << run.Transcript();
    EXPECT_EQ(end.outcome->end, MethodEnd::kEndedAsChosen) << platform::Narrow(MethodOutcomeText(*end.outcome));
    EXPECT_EQ(run.exitCode, 0) << run.Transcript();
    if (nothingWritten) {
      EXPECT_TRUE(run.AllWrites().empty()) << run.Transcript();
    }
  }
};

// Every method that checks the write lock at its start, with the lock on.
TEST_F(ChosenEndTest, AWriteLockedDeviceEndsEveryMethodAsFoundInOneWording) {
  const int methods[] = {47,   48,   49,   1048, 1049, 1100, 3000, 3010,  3100,  3150,  3160,  3170,
                         3200, 4000, 4025, 4030, 4035, 4040, 4043, 5000, 10000, 10100, 10200, 10300, 10400};
  for (const int method : methods) {
    SCOPED_TRACE("method " + std::to_string(method));
    const Outcome run = Run({"write locked", method, {"--sim-reset", "--sim", "rb_write_lock=2"},
                             {"--look", "lock", "--end", "end"}});
    ASSERT_EQ(run.looks.size(), 2u) << run.Transcript();
    const std::wstring& lock = run.looks.front().message;
    EXPECT_EQ(lock.find(kLockOpens), 0u) << platform::Narrow(lock);
    EXPECT_NE(lock.find(kLockCloses), std::wstring::npos) << platform::Narrow(lock);
    ExpectEndedAsChosen(run, lock, true);
  }
}

// The simulation switch off: the simulation method says it is not allowed, and ends there.
TEST_F(ChosenEndTest, SimulationWithItsSwitchOffEndsAsFound) {
  const Outcome run = Run({"simulation not allowed", 1200, {"--sim-reset", "--sim", "rb_block_err_3=0"},
                           {"--look", "check", "--end", "end"}});
  ASSERT_EQ(run.looks.size(), 2u) << run.Transcript();
  ExpectEndedAsChosen(run, run.looks.front().message, true);
}

// The Exit of each method's first choice: the page it ends on opens with that choice.
TEST_F(ChosenEndTest, TheUsersOwnExitEndsAsChosen) {
  struct Row {
    int method;
    Steps device;
    std::string choicePage;
  };
  const Row rows[] = {
      {5000, {}, "SelectConfigureSensor"},
      {4030, {"--sim", "tb1_sensor_type_2=65534", "--sim", "tb1_float_Sensor2_Upper=0"}, "SetRTD2WireOffset"},
      {4000, {"--sim", "tb1_sensor_type_1=108", "--sim", "tb1_tc_resistance_snsr1_tc_status=32"},
       "ConfigureThremocoupleOption"},
      {10100, {"--sim", "tb1_sensor_type_2=128"}, "SelectSensorTrim"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("method " + std::to_string(row.method));
    Steps device = row.device;
    device.insert(device.begin(), "--sim-reset");
    const Outcome run = RunWalk({"exit", row.method, device, {"--next-page", "30", "--end", "end"}},
                                {WalkInput{row.choicePage, 0, {"--press", "Exit"}}});
    ExpectEndedAsChosen(run, L"You chose to exit the method.", false);
  }
}

}  // namespace
}  // namespace chosen_end_scenario_test
