// dtmframe method gives up a method its steps leave in the middle the way
// its user would, with the device's own DTM and the simulated transmitter:
// a Cancel of the steps is known by the button it pressed, however the step
// spelt it, so the give-up follows that Cancel's abort path instead of
// waiting for a Cancel the abort page has disabled; on an abort page whose
// Cancel stays disabled, Next - the only way on - is pressed; the device
// reads back as found in a new process. A method that could only be closed
// in the middle fails the command, and so does a method whose last page says
// it stopped or that not every change took effect (a line names that
// sentence), with `method` and with `open` alike; `open` gives up a method a
// launch button started as `method` gives it up.
#include <algorithm>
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
constexpr int kTwoWireOffset = 4030;
constexpr int kAllOutOfService = 3100;
// The screens that launch them, and their launch buttons.
constexpr int kOverview = 100;
constexpr int kCalibrate = 9667;
constexpr int kModeSummary = 122;
const char kTwoWireOffsetButton[] = "1037";    // Calibrate's "Set 2-Wire Offset"
const char kAllOutOfServiceButton[] = "1012";  // Mode Summary's "All Out of Service"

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
  EXPECT_EQ(run.looks[0].page, "DtmMethodMessage") << run.Transcript();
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

// The block was found Out of Service: the abort path proposes leaving it
// so, and the give-up takes the proposal (the restore written stays).
TEST_F(MethodGiveUpTest, TheGiveUpLeavesABlockFoundOutOfServiceAsFound) {
  const ExitRow row{{"factory restore, block found out of service, Cancel on the person", kFactoryRestore,
                     kUserTrim + Steps{"--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128"},
                     {"--look", "sensor choice", "--press", "Next", "--wait", "3000", "--press", "Next", "--look",
                      "person", "--press", "Cancel", "--look", "mode choice"}},
                    {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_sensor_cal_who_vis_1"},
                    {{"tb1_sensor_cal_method_1", "= Factory trim"}},
                    L""};
  const Outcome run = CheckExit(row);
  ASSERT_EQ(run.looks.size(), 3u) << run.Transcript();
  EXPECT_EQ(run.looks[2].page, "AbortSendConfigSnsr") << run.Transcript();
  EXPECT_NE(run.out.find("it was on its abort path after the Cancel of the steps, which ran on to its end"),
            std::string::npos)
      << run.Transcript();
  EXPECT_EQ(run.Writes(L"tb1_mode_blk_target"), std::vector<std::string>{"128"}) << run.Transcript();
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

// ---- how a method ended, in the exit code --------------------------------------------------

class MethodEndTest : public method_scenario::ExitTableTest {
 protected:
  struct Row {
    std::string name;
    std::vector<std::string> command;  // after the project: "method ID" or "open ID --press BUTTON"
    Steps device;                      // the transmitter's set-up, also given to the run
    Steps steps;                       // the last one "--end end" where the method is to show its last page
    int code = 0;
    std::string sentence;              // the line of a method that did not complete names it ("" none)
    std::vector<std::string> read;     // read back in a new process
    std::vector<std::string> asFound;  // of `read`, the lines that are as found
  };

  void Check(const Row& row) {
    SCOPED_TRACE(row.name);
    const std::vector<std::string> found = ReadLines(row.read, Steps{"--sim-reset"} + row.device);
    method_scenario::detail::Looks().clear();
    Steps args = Steps{row.command.front(), project_} + Steps(row.command.begin() + 1, row.command.end()) +
                 row.device + row.steps;
    const frame_test::CommandResult run = frame_test::RunCommand(args);
    const std::string transcript = "exit " + std::to_string(run.code) + "\n" + run.out + run.err;
    EXPECT_EQ(run.code, row.code) << transcript;
    const std::string line = "did not complete: ";
    if (row.sentence.empty()) {
      EXPECT_FALSE(Contains(run.err, line)) << transcript;
    } else {
      EXPECT_TRUE(Contains(run.err, line + row.sentence + "\n")) << transcript;
      // It is the first sentence of the page the method ended on.
      const auto& looks = method_scenario::detail::Looks();
      ASSERT_FALSE(looks.empty()) << transcript;
      EXPECT_TRUE(looks.back().finish) << transcript;
      EXPECT_EQ(platform::Narrow(looks.back().message).rfind(row.sentence, 0), 0u)
          << platform::Narrow(looks.back().message);
    }
    const std::vector<std::string> back = ReadLines(row.read);
    for (std::size_t i = 0; i < row.read.size(); ++i)
      if (std::find(row.asFound.begin(), row.asFound.end(), row.read[i]) != row.asFound.end()) {
        EXPECT_EQ(back[i], found[i]) << transcript;
      }
  }
  static bool Contains(const std::string& text, const std::string& part) { return frame_test::Contains(text, part); }
};

const std::string kStoppedSentence = "The method stopped before it was complete.";
const std::string kIncompleteSentence = "The method went through its steps, but not every change took effect.";
const std::vector<std::string> kTb1Mode = {"tb1_mode_blk_target", "tb1_mode_blk_actual"};
const std::vector<std::string> kAllModes = {"rb_mode_blk_target", "tb1_mode_blk_target", "tb2_mode_blk_target",
                                            "tb3_mode_blk_target"};
// The offset method to its last page, the block's Out of Service refused: it stops.
const Steps kOffsetToEnd = {"--press", "Next", "--press", "Next", "--press", "Next", "--end", "end"};
// All Out of Service through its four blocks to its last page.
const Steps kAllBlocksToEnd = {"--press", "Next", "--wait", "2500", "--press", "Next", "--wait", "2500", "--press",
                               "Next", "--wait", "2500", "--press", "Next", "--wait", "2500", "--press", "Next",
                               "--end", "end"};

// A method whose last page says it stopped, or that not every change took
// effect, fails the command with a line naming that sentence - run by
// `method` or launched by `open`; one that ended as cancelled after the
// steps' Cancel, or complete, does not.
TEST_F(MethodEndTest, AMethodThatDidNotCompleteFailsTheCommandNamingItsLastPagesFirstSentence) {
  const Steps refuseOos = {"--sim-refuse", "tb1_mode_blk_target"};
  const Steps refuseRb = {"--sim-refuse", "rb_mode_blk_target"};
  const std::vector<Row> rows = {
      {"method: stopped, the block refused Out of Service", {"method", std::to_string(kTwoWireOffset)}, refuseOos,
       kOffsetToEnd, 1, kStoppedSentence, kTb1Mode, kTb1Mode},
      {"open: the same method launched from its screen", {"open", std::to_string(kCalibrate), "--press",
       kTwoWireOffsetButton}, refuseOos, kOffsetToEnd, 1, kStoppedSentence, kTb1Mode, kTb1Mode},
      {"method: incomplete, the resource block refused", {"method", std::to_string(kAllOutOfService)}, refuseRb,
       kAllBlocksToEnd, 1, kIncompleteSentence, kAllModes, {"rb_mode_blk_target"}},
      {"open: the same method launched from its screen", {"open", std::to_string(kModeSummary), "--press",
       kAllOutOfServiceButton}, refuseRb, kAllBlocksToEnd, 1, kIncompleteSentence, kAllModes, {"rb_mode_blk_target"}},
      {"method: complete", {"method", std::to_string(kAllOutOfService)}, {}, kAllBlocksToEnd, 0, "", kAllModes, {}},
      {"method: the steps' Cancel, ended as cancelled", {"method", std::to_string(kTwoWireOffset)}, refuseOos,
       {"--press", "Cancel", "--end", "end"}, 0, "", kTb1Mode, kTb1Mode},
  };
  for (const Row& row : rows) Check(row);
}

// The launch of the user: Calibrate Sensor from the Overview, one
// Next, and the steps end with the block Out of Service. `open` gives the
// method up as `method` does with the same steps - the same line - and the
// block reads back in Auto in a new process.
TEST_F(MethodEndTest, OpenGivesUpALaunchedMethodAsMethodDoes) {
  const Steps steps = {"--press", "Next", "--wait", "3000"};
  std::string line;
  for (const Steps& command : {Steps{"method", "10100"}, Steps{"open", std::to_string(kOverview), "--press",
                                                             "Calibrate Sensor"}}) {
    SCOPED_TRACE(command.front());
    const std::vector<std::string> found = ReadLines(kTb1Mode, {"--sim-reset"});
    const frame_test::CommandResult run =
        frame_test::RunCommand(Steps{command.front(), project_} + Steps(command.begin() + 1, command.end()) + steps);
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    const std::size_t at = run.out.find("The method was still open: it was cancelled and its abort path ran");
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string said = run.out.substr(at, run.out.find('\n', at) - at);
    if (line.empty()) line = said;
    EXPECT_EQ(said, line);
    EXPECT_EQ(ReadLines(kTb1Mode), found) << run.out;
    EXPECT_NE(found[0].find("= Auto"), std::string::npos) << found[0];
  }
}

}  // namespace
}  // namespace method_giveup_test
