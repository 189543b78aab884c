// The master reset (function 1048) and processor restart (1049) methods run
// by `dtmframe method` against the simulated transmitter: the pages a user
// sees, what the device took, and what a reset does to the device's values.
#include <string>
#include <vector>

#include "tests/device/methods/MethodPictures.h"
#include "tests/device/methods/MethodScenario.h"

namespace reset_scenario_test {

using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::operator+;

constexpr int kMasterReset = 1048;
constexpr int kRestartProcessor = 1049;
// Used only by the write lock test below; the other two functions also have tests of their own.
constexpr int kConfigureMinMax = 4025;

using method_test::Picture;

// Adds just one shared step list; Run and ReadBack come from the base fixture.
class ResetScenarioTest : public method_scenario::MethodScenarioTest {
 protected:
  // Through the warning and the acknowledgement to the type page, its read answered.
  static std::vector<std::string> ToTypePage() {
    // These steps take two looks, "warning" and "type", so a caller's own looks start at index 2
    // of run.looks. A look added here shifts the indexes and counts in each test that uses the
    // list.
    return {"--look", "warning", "--png", Picture("master_reset_warning.png"), "--press", "Next",
            "--press", "Next", "--wait", "1000", "--look", "type"};
  }
};

// The order matters: the alert key is set to 42 and seen to be 42 first, so that its absence after
// the reset means something.
TEST_F(ResetScenarioTest, ResetWithDefaultsIsSentOnceAndPutsStaticValuesBack) {
  // A static parameter of the resource block that differs from its initial value (1).
  // The value as `read` prints it ("... = 42  (status ...)"): the printout
  // also names the project, whose path holds the process id.
  ASSERT_NE(ReadBack({"rb_alert_key", "--sim", "rb_alert_key=42"}).find(" = 42 "), std::string::npos);
  // The empty braces are the device options, so this run sets nothing in the simulator itself. The
  // first Next after rb_restart=3 leads to the SendReset page, the second to the closing message.
  const Outcome run = Run({"type 3", kMasterReset, {},
                           ToTypePage() + std::vector<std::string>{"--set", "rb_restart=3", "--png",
                                                                   Picture("master_reset_type.png"), "--press",
                                                                   "Next", "--look", "sent", "--png",
                                                                   Picture("master_reset_sent.png"), "--press",
                                                                   "Next", "--look", "end"}});
  ASSERT_EQ(run.code, 0) << run.Transcript();
  // Two looks come from ToTypePage and two from this test. A wrong count has to stop the test,
  // because the lines below index the vector.
  ASSERT_EQ(run.looks.size(), 4u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "RemoveLoopWarning");
  EXPECT_EQ(run.looks[1].page, "SelectMRType");
  // This look is taken before the steps set rb_restart, so Next is already enabled without a
  // choice by the user.
  EXPECT_TRUE(run.looks[1].nextEnabled);
  EXPECT_EQ(run.looks[2].page, "SendReset");
  EXPECT_EQ(run.looks[3].page, "DtmMethodMessage");
  EXPECT_EQ(run.looks[3].message,
            L"The device has had the reset \"Restart with defaults\", which cannot be undone. The loop may be "
            L"returned to automatic control.");
  // The whole list is compared, so a second write fails the test even if it repeats the 3.
  EXPECT_EQ(run.Writes(L"rb_restart"), std::vector<std::string>{"3"});
  // No --sim option is passed this time: setting 42 again would hide what the reset did.
  const std::string after = ReadBack({"rb_alert_key"});
  EXPECT_EQ(after.find(" = 42 "), std::string::npos) << "the alert key is its initial one again: " << after;
}

TEST_F(ResetScenarioTest, TypeElevenIsConfirmedThenWrittenOnce) {
  const Outcome run = Run({"type 11", kMasterReset, {},
                           ToTypePage() + std::vector<std::string>{"--set", "rb_restart=11", "--press", "Next",
                                                                   "--look", "confirm", "--png",
                                                                   Picture("master_reset_confirm_11.png"),
                                                                   "--press", "Next", "--look", "sent"}});
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 4u) << run.Transcript();
  // Type 3 goes from the type page straight to SendReset; type 11 has this page in between, which
  // is why its SendReset look is at index 3.
  EXPECT_EQ(run.looks[2].page, "SelectMRTypeone");
  EXPECT_EQ(run.looks[2].message,
            L"This reset type needs a confirmation of its own. Press Next to send it to the device, or Cancel to "
            L"stop.");
  EXPECT_EQ(run.looks[3].page, "SendReset");
  EXPECT_EQ(run.Writes(L"rb_restart"), std::vector<std::string>{"11"});
}

// Next leaves the warning, so Cancel is pressed on the acknowledgement, before a reset type can be
// chosen.
TEST_F(ResetScenarioTest, CancelAfterTheWarningEndsOnTheReturnToNormalPage) {
  const Outcome run = Run({"cancel", kMasterReset, {}, {"--press", "Next", "--press", "Cancel", "--look", "end"}});
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 1u);
  EXPECT_EQ(run.looks[0].message, L"The loop may be returned to automatic control.");
  // AllWrites covers every item, not just rb_restart.
  EXPECT_TRUE(run.AllWrites().empty());
}

// The looks bracket the end of the wait: one at 29000 ms after Next, one at 29000 + 1000 = 30000
// ms.
TEST_F(ResetScenarioTest, TheProcessorIsRestartedAfterThirtySecondsWithTheButtonsHeld) {
  const Outcome run = Run({"restart", kRestartProcessor, {},
                           {"--look", "start", "--press", "Next", "--wait", "29000", "--look", "waiting", "--png",
                            Picture("restart_waiting.png"), "--wait", "1000", "--look", "done", "--png",
                            Picture("restart_done.png")}});
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 3u) << run.Transcript();
  EXPECT_EQ(run.looks[0].message,
            L"The processor of the device will be restarted. Press Next to continue, or Cancel to stop.");
  EXPECT_EQ(run.looks[1].page, "ProcessorResetRequest");
  // At 29 seconds the text still says 30: it is a fixed message, not a countdown.
  EXPECT_EQ(run.looks[1].message, L"Please wait: the processor is restarted in 30 seconds.");
  EXPECT_FALSE(run.looks[1].nextEnabled);
  EXPECT_FALSE(run.looks[1].cancelEnabled);
  EXPECT_EQ(run.looks[2].message, L"The processor of the device has been restarted.");
  // The restart goes through the same parameter as the master reset, with the value 4 in place of
  // a reset type such as 3 or 11.
  EXPECT_EQ(run.Writes(L"rb_restart"), std::vector<std::string>{"4"});
}

TEST_F(ResetScenarioTest, WithTheWriteLockEachMethodStartsOnItsLockPageAndWritesNothing) {
  struct Row {
    int function;
    std::wstring message;
  };
  const Row rows[] = {
      {kMasterReset, L"The device is write locked: it cannot be reset. Turn the write lock off and run the method again."},
      {kRestartProcessor, L"The device is write locked: its processor cannot be restarted. Turn the write lock off and "
                          L"run the method again."},
      {kConfigureMinMax, L"The device is write locked: the min/max tracking cannot be changed. Turn the write lock off "
                         L"and run the method again."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.function);
    // No button is pressed, so the look shows the page the method opens on. The 31000 ms that
    // follow outlast the restart's 30 second wait, so a write made late by a timer would still be
    // recorded.
    const Outcome run =
        Run({"locked", row.function, {"--sim", "rb_write_lock=2"}, {"--look", "start", "--wait", "31000"}});
    ASSERT_EQ(run.code, 0) << run.Transcript();
    // A failed ASSERT leaves the whole test, so the remaining rows are not run; a failed EXPECT
    // lets the loop go on.
    ASSERT_EQ(run.looks.size(), 1u);
    EXPECT_EQ(run.looks[0].message, row.message);
    EXPECT_TRUE(run.AllWrites().empty());
  }
}

}  // namespace reset_scenario_test
