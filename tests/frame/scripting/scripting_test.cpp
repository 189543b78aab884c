// dtmframe as an engineer scripts the device: the functions listed offline and
// online and opened as a frame opens them, waits that run the timers due in
// them, the dialogs printed with their answers, every drawn button pressable,
// typed values written only as typed.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "platform/win/detail/named_lock.h"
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

// A method's page that waits for the device with a repeating timer: a wait
// of thirty seconds runs every tick of it, so the page has finished reading
// and Next can be pressed.
TEST_F(ScriptingTest, AWaitRunsTheTicksOfAMethodPageUntilItCanGoOn) {
  CommandResult result = RunCommand({"method", project_, "10200", "--wait", "30000", "--press", "Next"});
  EXPECT_EQ(result.code, 0) << result.out << result.err;
  EXPECT_FALSE(Contains(result.err, "is disabled")) << result.err;
  EXPECT_TRUE(Contains(result.out, "Method 10200 closed\n")) << result.out;
}

// What a trend's picture shows: the plot (the widest run of the grid's
// colour in a row) and how many of its columns hold the line's colour (the
// colour, not a grey, of most pixels inside the plot).
struct TrendPicture {
  int plotWidth = 0;
  int lineColumns = 0;
};

TrendPicture LookAtTrend(const std::string& png) {
  TrendPicture seen;
  cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return seen;
  }
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  auto pixel = [&](int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFFu;
  };
  auto grey = [](std::uint32_t c) { return (c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF); };
  constexpr std::uint32_t kGrid = 0xCCCCCC;
  int plotLeft = 0, plotTop = 0, plotBottom = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0, run = 0; x < width; ++x) {
      run = pixel(x, y) == kGrid ? run + 1 : 0;
      if (run > seen.plotWidth) {
        seen.plotWidth = run;
        plotLeft = x - run + 1;
        plotTop = y;
      }
      if (run > 0 && run == seen.plotWidth) plotBottom = y;
    }
  }
  std::map<std::uint32_t, int> colours;
  for (int y = plotTop; y <= plotBottom; ++y)
    for (int x = plotLeft; x < plotLeft + seen.plotWidth; ++x)
      if (!grey(pixel(x, y))) ++colours[pixel(x, y)];
  std::uint32_t line = 0;
  int most = 0;
  for (const auto& [colour, count] : colours)
    if (count > most) most = count, line = colour;
  std::set<int> columns;
  for (int y = plotTop; y <= plotBottom && most > 0; ++y)
    for (int x = plotLeft; x < plotLeft + seen.plotWidth; ++x)
      if (pixel(x, y) == line) columns.insert(x);
  seen.lineColumns = static_cast<int>(columns.size());
  cairo_surface_destroy(surface);
  return seen;
}

// A long wait on a trend screen: every tick of the hour runs, and the
// picture at its end shows the hour of line across the whole time axis (an
// hour wide); ten minutes of waiting show a sixth of it.
TEST_F(ScriptingTest, AnHoursWaitOnATrendScreenShowsAnHourOfLine) {
  struct Row {
    const char* wait;
    double least, most;  // of the plot's width that the line covers
  };
  const Row rows[] = {{"600000", 0.12, 0.22}, {"3600000", 0.95, 1.0}};
  for (const Row& row : rows) {
    const std::string picture = (folder_ / (std::string("trend_") + row.wait + ".png")).string();
    CommandResult result =
        RunCommand({"open", project_, "100", "--nav", "Sensor1Trend", "--wait", row.wait, "--png", picture});
    ASSERT_EQ(result.code, 0) << result.out << result.err;
    const TrendPicture seen = LookAtTrend(picture);
    ASSERT_GT(seen.plotWidth, 200) << row.wait;
    const double share = static_cast<double>(seen.lineColumns) / seen.plotWidth;
    EXPECT_GE(share, row.least) << row.wait << ": " << seen.lineColumns << " of " << seen.plotWidth;
    EXPECT_LE(share, row.most) << row.wait << ": " << seen.lineColumns << " of " << seen.plotWidth;
  }
}

TEST_F(ScriptingTest, EveryDialogIsPrintedWithItsTitleItsTextAndTheButtonThatAnsweredIt) {
  CommandResult method = RunCommand({"method", project_, "10200"});
  ASSERT_EQ(method.code, 0) << method.out << method.err;
  EXPECT_TRUE(Contains(method.out, "  Dialog \"Execute Method?\": Click Yes to start method execution -> buttonYes "
                                   "(default)\n"))
      << method.out;

  ASSERT_EQ(RunCommand({"write", project_, "tb1_mode_blk_target=128"}).code, 0);
  CommandResult open = RunCommand({"open", project_, "100", "--nav", "Calibrate", "--set", "tb1_user_2w_offset1=2.5",
                                   "--answer", "not applied=buttonNo"});
  ASSERT_EQ(open.code, 0) << open.out << open.err;
  EXPECT_TRUE(Contains(open.out, "  Dialog \"Information\": Some values were changed but not applied. Do you want to "
                                 "apply them now? -> buttonNo (scripted)\n"))
      << open.out;
}

// What a field holds after the typing is what is written; a field that made
// something else of the keys stops the run before anything is written.
TEST_F(ScriptingTest, ATypedValueTheFieldDoesNotHoldAsTypedStopsTheRunAndWritesNothing) {
  ASSERT_EQ(RunCommand({"write", project_, "tb1_mode_blk_target=128", "tb1_sensor_sn_vis_1=SN-BEFORE"}).code, 0);
  struct Case {
    const char* screen;
    const char* item;
    std::string typed;
    const char* shown;
  };
  const Case cases[] = {
      {"Calibrate", "tb1_user_2w_offset1", "1,5", "15"},
      {"Calibrate", "tb1_user_2w_offset1", "1e1.5", "1e15"},  // the scientific form, without a point in its exponent
      {"Calibrate", "tb1_user_2w_offset1", "0x10", "010"},
      // A text field takes what the device's texts hold (Windows-1252), and drops the rest.
      {"Sensor1", "tb1_sensor_sn_vis_1", "JOS\xCE\xA9 M\xC3\x9CLLER", "JOS M\xC3\x9CLLER"},
      {"Sensor1", "tb1_sensor_sn_vis_1", "\xE4\xB8\xAD\xCE\xA9", ""},
  };
  for (const Case& c : cases) {
    CommandResult result = RunCommand({"open", project_, "100", "--nav", c.screen, "--set",
                                       std::string(c.item) + "=" + c.typed, "--press", "Apply", "--answer",
                                       "not applied=buttonNo"});
    EXPECT_EQ(result.code, 1) << c.typed << "\n" << result.out;
    EXPECT_TRUE(Contains(result.err, "the field of " + std::string(c.item) + " shows \"" + c.shown + "\" after \"" +
                                         c.typed + "\" was typed; nothing further is done"))
        << result.err;
  }
  CommandResult read = RunCommand({"read", project_, "tb1_user_2w_offset1", "tb1_sensor_sn_vis_1"});
  ASSERT_EQ(read.code, 0) << read.err;
  EXPECT_TRUE(Contains(read.out, "(User 2w offset1) = 0.00 ")) << read.out;
  EXPECT_TRUE(Contains(read.out, "(Sensor sn vis 1) = SN-BEFORE ")) << read.out;

  // Held as typed: written.
  CommandResult written = RunCommand({"open", project_, "100", "--nav", "Calibrate", "--set", "tb1_user_2w_offset1=2.5",
                                      "--press", "Apply"});
  ASSERT_EQ(written.code, 0) << written.out << written.err;
  read = RunCommand({"read", project_, "tb1_user_2w_offset1"});
  EXPECT_TRUE(Contains(read.out, "(User 2w offset1) = 2.50 ")) << read.out;
}

// A check box takes 1 (ticked) or 0 and nothing else, and a label takes no
// input at all: either step fails naming what it refused, where it used to
// be done without a word. An item shown by a label and a field is set in the field.
TEST_F(ScriptingTest, ACheckBoxTakesOneOrZeroAndALabelTakesNothing) {
  struct Case {
    const char* screen;
    std::string set;
    int code;
    std::string refusal;  // in the error; empty when the step is taken
  };
  const Case cases[] = {
      {"LCDCustom", "tb2_display_param_sel_4=banana", 1,
       "the check box of tb2_display_param_sel_4 takes 1 (ticked) or 0 (not ticked), not \"banana\"; nothing further "
       "is done"},
      {"LCDCustom", "tb2_display_param_sel_4=0.5", 1, "the check box of tb2_display_param_sel_4 takes 1 (ticked)"},
      {"LCDCustom", "tb2_display_param_sel_4=", 1, "the check box of tb2_display_param_sel_4 takes 1 (ticked)"},
      {"TBStandardOne", "tb1_differential_config_range_units_index_r_1=banana", 1,
       "the control of tb1_differential_config_range_units_index_r_1 only shows its value (a label): it takes no "
       "input"},
      // An item the page shows in a label and in a drop-down: the drop-down takes the value.
      {"TBStandardOne", "tb1_secondary_value_range_units_index_r_1=degF", 0, ""},
      {"LCDCustom", "tb2_display_param_sel_4=1", 0, ""},
      {"LCDCustom", "tb2_display_param_sel_4=0", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    const CommandResult result = RunCommand({"open", project_, "101", "--nav", c.screen, "--set", c.set, "--answer",
                                             "not applied=buttonNo"});
    EXPECT_EQ(result.code, c.code) << result.out << result.err;
    if (c.refusal.empty()) {
      EXPECT_FALSE(Contains(result.err, "--set")) << result.err;
    } else {
      EXPECT_TRUE(Contains(result.err, "--set " + c.set + ": " + c.refusal)) << result.err;
    }
  }
}

TEST_F(ScriptingTest, ADropDownTakesTheTextOfAnEntryAndRefusesOneItHasNot) {
  ASSERT_EQ(RunCommand({"write", project_, "tb1_mode_blk_target=128"}).code, 0);
  CommandResult picked =
      RunCommand({"open", project_, "100", "--nav", "Sensor1", "--set", "tb1_sensor_type_1=Pt 200 a=0.00385", "--press",
                  "Apply"});
  ASSERT_EQ(picked.code, 0) << picked.out << picked.err;
  CommandResult read = RunCommand({"read", project_, "tb1_sensor_type_1"});
  EXPECT_TRUE(Contains(read.out, "(Sensor type 1) = Pt 200 a=0.00385 ")) << read.out;

  CommandResult refused = RunCommand({"open", project_, "100", "--nav", "Sensor1", "--set", "tb1_sensor_type_1=degF"});
  EXPECT_EQ(refused.code, 1) << refused.out;
  EXPECT_TRUE(Contains(refused.err, "the list of tb1_sensor_type_1 has no entry \"degF\"; the choices are \"Millivolt "
                                    "input\", \"Ohm input\", "))
      << refused.err;
  read = RunCommand({"read", project_, "tb1_sensor_type_1"});
  EXPECT_TRUE(Contains(read.out, "(Sensor type 1) = Pt 200 a=0.00385 ")) << read.out;
}

// The frame answers each step plainly: values left unapplied are discarded
// as the window closes and named; a group box is not pressed (the button of
// its caption is); a drop-down
// whose value is none of its entries still takes only an entry; an answer
// naming no button of its dialog is refused; the items a page does not show
// are named, and `items` lists every item read and write take.
TEST_F(ScriptingTest, EachStepIsAnsweredPlainly) {
  ASSERT_EQ(RunCommand({"write", project_, "tb1_mode_blk_target=128"}).code, 0);
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;  // on the console (out or err)
  };
  const Case cases[] = {
      {{"open", project_, "100", "--nav", "Calibrate", "--set", "tb1_user_2w_offset1=2.5"},
       1,
       "the user interface of function 100 was closed with values changed but not applied "
       "(tb1_user_2w_offset1=2.5); they were discarded"},
      // The group box of that caption is passed over for the launch button of the same caption.
      {{"open", project_, "100", "--nav", "ClassicView", "--press", "Mode Summary"},
       0,
       "Function 122 opened as "},
      {{"open", project_, "100", "--nav", "Sensor1", "--sim", "tb1_sensor_type_1=250", "--set",
        "tb1_sensor_type_1=garbage"},
       1,
       "the list of tb1_sensor_type_1 has no entry \"garbage\""},
      {{"method", project_, "10200", "--answer", "Execute=No"},
       1,
       "the answer Execute=No names no button of the dialog \"Execute Method?\"; its buttons are buttonYes, "
       "buttonNo (it got buttonNo)"},
      {{"open", project_, "100", "--nav", "Calibrate", "--set", "rb_tag_desc=X"},
       1,
       "no control shows the item rb_tag_desc; the page's fields show "},
      {{"items", project_, "--block", "tb1_user_2w_offset"}, 0, "  tb1_user_2w_offset1  User 2w offset1"},
      // Each --answer answers one dialog: the one given for the question
      // whether to apply was taken by that question on leaving Sensor1.
      {{"open", project_, "101", "--nav", "Sensor1", "--set", "tb1_primary_value_damping1=2", "--nav", "RBStandard",
        "--set", "rb_tag_desc=X", "--answer", "not applied=buttonNo"},
       1,
       "to discard them and succeed, --answer \"not applied=buttonNo\" (the --answer \"not applied=buttonNo\" given "
       "was used by an earlier dialog, \"Information\": each --answer answers one dialog, so give it once more for "
       "this one)\n"},
      {{"open", "--help"}, 0, "each --answer answers one dialog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const CommandResult result = RunCommand(c.args);
    EXPECT_EQ(result.code, c.code) << result.out << result.err;
    EXPECT_TRUE(Contains(result.out + result.err, c.says)) << result.out << result.err;
  }
  // Nothing unapplied was written.
  const CommandResult read = RunCommand({"read", project_, "tb1_user_2w_offset1"});
  EXPECT_TRUE(Contains(read.out, "(User 2w offset1) = 0.00 ")) << read.out;
}

// A method launched from a screen whose lock of the tag other processes
// would not see (a file where the registry store's folder of named objects
// belongs) is not shown: the command says why and fails.
TEST_F(ScriptingTest, AMethodWhoseLockCannotBeSharedIsNotShownAndTheCommandSaysWhy) {
  const std::filesystem::path objects = platform::win::detail::NamedObjectFolder();
  std::filesystem::remove_all(objects);
  { std::ofstream(objects) << "not a folder"; }
  const CommandResult launched = RunCommand({"open", project_, "100", "--press", "Calibrate Sensor"});
  std::filesystem::remove(objects);
  EXPECT_EQ(launched.code, 1) << launched.out << launched.err;
  EXPECT_TRUE(Contains(launched.err, "dtmframe: a method launched from function 100 was not shown: its lock, which "
                                     "keeps other processes from running a method on TT-101 at the same time, cannot "
                                     "be shared (cannot create " + objects.string()))
      << launched.err;
  EXPECT_FALSE(Contains(launched.out, "runs in the method host")) << launched.out;
  EXPECT_TRUE(Contains(launched.out, "Function 100 closed")) << launched.out;
}

// The buttons a screen draws are pressed as a user clicks them: a launch
// button by its caption starts its method in the frame's method host, whose
// window takes the next steps until the method has closed; a picture button
// by its name or id.
TEST_F(ScriptingTest, PressFindsTheLaunchAndPictureButtonsAScreenDrawsAndRunsWhatTheyLaunch) {
  const std::string picture = (folder_ / "launched.png").string();
  CommandResult launched = RunCommand({"open", project_, "100", "--press", "Calibrate Sensor", "--png", picture,
                                       "--press", "Cancel", "--press", "Finish", "--press", "Device Information"});
  ASSERT_EQ(launched.code, 0) << launched.out << launched.err;
  const std::string& out = launched.out;
  const std::size_t runs = out.find("Method 10100 runs in the method host; the next steps act on its window\n");
  const std::size_t back = out.find("The method closed; the next steps act on the window they started on\n");
  ASSERT_NE(runs, std::string::npos) << out;
  ASSERT_NE(back, std::string::npos) << out;
  EXPECT_LT(runs, back) << out;
  EXPECT_TRUE(std::filesystem::file_size(picture) > 0);

  // Each shortcut of the Overview runs what it launches: a method in the
  // method host, a screen in a frame window of its own, which then takes the
  // next steps (its picture shows that screen).
  struct Shortcut {
    const char* caption;
    const char* says;  // on out
  };
  const Shortcut shortcuts[] = {
      {"Device Information", "Function 103 opened as {"},
      {"Calibrate Sensor", "Method 10100 runs in the method host; the next steps act on its window\n"},
      {"Configure Sensors", "Method 5000 runs in the method host; the next steps act on its window\n"},
  };
  for (const Shortcut& shortcut : shortcuts) {
    const std::string shot = (folder_ / "shortcut.png").string();
    CommandResult result = RunCommand({"open", project_, "100", "--press", shortcut.caption, "--png", shot});
    EXPECT_EQ(result.code, 0) << shortcut.caption << "\n" << result.out << result.err;
    EXPECT_TRUE(Contains(result.out, shortcut.says)) << shortcut.caption << "\n" << result.out;
  }
  CommandResult screen = RunCommand({"open", project_, "100", "--press", "Device Information", "--tab", "Identification"});
  EXPECT_EQ(screen.code, 0) << screen.out << screen.err;  // a tab the Overview does not have

  struct Case {
    std::vector<std::string> steps;
    int code;
    const char* says;  // on err; empty: nothing
  };
  const Case cases[] = {
      // a picture button, by its name and by its control id
      {{"--nav", "Device", "--press", "VarnP_TB1_STATUS"}, 0, ""},
      {{"--nav", "Device", "--press", "1007"}, 0, ""},
      // a launch button's caption on a page not shown
      {{"--nav", "Device", "--press", "Calibrate Sensor"}, 1, "no button Calibrate Sensor is shown"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"open", project_, "100"};
    args.insert(args.end(), c.steps.begin(), c.steps.end());
    CommandResult result = RunCommand(args);
    EXPECT_EQ(result.code, c.code) << c.steps.back() << "\n" << result.out << result.err;
    if (*c.says != '\0') {
      EXPECT_TRUE(Contains(result.err, c.says)) << result.err;
    }
    else EXPECT_FALSE(Contains(result.err, "dtmframe: --press")) << result.err;
  }
}

}  // namespace
