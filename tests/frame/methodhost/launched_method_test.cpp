// dtmframe open ends a method that a launch button of the screen started as
// dtmframe method ends one: the steps leave it in the middle, and the frame
// gives it up as its user would (Cancel, the pages of the abort path), says
// so in the same line, and closes it before the screen; the device's blocks
// read back in a new process as they were found.
//
// A method started by any launch control - launch type 0 or 1 (the DTM asks
// the frame to open the function, which it shows in a frame window of its
// own) as well as 2 (the method host), a picture button, a launch label or an
// alert's button - and a method's function id opened directly by `open` are
// ended and judged alike: given up as its user gives it up, its record read,
// the command failed as `method` fails it.
//
// The screens come from the device's templates and configuration: every
// screen template with a launch button that starts a method (launch type 2),
// opened by the use case that shows it (the use case of the template's id,
// else the one whose screen is named as the template file); one launch button
// of each, a method no screen before it launched where the screen has one.
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/dialog_template.h"
#include "platform/xml/dom.h"
#include "tests/device/methods/MethodScenario.h"

namespace launched_method_test {
namespace {

namespace fs = std::filesystem;
using method_scenario::Outcome;

// A launch button of a screen template that starts a method.
struct MethodLaunch {
  std::string screen;  // "Calibrate.dlg 9667", for messages
  UINT control = 0;
  int functionId = 0;
  bool startsHidden = false;  // the screen shows it only in some states of the device
};

struct LaunchingScreen {
  std::string name;   // "Calibrate.dlg 9667"
  int useCase = 0;    // the function that shows it
  std::vector<MethodLaunch> launches;
};

bool SameText(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

std::wstring PropertyOf(const platform::ui::DialogItemTemplate& item, const std::wstring& name) {
  for (const auto& [key, value] : item.properties)
    if (SameText(key, name)) return value;
  return {};
}

// The use case that shows the screen of template `dialog` from file `stem`; 0 when none.
int UseCaseOf(const xml::Document& configuration, UINT dialog, const std::wstring& stem) {
  int byName = 0;
  for (const auto& useCase : configuration.selectNodes(L"/configuration/useCaseSection/useCase")) {
    const int id = std::stoi(useCase.getAttribute(L"id").value_or(L"0"));
    if (id == static_cast<int>(dialog)) return id;
    if (byName != 0) continue;
    for (const auto& info : useCase.selectNodes(L"screenInfo"))
      if (info.getAttribute(L"name").value_or(L"") == stem) byName = id;
  }
  return byName;
}

std::vector<LaunchingScreen> ScreensThatLaunchMethods() {
  xml::Document configuration;
  EXPECT_TRUE(configuration.load(platform::Widen(DTM_SOURCE_DIR "/data/DtmConfiguration.xml")));
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(DTM_SOURCE_DIR) / "device/screens"))
    if (entry.path().extension() == ".dlg") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<LaunchingScreen> screens;
  for (const fs::path& file : files) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    const auto dialogs = platform::ui::ParseDialogTemplates(text.str(), file.filename().string(), &error);
    EXPECT_TRUE(dialogs) << error;
    if (!dialogs) continue;
    for (const auto& dialog : *dialogs) {
      LaunchingScreen screen{file.filename().string() + " " + std::to_string(dialog.id), 0, {}};
      for (const auto& item : dialog.items) {
        if (!item.hosted || PropertyOf(item, L"IDtmControl_LaunchType") != L"2") continue;
        const std::wstring function = PropertyOf(item, L"IDTMControl_FunctionID");
        screen.launches.push_back({screen.name, item.id, static_cast<int>(std::wcstol(function.c_str(), nullptr, 10)),
                                   PropertyOf(item, L"IDtmControl_Visible") == L"0"});
      }
      if (screen.launches.empty()) continue;
      screen.useCase = UseCaseOf(configuration, dialog.id, file.stem().wstring());
      EXPECT_NE(screen.useCase, 0) << screen.name << " launches methods, but no use case shows it";
      screens.push_back(std::move(screen));
    }
  }
  return screens;
}

class LaunchedMethodTest : public method_scenario::WalkTest {};

// The blocks a method takes out of their modes.
const std::vector<std::string> kModes = {"rb_mode_blk_target",  "rb_mode_blk_actual",  "tb1_mode_blk_target",
                                         "tb1_mode_blk_actual", "tb2_mode_blk_target", "tb2_mode_blk_actual",
                                         "tb3_mode_blk_target", "tb3_mode_blk_actual"};

// The device's state in which a screen shows a launch button that starts hidden, by the method it starts.
const std::map<int, std::vector<std::string>> kShownWhen = {
    {1205, {"--sim", "rb_simulate_enable_disable=2"}},  // the active alerts' "disable simulation": simulation on
};

// Methods whose first Next is the user's confirmation of a block's new mode:
// given up after it, the block stays in that mode, and the last page says so.
const std::set<int> kConfirmsAModeChange = {1100};

// The line that says what the give-up did ("" without one).
std::string GiveUpLineOf(const std::string& out) {
  const std::size_t at = out.find("The method was still open: ");
  return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

// Each screen's launch, left one page in (on its first page where one page
// ends the method): `open` gives the method up as `method` gives it up with
// the same steps - the same line, the same exit code, the device read back the
// same - and closes it before the screen.
TEST_F(LaunchedMethodTest, AMethodLaunchedFromEachScreenIsGivenUpAsMethodGivesItUp) {
  const std::vector<LaunchingScreen> screens = ScreensThatLaunchMethods();
  ASSERT_FALSE(screens.empty());
  std::set<int> launched;
  for (const LaunchingScreen& screen : screens) {
    // A button the screen shows as it opens and a method no screen before this one launched, where it has one.
    const auto rank = [&launched](const MethodLaunch& l) { return 2 * l.startsHidden + launched.count(l.functionId); };
    const MethodLaunch launch = *std::min_element(
        screen.launches.begin(), screen.launches.end(),
        [&rank](const MethodLaunch& a, const MethodLaunch& b) { return rank(a) < rank(b); });
    launched.insert(launch.functionId);
    const std::string method = std::to_string(launch.functionId);
    SCOPED_TRACE(screen.name + ", use case " + std::to_string(screen.useCase) + ", control " +
                 std::to_string(launch.control) + ", method " + method);
    std::vector<std::string> device;
    if (launch.startsHidden) {
      const auto shown = kShownWhen.find(launch.functionId);
      ASSERT_NE(shown, kShownWhen.end()) << "the button starts hidden: in which state of the device is it shown?";
      device = shown->second;
    }
    std::vector<std::string> setUp = device;
    setUp.insert(setUp.begin(), "--sim-reset");
    const auto run = [&](std::vector<std::string> args, const std::vector<std::string>& steps) {
      args.insert(args.begin() + 3, device.begin(), device.end());
      args.insert(args.end(), steps.begin(), steps.end());
      method_scenario::detail::Looks().clear();
      return frame_test::RunCommand(args);
    };

    // `method` first: one page on, or none where that page ends the method.
    const std::vector<std::string> found = ReadLines(kModes, setUp);
    std::vector<std::string> steps = {"--next-page", "1", "--look", "left"};
    frame_test::CommandResult direct = run({"method", project_, method}, steps);
    const auto& looks = method_scenario::detail::Looks();
    if (looks.empty() || looks.back().finish || looks.back().page == "(none)") {
      steps = {};
      ReadLines(kModes, setUp);
      direct = run({"method", project_, method}, steps);
    }
    const std::vector<std::string> afterMethod = ReadLines(kModes);
    const std::string line = GiveUpLineOf(direct.out);
    ASSERT_FALSE(line.empty()) << direct.out << direct.err;

    ReadLines(kModes, setUp);
    const frame_test::CommandResult opened =
        run({"open", project_, std::to_string(screen.useCase), "--press", std::to_string(launch.control)}, steps);
    const std::string transcript = "exit " + std::to_string(opened.code) + "\n" + opened.out + opened.err;
    ASSERT_TRUE(frame_test::Contains(opened.out, "Method " + method + " runs in the method host")) << transcript;
    EXPECT_EQ(opened.code, direct.code) << transcript << direct.err;
    EXPECT_EQ(opened.code, 0) << transcript;
    EXPECT_EQ(GiveUpLineOf(opened.out), line) << transcript;
    const std::size_t closed = opened.out.find("Method " + method + " closed\n");
    const std::size_t screenClosed = opened.out.find("Function " + std::to_string(screen.useCase) + " closed\n");
    EXPECT_LT(opened.out.find(line), closed) << transcript;
    EXPECT_LT(closed, screenClosed) << transcript;
    // The device, in a new process: as `method` left it.
    EXPECT_EQ(ReadLines(kModes), afterMethod) << transcript;
    // Given up, the method leaves every block as found, but for a mode change its user confirmed.
    if (kConfirmsAModeChange.count(launch.functionId) == 0) {
      EXPECT_EQ(afterMethod, found) << direct.out;
    }
  }
  // Not every screen launched the same method: the rows are the screens' own launches.
  EXPECT_GT(launched.size(), 1u);
}

// A control of a screen template that starts a method, whatever its launch type.
struct AnyLaunch {
  std::string screen;  // "Overview.dlg 9649"
  int useCase = 0;     // the function that shows the screen
  UINT control = 0;
  int functionId = 0;
  int launchType = 0;
};

// Every control of the screen templates whose function the configuration runs
// as a method (its use case is no "Tab" screen), with the launch type it carries.
std::vector<AnyLaunch> ControlsThatLaunchMethods() {
  xml::Document configuration;
  EXPECT_TRUE(configuration.load(platform::Widen(DTM_SOURCE_DIR "/data/DtmConfiguration.xml")));
  std::set<int> methods;
  for (const auto& useCase : configuration.selectNodes(L"/configuration/useCaseSection/useCase"))
    if (useCase.getAttribute(L"type").value_or(L"Tab") != L"Tab")
      methods.insert(std::stoi(useCase.getAttribute(L"id").value_or(L"0")));
  std::vector<AnyLaunch> launches;
  for (const auto& entry : fs::directory_iterator(fs::path(DTM_SOURCE_DIR) / "device/screens")) {
    if (entry.path().extension() != ".dlg") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    const auto dialogs = platform::ui::ParseDialogTemplates(text.str(), entry.path().filename().string(), &error);
    EXPECT_TRUE(dialogs) << error;
    if (!dialogs) continue;
    for (const auto& dialog : *dialogs)
      for (const auto& item : dialog.items) {
        const std::wstring function = PropertyOf(item, L"IDTMControl_FunctionID");
        if (!item.hosted || function.empty()) continue;
        const int functionId = static_cast<int>(std::wcstol(function.c_str(), nullptr, 10));
        if (methods.count(functionId) == 0) continue;
        const std::wstring type = PropertyOf(item, L"IDtmControl_LaunchType");
        launches.push_back({entry.path().filename().string() + " " + std::to_string(dialog.id),
                            UseCaseOf(configuration, dialog.id, entry.path().stem().wstring()), item.id, functionId,
                            type.empty() ? 0 : static_cast<int>(std::wcstol(type.c_str(), nullptr, 10))});
      }
  }
  std::sort(launches.begin(), launches.end(), [](const AnyLaunch& a, const AnyLaunch& b) {
    return std::tie(a.screen, a.control) < std::tie(b.screen, b.control);
  });
  return launches;
}

// The lines of the command's standard error that say why it failed.
std::vector<std::string> FailureLines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("dtmframe: method ", 0) == 0) lines.push_back(line);
  return lines;
}

// Every launch control that starts the block mode change (1100) - the
// overview's mode picture buttons, which open it as a dialog (launch type
// 1), and the features screen's button, which asks the container (2) - and
// `open 1100` itself (the method's function opened with no screen), each
// against `method 1100` with the same steps, on a device whose block
// follows no mode (the method is left waiting and given up) and on one that
// refuses the block's target (the method stops): the same exit code, the
// same give-up line, the same failure, the device read back the same.
TEST_F(LaunchedMethodTest, AMethodStartedByAnyLaunchControlEndsAndFailsAsMethodEndsIt) {
  std::vector<AnyLaunch> launches;
  for (const AnyLaunch& launch : ControlsThatLaunchMethods())
    if (launch.functionId == 1100) launches.push_back(launch);
  std::set<int> types;
  for (const AnyLaunch& launch : launches) types.insert(launch.launchType);
  ASSERT_TRUE(types.count(1) == 1 && types.count(2) == 1) << "the table wants launches of type 1 and 2";
  // The method's function opened directly by `open`, with no screen and no control: a method all the same.
  launches.push_back({"no screen: the function opened directly", 1100, 0, 1100, -1});
  struct Device {
    std::string name;
    std::vector<std::string> options;
    int code;  // what `method` gives
  };
  const Device devices[] = {
      {"the block follows no mode", {"--sim-mode-hold", "tb1"}, 1},
      {"the device refuses the block's target", {"--sim-refuse", "tb1_mode_blk_target"}, 1},
  };
  const std::vector<std::string> steps = {"--press", "Next", "--wait", "3000"};
  for (const Device& device : devices) {
    std::vector<std::string> setUp = device.options;
    setUp.insert(setUp.begin(), "--sim-reset");
    ReadLines(kModes, setUp);
    std::vector<std::string> args = {"method", project_, "1100"};
    args.insert(args.end(), setUp.begin(), setUp.end());
    args.insert(args.end(), steps.begin(), steps.end());
    const frame_test::CommandResult direct = frame_test::RunCommand(args);
    const std::vector<std::string> afterMethod = ReadLines(kModes);
    ASSERT_EQ(direct.code, device.code) << device.name << "\n" << direct.out << direct.err;
    for (const AnyLaunch& launch : launches) {
      SCOPED_TRACE(device.name + ": " + launch.screen + ", use case " + std::to_string(launch.useCase) + ", control " +
                   std::to_string(launch.control) + ", launch type " + std::to_string(launch.launchType));
      ReadLines(kModes, setUp);
      const bool noScreen = launch.control == 0;
      std::vector<std::string> open = {"open", project_, std::to_string(launch.useCase)};
      open.insert(open.end(), setUp.begin(), setUp.end());
      if (!noScreen) open.insert(open.end(), {"--press", std::to_string(launch.control)});
      open.insert(open.end(), steps.begin(), steps.end());
      const frame_test::CommandResult opened = frame_test::RunCommand(open);
      const std::string transcript = "exit " + std::to_string(opened.code) + "\n" + opened.out + opened.err;
      EXPECT_EQ(opened.code, direct.code) << transcript << direct.out << direct.err;
      EXPECT_EQ(GiveUpLineOf(opened.out), GiveUpLineOf(direct.out)) << transcript;
      EXPECT_EQ(FailureLines(opened.err), FailureLines(direct.err)) << transcript << direct.err;
      // The method closes before the screen that launched it; opened directly, it closes as a method.
      const std::size_t closed = opened.out.find("Method 1100 closed\n");
      EXPECT_NE(closed, std::string::npos) << transcript;
      const std::size_t screenClosed = opened.out.find("Function " + std::to_string(launch.useCase) + " closed\n");
      if (noScreen) {
        EXPECT_EQ(screenClosed, std::string::npos) << transcript;
      } else {
        EXPECT_LT(closed, screenClosed) << transcript;
      }
      EXPECT_EQ(ReadLines(kModes), afterMethod) << transcript;
    }
  }
}

// The other kinds of launch, each against `method` with the same steps on
// the same device: an alert's button on the active alerts (the sensor
// configuration, 5000, for a sensor out of range), a launch label (the mode
// summary's "all Out of Service", 3100) and a method's function id opened
// directly by `open` (5000). Each is left as its first block mode write is
// sent, on a device that takes it, on one whose block follows no mode and on
// one that refuses the block's target: the same exit code, the same give-up
// line, the same failure, the device read back the same.
TEST_F(LaunchedMethodTest, EveryKindOfLaunchEndsAndFailsAsMethodEndsIt) {
  const std::vector<AnyLaunch> controls = ControlsThatLaunchMethods();
  const auto label = std::find_if(controls.begin(), controls.end(), [](const AnyLaunch& launch) {
    return launch.screen.rfind("ModeSummary.dlg", 0) == 0 && launch.functionId == 3100;
  });
  ASSERT_NE(label, controls.end()) << "the mode summary launches 3100 from a label";
  struct Launch {
    std::string name;
    int method;
    std::vector<std::string> setUp;  // device state kept from the set-up (after --sim-reset)
    std::vector<std::string> open;   // `open`'s function and the steps that launch the method
    std::vector<std::string> steps;  // then, on the method: to its first block mode write
  };
  const Launch launches[] = {
      {"an alert's button",
       5000,
       {"--sim", "rb_fd_failed_active=0x40", "--sim", "tb1_sensr_detailed_status=0x200"},
       {"130", "--wait", "3000", "--press", "Configure Sensors"},
       {"--press", "Next", "--press", "Next", "--wait", "3000"}},
      {"a launch label", 3100, {}, {std::to_string(label->useCase), "--press", std::to_string(label->control)},
       {"--press", "Next", "--wait", "3000"}},
      {"the function opened directly", 5000, {}, {"5000"}, {"--press", "Next", "--press", "Next", "--wait", "3000"}},
  };
  struct Device {
    std::string name;
    std::vector<std::string> options;  // this command only
  };
  const Device devices[] = {
      {"the block follows", {}},
      {"the block follows no mode", {"--sim-mode-hold", "tb1", "--sim-mode-hold", "rb"}},
      {"the device refuses the block's target",
       {"--sim-refuse", "tb1_mode_blk_target", "--sim-refuse", "rb_mode_blk_target"}},
  };
  std::set<int> codes;
  for (const Launch& launch : launches) {
    for (const Device& device : devices) {
      SCOPED_TRACE(launch.name + ", " + device.name);
      std::vector<std::string> setUp = launch.setUp;
      setUp.insert(setUp.begin(), "--sim-reset");
      const auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), device.options.begin(), device.options.end());
        args.insert(args.end(), launch.steps.begin(), launch.steps.end());
        return frame_test::RunCommand(args);
      };
      ReadLines(kModes, setUp);
      const frame_test::CommandResult direct = run({"method", project_, std::to_string(launch.method)});
      const std::vector<std::string> afterMethod = ReadLines(kModes);
      codes.insert(direct.code);

      ReadLines(kModes, setUp);
      std::vector<std::string> open = {"open", project_};
      open.insert(open.end(), launch.open.begin(), launch.open.end());
      const frame_test::CommandResult opened = run(open);
      const std::string transcript = "exit " + std::to_string(opened.code) + "\n" + opened.out + opened.err;
      EXPECT_EQ(opened.code, direct.code) << transcript << direct.out << direct.err;
      EXPECT_FALSE(GiveUpLineOf(direct.out).empty()) << direct.out;
      EXPECT_EQ(GiveUpLineOf(opened.out), GiveUpLineOf(direct.out)) << transcript;
      EXPECT_EQ(FailureLines(opened.err), FailureLines(direct.err)) << transcript << direct.err;
      EXPECT_NE(opened.out.find("Method " + std::to_string(launch.method) + " closed\n"), std::string::npos)
          << transcript;
      EXPECT_EQ(ReadLines(kModes), afterMethod) << transcript;
    }
  }
  // The rows hold a method that fails the command and one that does not.
  EXPECT_EQ(codes, (std::set<int>{0, 1}));
}

}  // namespace
}  // namespace launched_method_test
