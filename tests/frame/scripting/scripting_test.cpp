// dtmframe as an engineer scripts the device: the functions listed offline and
// online and opened as a frame opens them, waits that run the timers due in
// them, the dialogs printed with their answers, every drawn button pressable,
// typed values written only as typed.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/frame/core/FrameCoreFixture.h"

namespace {

using frame_test::CommandResult;
using frame_test::Contains;
using frame_test::RunCommand;

class ScriptingTest : public frame_test::DeviceProjectTest {};

// The lines of a function list: "  ID  LABEL ..." for each function.
int ListedFunctions(const std::string& out) {
  int listed = 0;
  std::size_t at = 0;
  while ((at = out.find("\n  ", at)) != std::string::npos) {
    at += 3;
    if (at < out.size() && out[at] >= '1' && out[at] <= '9') ++listed;
  }
  return listed;
}

TEST_F(ScriptingTest, TheFunctionsOfferedOnlineAreListedOnlineAndTheOfflineListSaysSo) {
  CommandResult offline = RunCommand({"functions", project_});
  ASSERT_EQ(offline.code, 0) << offline.out << offline.err;
  EXPECT_TRUE(Contains(offline.out, "  101  Offline Parameterize  [fdtOfflineParameterize]")) << offline.out;
  EXPECT_FALSE(Contains(offline.out, "  10200  ")) << offline.out;
  EXPECT_TRUE(Contains(offline.out, "More functions are offered online: dtmframe functions " + project_ + " --online\n"))
      << offline.out;

  CommandResult online = RunCommand({"functions", project_, "--online"});
  ASSERT_EQ(online.code, 0) << online.out << online.err;
  EXPECT_TRUE(Contains(online.out, "function(s) online\n")) << online.out;
  // The wizards and monitors are there, and the device was let go again.
  EXPECT_TRUE(Contains(online.out, "\n  10200  ")) << online.out;
  EXPECT_GT(ListedFunctions(online.out), ListedFunctions(offline.out)) << online.out;
  EXPECT_TRUE(Contains(online.out, "Disconnected\n")) << online.out;
  EXPECT_FALSE(Contains(online.out, "More functions are offered online")) << online.out;
}

TEST_F(ScriptingTest, FunctionsRefusesAPhaseThatIsNoneOfTheChoicesAndDeviceOptionsWithoutOnline) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"functions", project_, "--phase", "xx"}, "choose engineering or commissioning, not \"xx\""},
      {{"functions", project_, "--phase", "Engineering"}, "choose engineering or commissioning"},
      {{"functions", project_, "--sim-reset"}, "they go with --online"},
      {{"functions", project_, "--sim", "rb_tag_desc=X"}, "they go with --online"},
  };
  for (const Case& c : cases) {
    CommandResult result = RunCommand(c.args);
    EXPECT_EQ(result.code, 2) << c.args.back() << "\n" << result.out;
    EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
  }
}

TEST_F(ScriptingTest, TheOfflineParameterizationOpensOfflineWithoutBeingTold) {
  const std::string picture = (folder_ / "offline_parameterize.png").string();
  CommandResult opened = RunCommand({"open", project_, "101", "--png", picture});
  ASSERT_EQ(opened.code, 0) << opened.out << opened.err;
  EXPECT_TRUE(Contains(opened.out, "Function 101 works on the data set: opened offline\n")) << opened.out;
  EXPECT_FALSE(Contains(opened.out, "connecting")) << opened.out;
  EXPECT_TRUE(Contains(opened.out, "Function 101 of TT-101 open as {")) << opened.out;
  EXPECT_TRUE(Contains(opened.out, "Function 101 closed\n")) << opened.out;
  EXPECT_TRUE(std::filesystem::file_size(picture) > 0);
  // An online function still connects first.
  CommandResult online = RunCommand({"open", project_, "100"});
  ASSERT_EQ(online.code, 0) << online.out << online.err;
  EXPECT_TRUE(Contains(online.out, "connecting")) << online.out;
  EXPECT_FALSE(Contains(online.out, "opened offline")) << online.out;
}

TEST_F(ScriptingTest, TheSensorOfABaselineHoldIsCheckedAsTheNumberGiven) {
  // 2^32 + 1 is no sensor, whatever it narrows to.
  for (const char* sensor : {"4294967297", "4294967298", "0", "3"}) {
    CommandResult result = RunCommand({"read", project_, "rb_tag_desc", "--sim-baseline-hold", sensor});
    EXPECT_EQ(result.code, 2) << sensor << "\n" << result.out;
    EXPECT_TRUE(Contains(result.err, std::string("--sim-baseline-hold takes the sensor 1 or 2, not ") + sensor))
        << result.err;
    EXPECT_FALSE(Contains(result.out, "is held")) << result.out;
  }
}

}  // namespace
