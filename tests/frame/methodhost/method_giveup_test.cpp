// dtmframe method gives up a method its steps leave in the middle the way
// its user would, with the device's own DTM and the simulated transmitter:
// a Cancel of the steps is known by the button it pressed, however the step
// spelt it, so the give-up follows that Cancel's abort path instead of
// waiting for a Cancel the abort page has disabled; on an abort page whose
// Cancel stays disabled, Next - the only way on - is pressed; the device
// reads back as found in a new process. A method that could only be closed
// in the middle fails the command.
#include <string>
#include <vector>

#include "tests/device/methods/MethodScenario.h"

namespace method_giveup_test {
namespace {

using method_scenario::ExitRow;
using method_scenario::Outcome;
using method_scenario::operator+;
using Steps = std::vector<std::string>;

constexpr int kFactoryRestore = 3160;
constexpr int kChangeStbMode = 1100;

// The sensor's trim and record, and the block's mode, as found.
const std::vector<std::string> kFound = {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_sensor_cal_method_1",
                                         "tb1_sensor_cal_who_vis_1"};
const Steps kUserTrim = {"--sim", "tb1_sensor_cal_method_1=104", "--sim", "tb1_sensor_cal_who_vis_1=FOUND PERSON"};

// A test's own step: both buttons of the method's page disabled for good, as a page that hangs leaves them.
bool JamStep(const frame::UserStep&, frame::UserStepContext& context, std::string*) {
  context.settle();
  for (HWND hwnd : frame::DescendantWindows(context.window)) {
    const int id = GetDlgCtrlID(hwnd);
    if ((id == 1 || id == 2) && IsWindowVisible(hwnd)) EnableWindow(hwnd, FALSE);
  }
  return true;
}

class MethodGiveUpTest : public method_scenario::ExitScenarioTest {
 protected:
  void SetUp() override {
    ExitScenarioTest::SetUp();
    frame::AddUserStepOption({"--jam", "PAGE", "disable the buttons of the method's page (tests)", JamStep, {}});
  }
};

// The steps end right after their Cancel, on the factory restore's sensor
// choice: the abort path asks how to leave the block (its Cancel disabled),
// and the give-up goes on there with the choice it proposes (Auto).
TEST_F(MethodGiveUpTest, ACancelOfTheStepsIsKnownByTheButtonHoweverItIsSpelt) {
  for (const std::string spelling : {"Cancel", "&Cancel", "2", "02"}) {
    const ExitRow row{{"--press " + spelling, kFactoryRestore, kUserTrim,
                       {"--press", "Next", "--look", "sensor choice", "--press", spelling, "--look", "mode choice"}},
                      kFound,
                      {},
                      L""};
    SCOPED_TRACE(row.scenario.name);
    const Outcome run = CheckExit(row);
    ASSERT_EQ(run.looks.size(), 2u) << run.Transcript();
    EXPECT_EQ(run.looks[1].page, "AbortSendConfigSnsr") << run.Transcript();
    EXPECT_FALSE(run.looks[1].cancelEnabled) << run.Transcript();
    EXPECT_NE(run.out.find("The method was still open: it was on its abort path after the Cancel of the steps, which "
                           "ran on to its end (Next pressed 2 times)"),
              std::string::npos)
        << run.Transcript();
    EXPECT_EQ(run.Writes(L"tb1_mode_blk_target"), (std::vector<std::string>{"128", "8"})) << run.Transcript();
  }
}

// Steps that end on an abort page whose Cancel is disabled: Next is the
// only way on, and the give-up takes it. Here the block never goes out of
// service, and Next on the stop page asks how to leave the block.
TEST_F(MethodGiveUpTest, OnAnAbortPageWithCancelDisabledTheGiveUpPressesNext) {
  const ExitRow row{{"the factory restore's stop, then Next", kFactoryRestore,
                     kUserTrim + Steps{"--sim-mode-hold", "tb1"},
                     {"--press", "Next", "--look", "stop", "--press", "Next", "--look", "mode choice"}},
                    kFound,
                    {},
                    L""};
  const Outcome run = CheckExit(row);
  ASSERT_EQ(run.looks.size(), 2u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "AbortOnError") << run.Transcript();
  EXPECT_EQ(run.looks[1].page, "AbortSendConfigSnsr") << run.Transcript();
  EXPECT_FALSE(run.looks[1].cancelEnabled) << run.Transcript();
  EXPECT_TRUE(run.looks[1].nextEnabled) << run.Transcript();
  EXPECT_NE(run.out.find("The method was still open: its Cancel was disabled and Next the only way on (pressed 1 "
                         "times)"),
            std::string::npos)
      << run.Transcript();
  EXPECT_EQ(run.out.find("closed in the middle"), std::string::npos) << run.Transcript();
  EXPECT_EQ(run.Writes(L"tb1_mode_blk_target"), (std::vector<std::string>{"128", "8"})) << run.Transcript();
}

// A page that lets neither Cancel nor Next be pressed: the method is closed
// in the middle, and the command fails saying so (the block stays where the
// middle of the method left it).
TEST_F(MethodGiveUpTest, AMethodClosedInTheMiddleFailsTheCommand) {
  const ExitRow row{{"the wait page of a block that never follows, jammed", kChangeStbMode,
                     {"--sim-mode-hold", "tb1"},
                     {"--press", "Next", "--look", "wait", "--jam", "wait"}},
                    {"tb1_sensor_cal_method_1"},
                    {{"tb1_mode_blk_target", "= Out of Service"}},
                    L""};
  const Outcome run = CheckExit(row, 1);
  ASSERT_EQ(run.looks.size(), 1u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "PutOOSMode") << run.Transcript();
  EXPECT_NE(run.out.find("The method was still open: Cancel could not be pressed; it was closed in the middle"),
            std::string::npos)
      << run.Transcript();
  EXPECT_NE(run.err.find("dtmframe: method 1100 was closed in the middle"), std::string::npos) << run.Transcript();
}

}  // namespace
}  // namespace method_giveup_test
