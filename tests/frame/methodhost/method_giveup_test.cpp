// dtmframe method gives up a method its steps leave in the middle the way
// its user would, with the device's own DTM and the simulated transmitter:
// a Cancel of the steps is known by the button it pressed, however the step
// spelt it, so the give-up follows that Cancel's abort path instead of
// waiting for a Cancel the abort page has disabled; on the pages of a way
// out (the method stopped, or runs its abort steps, as its DTM reports) the
// give-up takes the choice each page proposes and presses no Cancel; the
// device reads back as found in a new process. A method that could only be
// closed in the middle fails the command, and so does a method whose DTM
// reports that it met a failure, that not every change took effect or that
// a found value was not taken back (a line says which, naming the items),
// with `method` and with `open` alike; `open` gives up a method a launch
// button started as `method` gives it up. A refused write on a way that
// ends on a Finish page of the method's own (the display's put-back page,
// the drift alert's start) says that the method stopped, and fails the
// command as well.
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
                           "ran on to its end (Next pressed 2 times, each page's proposed choice taken)"),
              std::string::npos)
        << run.Transcript();
    EXPECT_EQ(run.Writes(L"tb1_mode_blk_target"), (std::vector<std::string>{"128", "8"})) << run.Transcript();
  }
}

// Steps that end on an abort page whose Cancel is disabled: the method has
// stopped (its DTM reports it on its way out), and the give-up takes the
// choice the page proposes. Here the block never goes out of service, and
// Next on the stop page asks how to leave the block.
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
  EXPECT_NE(run.out.find("The method was still open: it was on its way out, which ran on to its end (Next pressed 2 "
                         "times, each page's proposed choice taken)"),
            std::string::npos)
      << run.Transcript();
  EXPECT_TRUE(run.looks[1].outcome && run.looks[1].outcome->end == MethodEnd::kStopping)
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
  // The block never left Out of Service: the way out has no mode to put
  // back and writes none.
  EXPECT_EQ(run.Writes(L"tb1_mode_blk_target"), std::vector<std::string>{}) << run.Transcript();
}

// A wait page that lets neither Cancel nor Next be pressed, of a block that
// never follows: the page's wait is bounded, so the method goes on to its end
// by itself before it is closed, and the command fails saying that not every
// change took effect (the block's target stays where the method left it).
TEST_F(MethodGiveUpTest, AJammedWaitPageEndsAfterItsBoundedWaitAndFailsTheCommand) {
  const ExitRow row{{"the wait page of a block that never follows, jammed", kChangeStbMode,
                     {"--sim-mode-hold", "tb1"},
                     {"--press", "Next", "--look", "wait", "--jam", "wait"}},
                    {"tb1_sensor_cal_method_1"},
                    {{"tb1_mode_blk_target", "= Out of Service"}},
                    L""};
  // The command's only failure is the method's "did not complete" line.
  const Outcome run = CheckExit(row, 0);
  ASSERT_EQ(run.looks.size(), 1u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "PutOOSMode") << run.Transcript();
  EXPECT_EQ(run.exitCode, 1) << run.Transcript();
  EXPECT_NE(run.notComplete.find("not every change took effect"), std::string::npos) << run.Transcript();
  EXPECT_NE(run.out.find("it went on to its end by itself before it was closed"), std::string::npos)
      << run.Transcript();
}

// ---- how a method ended, in the exit code --------------------------------------------------

class MethodEndTest : public method_scenario::WalkTest {
 protected:
  struct Row {
    std::string name;
    std::vector<std::string> command;  // after the project: "method ID" or "open ID --press BUTTON"
    Steps device;                      // the transmitter's set-up, also given to the run
    Steps steps;                       // "--end end" or "--give-up end" where the method is to show its last page
    int code = 0;
    std::string failure;               // what the line of a method that did not complete names ("" none)
    std::wstring lastPage;             // how the last page a look saw begins ("" not checked)
    std::vector<std::string> read;     // read back in a new process
    std::vector<std::string> asFound;  // of `read`, the lines that are as found
    std::vector<method_scenario::Kept> kept = {};  // of `read`, what the row leaves
    std::vector<method_scenario::WalkInput> inputs = {};  // what "--next-page" enters on the way
  };

  void Check(const Row& row) {
    SCOPED_TRACE(row.name);
    const std::vector<std::string> found = ReadLines(row.read, Steps{"--sim-reset"} + row.device);
    method_scenario::detail::Looks().clear();
    Steps args = Steps{row.command.front(), project_} + Steps(row.command.begin() + 1, row.command.end()) +
                 row.device + row.steps;
    method_scenario::detail::CurrentWalk() = method_scenario::detail::Walk{row.inputs, {}};
    const frame_test::CommandResult run = frame_test::RunCommand(args);
    method_scenario::detail::CurrentWalk() = method_scenario::detail::Walk{};
    const std::string transcript = "exit " + std::to_string(run.code) + "\n" + run.out + run.err;
    EXPECT_EQ(run.code, row.code) << transcript;
    const std::string line = "did not complete: ";
    if (row.failure.empty()) {
      EXPECT_FALSE(Contains(run.err, line)) << transcript;
    } else {
      const std::size_t at = run.err.find(line);
      ASSERT_NE(at, std::string::npos) << transcript;
      EXPECT_TRUE(Contains(run.err.substr(at, run.err.find('\n', at) - at), row.failure)) << transcript;
    }
    const auto& looks = method_scenario::detail::Looks();
    if (!row.lastPage.empty()) {
      ASSERT_FALSE(looks.empty()) << transcript;
      EXPECT_TRUE(looks.back().finish) << transcript;
      EXPECT_EQ(looks.back().message.rfind(row.lastPage, 0), 0u) << platform::Narrow(looks.back().message);
    }
    // A last page a look saw: the DTM's outcome there is what the exit code says.
    if (!looks.empty() && looks.back().finish && looks.back().outcome) {
      EXPECT_EQ(looks.back().outcome->FailsCommand(), !row.failure.empty())
          << platform::Narrow(MethodOutcomeText(*looks.back().outcome)) << transcript;
    }
    const std::vector<std::string> back = ReadLines(row.read);
    for (std::size_t i = 0; i < row.read.size(); ++i) {
      if (std::find(row.asFound.begin(), row.asFound.end(), row.read[i]) != row.asFound.end()) {
        EXPECT_EQ(back[i], found[i]) << transcript;
      }
      for (const method_scenario::Kept& kept : row.kept)
        if (kept.item == row.read[i]) {
          EXPECT_TRUE(Contains(back[i], kept.text)) << back[i] << "\n" << transcript;
        }
    }
  }
  static bool Contains(const std::string& text, const std::string& part) { return frame_test::Contains(text, part); }
};

const std::string kStoppedSentence = "it stopped";
const std::string kIncompleteSentence = "not every change took effect";
const std::vector<std::string> kTb1Mode = {"tb1_mode_blk_target", "tb1_mode_blk_actual"};
const std::vector<std::string> kAllModes = {"rb_mode_blk_target", "tb1_mode_blk_target", "tb2_mode_blk_target",
                                            "tb3_mode_blk_target"};
// The offset method to its last page, the block's Out of Service refused: it stops (the return to Auto
// finds the block in Auto, writes nothing and moves on by itself).
const Steps kOffsetToEnd = {"--press", "Next", "--press", "Next", "--wait", "2500", "--end", "end"};
// All Out of Service through its four blocks to its last page.
const Steps kAllBlocksToEnd = {"--press", "Next", "--wait", "2500", "--press", "Next", "--wait", "2500", "--press",
                               "Next", "--wait", "2500", "--press", "Next", "--wait", "2500", "--press", "Next",
                               "--end", "end"};

// A method whose DTM reports that it stopped, or that not every change took
// effect, fails the command with a line saying so - run by `method` or
// launched by `open`; one that ended as cancelled after the steps' Cancel
// with the device as found, or complete, does not.
TEST_F(MethodEndTest, AMethodThatDidNotCompleteFailsTheCommandSayingHow) {
  const Steps refuseOos = {"--sim-refuse", "tb1_mode_blk_target"};
  const Steps refuseRb = {"--sim-refuse", "rb_mode_blk_target"};
  const std::vector<Row> rows = {
      {"method: stopped, the block refused Out of Service", {"method", std::to_string(kTwoWireOffset)}, refuseOos,
       kOffsetToEnd, 1, kStoppedSentence + ": the device refused or did not answer a read or write of the target mode of "
                                           "the sensor transducer block (tb1_mode_blk_target)",
       method_scenario::kStopped, kTb1Mode, kTb1Mode},
      {"open: the same method launched from its screen", {"open", std::to_string(kCalibrate), "--press",
       kTwoWireOffsetButton}, refuseOos, kOffsetToEnd, 1, kStoppedSentence, method_scenario::kStopped, kTb1Mode,
       kTb1Mode},
      {"method: incomplete, the resource block refused", {"method", std::to_string(kAllOutOfService)}, refuseRb,
       kAllBlocksToEnd, 1, "the device refused or did not answer a read or write of the target mode of the resource "
                           "block (rb_mode_blk_target); " + kIncompleteSentence,
       method_scenario::kIncomplete, kAllModes, {"rb_mode_blk_target"}},
      {"open: the same method launched from its screen", {"open", std::to_string(kModeSummary), "--press",
       kAllOutOfServiceButton}, refuseRb, kAllBlocksToEnd, 1, kIncompleteSentence, method_scenario::kIncomplete,
       kAllModes, {"rb_mode_blk_target"}},
      {"method: complete", {"method", std::to_string(kAllOutOfService)}, {}, kAllBlocksToEnd, 0, "",
       method_scenario::kComplete, kAllModes, {}},
      {"method: the steps' Cancel, ended as cancelled", {"method", std::to_string(kTwoWireOffset)}, {},
       {"--press", "Cancel", "--end", "end"}, 0, "", method_scenario::kCancelled, kTb1Mode, kTb1Mode},
      // The way out writes the block's mode, which the device refuses: a failure met, however the method ends.
      // Cancelled before the block left the mode it was found in: the way out
      // has no mode to write back, so the refusal of mode writes never comes
      // into play, and the device is as found.
      {"method: the steps' Cancel before the block moved, mode writes refused", {"method", std::to_string(kTwoWireOffset)},
       refuseOos, {"--press", "Cancel", "--end", "end"}, 0, "", method_scenario::kCancelled, kTb1Mode, kTb1Mode},
  };
  for (const Row& row : rows) Check(row);
}

constexpr int kMasterReset = 1048;
constexpr int kDriftAlert = 10400;
constexpr int kDriftAlertScreen = 9659;
const char kDriftAlertButton[] = "1005";
// Master reset to its failure page, the reset refused.
const Steps kResetRefused = {"--sim-refuse", "rb_restart"};
const Steps kToResetFailure = {"--press", "Next", "--press", "Next", "--press", "Next", "--look", "failure"};
// The drift alert on, its threshold entered (the method's way to its damping).
const Steps kDriftThreshold5 = {"--press", "Next", "--press", "Next", "--wait", "1000", "--set", "tb1_drift_alert=2",
                                "--press", "Next", "--set", "tb1_drift_alert_thresh=5", "--press", "Next"};
const std::vector<std::string> kDrift = {"tb1_drift_alert", "tb1_drift_alert_thresh", "tb1_mode_blk_target",
                                         "tb1_mode_blk_actual"};

// A method given up or cancelled whose device did not end as found fails the
// command, naming what: a failure it met (the item, however the method was
// left after it), a found value the device did not take back. A Cancel the
// steps asked for, with the device as found, does not.
TEST_F(MethodEndTest, AGivenUpOrCancelledMethodWhoseDeviceDidNotEndAsFoundFailsTheCommand) {
  const std::string resetRefused = kStoppedSentence + ": the device refused or did not answer a read or write of "
                                                      "Restart (rb_restart)";
  const std::string thresholdKept = "the device did not take back the value found for Drift alert thresh "
                                    "(tb1_drift_alert_thresh)";
  const std::vector<Row> rows = {
      {"the reset refused, the steps end on the failure page: given up", {"method", std::to_string(kMasterReset)},
       kResetRefused, kToResetFailure + Steps{"--give-up", "end"}, 1, resetRefused, method_scenario::kStopped,
       {"rb_restart"}, {"rb_restart"}},
      {"the reset refused, the frame gives the method up", {"method", std::to_string(kMasterReset)}, kResetRefused,
       kToResetFailure, 1, resetRefused, L"", {"rb_restart"}, {"rb_restart"}},
      {"the reset refused, the steps cancel on the failure page", {"method", std::to_string(kMasterReset)},
       kResetRefused, kToResetFailure + Steps{"--press", "Cancel", "--end", "end"}, 1, resetRefused,
       L"The method stopped before it was complete.", {"rb_restart"}, {"rb_restart"}},
      {"open: a threshold found out of range, not taken back on the give-up", {"open", std::to_string(kDriftAlertScreen),
       "--press", kDriftAlertButton}, {"--sim", "tb1_drift_alert_thresh=150"}, kDriftThreshold5, 1, thresholdKept,
       L"", kDrift, {"tb1_drift_alert", "tb1_mode_blk_target", "tb1_mode_blk_actual"},
       {{"tb1_drift_alert_thresh", "= 5.00"}}},
      {"method: the same, the steps' Cancel", {"method", std::to_string(kDriftAlert)},
       {"--sim", "tb1_drift_alert_thresh=150"}, kDriftThreshold5 + Steps{"--press", "Cancel", "--end", "end"}, 1,
       thresholdKept, method_scenario::kCancelled, kDrift, {"tb1_drift_alert", "tb1_mode_blk_target",
       "tb1_mode_blk_actual"}, {{"tb1_drift_alert_thresh", "= 5.00"}}},
      {"method: the steps' Cancel, every value taken back", {"method", std::to_string(kDriftAlert)}, {},
       kDriftThreshold5 + Steps{"--press", "Cancel", "--end", "end"}, 0, "", method_scenario::kCancelled, kDrift,
       kDrift},
  };
  for (const Row& row : rows) Check(row);
}

constexpr int kConfigureSensors = 5000;
constexpr int kHotBackup = 10000;
// Sensor 1 as a 2-wire RTD, its connection refused: the method stops, and
// Next on the failure page asks how to leave the block.
const Steps kConnectionRefused = {"--sim-refuse", "tb1_sensor_connection_1"};
const Steps kToModeChoice = {"--press", "2207", "--press", "Next", "--press", "Next", "--wait", "1000",
                             "--set", "tb1_sensor_type_1=129", "--press", "Next", "--set",
                             "tb1_sensor_connection_1=2", "--press", "Next", "--press", "Next", "--look", "mode choice"};
const std::vector<std::string> kSensor1 = {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_sensor_type_1",
                                           "tb1_sensor_connection_1"};

// Steps that end on a page of the method's way out (the mode choice after a
// stop, hot backup's way out after it was switched off): the give-up takes
// the choice the page proposes - it does not press Cancel, which would leave
// the block as it is - and the block found in Auto reads back in Auto in a
// new process, with `method` and with `open` alike.
TEST_F(MethodEndTest, OnThePagesOfAWayOutTheGiveUpTakesTheProposedChoice) {
  const std::string connectionRefused = kStoppedSentence + ": the device refused or did not answer a read or write "
                                                           "of Sensor connection 1 (tb1_sensor_connection_1)";
  const std::vector<Row> rows = {
      {"configure sensors: its connection refused, stopped on the mode choice", {"method",
       std::to_string(kConfigureSensors)}, kConnectionRefused, kToModeChoice, 1, connectionRefused, L"", kSensor1,
       {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_sensor_connection_1"}},
      {"open: the same, launched by the Overview's Configure Sensors", {"open", std::to_string(kOverview), "--press",
       "Configure Sensors"}, kConnectionRefused, kToModeChoice, 1, connectionRefused, L"", kSensor1,
       {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_sensor_connection_1"}},
      {"hot backup switched off, stopped on the mode choice", {"method", std::to_string(kHotBackup)},
       {"--sim", "ai2_channel_enum_AI=13", "--sim", "tb1_feature_enable=1"},
       {"--press", "Next", "--wait", "1000", "--press", "Next", "--press", "Next", "--look", "mode choice"}, 0, "",
       L"", {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_feature_enable"}, kTb1Mode,
       {{"tb1_feature_enable", "= Disabled"}}},
  };
  for (const Row& row : rows) {
    Check(row);
    const auto& looks = method_scenario::detail::Looks();
    ASSERT_FALSE(looks.empty());
    EXPECT_TRUE(looks.back().outcome && looks.back().outcome->Leaving()) << row.name;
  }
}

constexpr int kDisplay = 10300;
// Display 3 set up with a tag and custom units, to the method's last page.
const std::vector<method_scenario::WalkInput> kDisplay3 = {
    {"SelectTheDisplayToBeConfigured", -1, {"--press", "3032"}},
    {"SelectBlockTagToBeDisplayed", -1, {"--press", "3050"}},
    {"EnterCustomTag", -1, {"--set", "tb2_custom_tag_3=TT3"}},
    {"SelectCustomUnitsType", -1, {"--set", "tb2_units_type_3=2"}},
    {"EnterCustomUnits", -1, {"--set", "tb2_custom_units_3=degF"}}};
const std::vector<std::string> kDisplay3Items = {"tb2_display_param_sel", "tb2_blk_type_3", "tb2_param_index_3",
                                                 "tb2_blk_tag_3", "tb2_units_type_3", "tb2_custom_units_3"};
// Display 3 found on another block than the method sets up, so that each of its items is written (a value the
// device holds already is not).
const Steps kDisplay3Found = {"--sim", "tb2_blk_type_3=281", "--sim", "tb2_param_index_3=14", "--sim",
                              "tb2_blk_tag_3=FOUNDTAG"};

// A write the device refuses on a way that ends on a Finish page of the
// method's own - the display's put-back page or its abort page, the drift
// alert's first page - ends as every other method ends such a run: the page
// says the method stopped, and the command fails naming the item.
TEST_F(MethodEndTest, ARefusedWriteEndingOnAFinishPageOfItsOwnSaysTheMethodStopped) {
  std::vector<Row> rows;
  for (const std::string refused :
       {"tb2_custom_units_3", "tb2_blk_tag_3", "tb2_blk_type_3", "tb2_param_index_3", "tb2_display_param_sel"}) {
    rows.push_back({"display 3, " + refused + " refused", {"method", std::to_string(kDisplay)},
                    kDisplay3Found + Steps{"--sim-refuse", refused}, {"--next-page", "30", "--look", "end"}, 1,
                    "(" + refused + ")",
                    method_scenario::kStopped, kDisplay3Items, kDisplay3Items, {}, kDisplay3});
  }
  rows.push_back({"drift alert, its start write refused", {"method", std::to_string(kDriftAlert)},
                  {"--sim", "tb1_sensor_type_2=65534", "--sim-refuse", "tb1_float_Sensor2_Upper"}, {"--look", "end"},
                  1, kStoppedSentence + ": the device refused or did not answer a read or write of Float Sensor2 Upper "
                                        "(tb1_float_Sensor2_Upper)",
                  method_scenario::kStopped, kDrift, kDrift});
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

// The line a method's record gives the command, row by row: a Finish, a
// Cancel or the user's Exit with the device as found give none; a stop, a
// fault that names no item, a read or write the device refused, a change
// without effect and a found value not taken back each fail the command
// with words that name what and which items.
TEST(MethodOutcomeLine, EveryRecordGivesTheLineTheReadmeStates) {
  const auto label = [](const std::wstring& item) { return item == L"tb1_mode_blk_target" ? L"Mode blk target" : L""; };
  struct Case {
    const char* name;
    MethodOutcome record;
    std::vector<std::string> says;  // what the line holds; empty: no line, the command does not fail
  };
  const auto record = [](MethodEnd end) {
    MethodOutcome made;
    made.end = end;
    return made;
  };
  const MethodOutcome complete = record(MethodEnd::kComplete);
  const MethodOutcome cancelled = record(MethodEnd::kCancelledAsFound);
  const MethodOutcome stopped = record(MethodEnd::kStopped);
  MethodOutcome refused = stopped;
  refused.failedItems = {L"tb1_mode_blk_target", L"rb_restart"};
  MethodOutcome fault = stopped;
  fault.faults = {L"its method function M.Run could not be found"};
  MethodOutcome faultAndRefused = refused;
  faultAndRefused.faults = {L"an error in the code of its page P"};
  MethodOutcome refusedOnCancel = record(MethodEnd::kCancelledNotAsFound);
  refusedOnCancel.failedItems = {L"rb_restart"};
  const MethodOutcome incomplete = record(MethodEnd::kIncomplete);
  MethodOutcome notTakenBack = record(MethodEnd::kNotTakenBack);
  notTakenBack.notTakenBack = {L"tb1_mode_blk_target"};
  // A value not taken back whose put-back write failed is named once, as not taken back.
  MethodOutcome notTakenBackFailed = notTakenBack;
  notTakenBackFailed.failedItems = {L"tb1_mode_blk_target"};
  MethodOutcome accessFailed = record(MethodEnd::kAccessFailed);
  accessFailed.failedItems = {L"rb_restart"};
  MethodOutcome cancelledNotTakenBack = record(MethodEnd::kCancelledNotAsFound);
  cancelledNotTakenBack.notTakenBack = {L"tb1_mode_blk_target"};
  // Closed in the middle (the give-up says so): a record on its way says only what failed on the way.
  MethodOutcome stoppedNotReached = stopped;
  stoppedNotReached.notReached = {L"tb1_mode_blk_target"};
  MethodOutcome runningRefused = record(MethodEnd::kRunning);
  runningRefused.failedItems = {L"rb_restart"};
  const Case cases[] = {
      {"Finish", complete, {}},
      {"Cancel, the device as found", cancelled, {}},
      {"a stop", stopped, {"it stopped before it was complete"}},
      {"a stop on refused writes",
       refused,
       {"it stopped: the device refused or did not answer a read or write of Mode blk target (tb1_mode_blk_target), "
        "rb_restart"}},
      {"a fault that names no item", fault, {"it stopped: its method function M.Run could not be found"}},
      {"a fault beside refused writes",
       faultAndRefused,
       {"it stopped: the device refused or did not answer a read or write of", "; an error in the code of its page P"}},
      {"Cancel after a refused write", refusedOnCancel, {"the device refused or did not answer a read or write of rb_restart"}},
      {"a change without effect", incomplete, {"not every change took effect"}},
      {"a found value not taken back",
       notTakenBack,
       {"the device did not take back the value found for Mode blk target (tb1_mode_blk_target)"}},
      {"not taken back after a failed put-back",
       notTakenBackFailed,
       {"the device did not take back the value found for Mode blk target (tb1_mode_blk_target)"}},
      {"the user's own end", record(MethodEnd::kEndedAsChosen), {}},
      {"a refused read, every step through", accessFailed, {"the device refused or did not answer a read or write of rb_restart"}},
      {"Cancel after a change without effect", record(MethodEnd::kCancelledIncomplete), {"not every change took effect"}},
      {"Cancel with a found value not taken back",
       cancelledNotTakenBack,
       {"the device did not take back the value found for Mode blk target (tb1_mode_blk_target)"}},
      {"on its way forward", record(MethodEnd::kRunning), {}},
      {"on its way out after a Cancel", record(MethodEnd::kCancelling), {}},
      {"on its way out after a stop", record(MethodEnd::kStopping), {"it stopped before it was complete"}},
      {"a stop where a block never reached its mode",
       stoppedNotReached,
       {"it stopped before it was complete; a block never reached the mode written to Mode blk target "
        "(tb1_mode_blk_target)"}},
      {"on its way forward after a refused write", runningRefused, {"the device refused or did not answer a read or write of rb_restart"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = frame::cmd::OutcomeFailure(c.record, label);
    EXPECT_EQ(line.empty(), c.says.empty()) << line;
    EXPECT_EQ(c.record.FailsCommand(), !c.says.empty());
    for (const std::string& part : c.says) EXPECT_NE(line.find(part), std::string::npos) << line;
    // The record reads back as it was written.
    EXPECT_EQ(MethodOutcomeFromText(MethodOutcomeText(c.record)), std::optional<MethodOutcome>(c.record));
  }
  // The failed put-back is not named a second time as refused.
  EXPECT_EQ(frame::cmd::OutcomeFailure(notTakenBackFailed, label).find("refused"), std::string::npos);

  // Every block's target mode has one label: where the DTM names the block
  // of a target, the line names the target by its block, once.
  const auto block = [](const std::wstring& item) {
    return item == L"tb1_mode_blk_target" ? L"the sensor transducer block" : L"";
  };
  const std::pair<const MethodOutcome*, std::string> byBlock[] = {
      {&refused,
       "it stopped: the device refused or did not answer a read or write of the target mode of the sensor "
       "transducer block (tb1_mode_blk_target), rb_restart"},
      {&notTakenBack,
       "the device did not take back the value found for the target mode of the sensor transducer block "
       "(tb1_mode_blk_target)"},
      {&stoppedNotReached,
       "it stopped before it was complete; the sensor transducer block never reached the mode written to its target "
       "(tb1_mode_blk_target)"},
  };
  for (const auto& [record, line] : byBlock) {
    const std::string said = frame::cmd::OutcomeFailure(*record, label, block);
    EXPECT_EQ(said, line);
    EXPECT_EQ(said.find("Mode blk target"), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace method_giveup_test
