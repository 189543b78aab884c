// The user's steps: taken from the command line in their order, and carried
// out on an open user interface as a person would (tabs, values, buttons,
// dialogs, time, pictures).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "frame/core/UserSteps.h"
#include "platform/ui/controls.h"
#include "platform/ui/render.h"
#include "platform/win/clock.h"
#include "tests/frame/open/OpenFixture.h"

namespace open_test {
namespace {

std::vector<std::string> Options(const std::vector<frame::UserStep>& steps) {
  std::vector<std::string> options;
  for (const frame::UserStep& step : steps) options.push_back(step.option.option + " " + step.value);
  return options;
}

TEST(UserStepParse, StepsKeepTheirOrderAndTheRestIsLeftForTheCommand) {
  std::vector<std::string> rest;
  std::vector<frame::UserStep> steps;
  std::ostringstream err;
  ASSERT_TRUE(frame::ExtractUserSteps({"p.dtmproj", "--tab", "Setup", "--offline", "--set", "damping=2.5", "--png",
                                       "a.png", "--answer", "x=buttonYes", "--wait", "1500", "--press", "Apply",
                                       "--answer-next", "buttonNo", "140", "--png", "b.png"},
                                      &rest, &steps, err))
      << err.str();
  EXPECT_EQ(rest, (std::vector<std::string>{"p.dtmproj", "--offline", "--answer", "x=buttonYes", "140"}));
  EXPECT_EQ(Options(steps), (std::vector<std::string>{"--tab Setup", "--set damping=2.5", "--png a.png", "--wait 1500",
                                                       "--press Apply", "--answer-next buttonNo", "--png b.png"}));
}

TEST(UserStepParse, AStepWithoutAUsableValueIsAUsageError) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--png"}, "--png takes FILE"},
      {{"--set", "damping"}, "takes ITEM=TEXT"},
      {{"--set", "=2"}, "takes ITEM=TEXT"},
      {{"--wait", "soon"}, "whole number of milliseconds"},
      {{"--wait", "-5"}, "whole number of milliseconds"},
      {{"--press", ""}, "takes a value"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rest;
    std::vector<frame::UserStep> steps;
    std::ostringstream err;
    EXPECT_FALSE(frame::ExtractUserSteps(c.args, &rest, &steps, err)) << c.args[0];
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
  }
}

TEST(UserStepParse, ACommandMayAddItsOwnStep) {
  frame::AddUserStepOption({"--test-step", "WHAT", "a step of this test",
                            [](const frame::UserStep&, frame::UserStepContext&, std::string*) { return true; }, {}});
  std::vector<std::string> rest;
  std::vector<frame::UserStep> steps;
  std::ostringstream err;
  ASSERT_TRUE(frame::ExtractUserSteps({"--press", "OK", "--test-step", "x"}, &rest, &steps, err));
  EXPECT_EQ(Options(steps), (std::vector<std::string>{"--press OK", "--test-step x"}));
  EXPECT_NE(frame::UserStepHelp().find("--test-step WHAT"), std::string::npos);
}

TEST(UserStepParse, CaptionsAreReadWithoutTheirAccessKeyMarks) {
  EXPECT_EQ(frame::ReadableCaption(L"&Apply"), L"Apply");
  EXPECT_EQ(frame::ReadableCaption(L"Save && &close"), L"Save & close");
  EXPECT_EQ(frame::ReadableCaption(L"End&"), L"End");
}

// Steps on the test user interface, opened and started.
class UserStepRunTest : public UserInterfaceTest {
 protected:
  void SetUp() override {
    UserInterfaceTest::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(OpenFake(L"{UI-1}", 140, &error)) << error;
    frame_->Settle();
    Host().FitToContent(L"{UI-1}");
    window_ = Host().Find(L"{UI-1}")->window;
  }

  // Runs the steps of a command line; the error, empty when all went well.
  std::string Run(const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    std::vector<frame::UserStep> steps;
    std::ostringstream err;
    if (!frame::ExtractUserSteps(args, &rest, &steps, err)) return "usage: " + err.str();
    frame::UserStepContext context{*frame_, window_, [this] { frame_->Settle(); }, out_};
    std::string error;
    frame::RunUserSteps(steps, context, &error);
    return error;
  }

  // The page (dialog) showing the caption, or null.
  HWND VisiblePageWith(const std::wstring& caption) {
    for (HWND hwnd : frame::DescendantWindows(window_)) {
      if (platform::ui::ClassNameOf(hwnd) != platform::ui::kStaticClass || !IsWindowVisible(hwnd)) continue;
      wchar_t text[128] = {};
      GetWindowTextW(hwnd, text, 128);
      if (caption == text) return GetParent(hwnd);
    }
    return nullptr;
  }

  HWND window_ = nullptr;
  std::ostringstream out_;
};

TEST_F(UserStepRunTest, ATabAValueADialogAnswerAndAButtonPressActInOrder) {
  EXPECT_NE(VisiblePageWith(L"Primary value"), nullptr);
  EXPECT_EQ(VisiblePageWith(L"Damping"), nullptr);
  const std::string png = PicturePath("steps_setup.png");
  std::filesystem::remove(png);
  ASSERT_EQ(Run({"--tab", "Setup", "--set", "damping=3.5", "--answer-next", "buttonYes", "--press", "Apply", "--png",
                 png}),
            "");
  EXPECT_NE(VisiblePageWith(L"Damping"), nullptr);
  EXPECT_EQ(VisiblePageWith(L"Primary value"), nullptr);
  ASSERT_EQ(ContainerRecord().dialogAnswers, std::vector<std::wstring>{L"buttonYes"});
  EXPECT_EQ(ContainerRecord().written, L"damping=3.5");
  HWND page = VisiblePageWith(L"Damping");
  wchar_t shown[128] = {};
  GetDlgItemTextW(page, kFakeAnswerText, shown, 128);
  EXPECT_EQ(std::wstring(shown), L"Written: damping=3.5");
  EXPECT_TRUE(std::filesystem::exists(png));
  EXPECT_NE(out_.str().find("Picture written: " + png), std::string::npos);

  // Without an answer the dialog takes its default.
  ASSERT_EQ(Run({"--press", "&Apply"}), "");
  EXPECT_EQ(ContainerRecord().dialogAnswers.back(), L"buttonNo");
}

TEST_F(UserStepRunTest, TabsAndButtonsAreFoundByNumberAndIdToo) {
  ASSERT_EQ(Run({"--tab", "2"}), "");
  EXPECT_NE(VisiblePageWith(L"Tag"), nullptr);
  ASSERT_EQ(Run({"--tab", "0", "--answer-next", "buttonYes", "--press", std::to_string(kFakeApplyButton)}), "");
  EXPECT_EQ(ContainerRecord().dialogAnswers, std::vector<std::wstring>{L"buttonYes"});
}

TEST_F(UserStepRunTest, AStepThatFindsNothingStopsTheRunAndSaysWhy) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--tab", "Calibration"}, "--tab Calibration: no tab Calibration is shown"},
      {{"--press", "Delete"}, "--press Delete: no button Delete is shown"},
      {{"--set", "no_such_item=1"}, "--set no_such_item=1: no control shows the item no_such_item"},
      // The damping box is on a page not shown.
      {{"--set", "damping=1"}, "--set damping=1: the control of damping is not on the page shown"},
      {{"--png", "/no/such/folder/x.png"}, "--png /no/such/folder/x.png: the picture"},
  };
  for (const Case& c : cases) {
    const std::string error = Run(c.args);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  // A failing step ends the run: the press after it does not happen.
  EXPECT_NE(Run({"--tab", "Nowhere", "--press", "Apply"}), "");
  EXPECT_TRUE(ContainerRecord().dialogAnswers.empty());
}

TEST_F(UserStepRunTest, WaitingMovesTheClockOn) {
  const auto before = platform::Clock::Now();
  ASSERT_EQ(Run({"--wait", "60000"}), "");
  EXPECT_GE(platform::Clock::Now() - before, std::chrono::seconds(60));
}

}  // namespace
}  // namespace open_test
