// The user's steps: taken from the command line in their order, and carried
// out on an open user interface as a person would (tabs, values, buttons,
// dialogs, time, pictures).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <filesystem>
#include <fstream>
#include <thread>
#include <sstream>

#include "frame/core/UserSteps.h"
#include "interfaces/DtmControls.h"
#include "platform/ui/control_host.h"
#include "platform/ui/controls.h"
#include "platform/ui/render.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"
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
      {{"--wait", "-5"}, "whole number of milliseconds from 0 to 999999999"},
      {{"--wait", "1000000000"}, "takes at most 999999999 milliseconds"},
      {{"--wait", "00000000001"}, "whole number of milliseconds from 0 to 999999999, in 9 digits at most"},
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
      // What is not there is named with what is: the tabs by number and caption.
      {{"--tab", "Calibration"},
       "--tab Calibration: no tab Calibration is shown; the tabs shown are 0 \"Process\", 1 \"Setup\", 2 \"Info\""},
      {{"--tab", "3"}, "--tab 3: no tab 3 is shown; the tabs shown are 0 \"Process\", 1 \"Setup\", 2 \"Info\""},
      {{"--press", "Delete"}, "--press Delete: no button Delete is shown"},
      {{"--set", "no_such_item=1"}, "--set no_such_item=1: no control shows the item no_such_item"},
      // The damping box is on a page not shown.
      {{"--set", "damping=1"}, "--set damping=1: the control of damping is not on the page shown"},
      {{"--png", "/no/such/folder/x.png"},
       "--png /no/such/folder/x.png: cannot write /no/such/folder/x.png: the folder /no/such/folder does not exist"},
  };
  for (const Case& c : cases) {
    const std::string error = Run(c.args);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  EXPECT_EQ(Run({"--tab", "Calibration"}), std::string(cases[0].error));
  // A failing step ends the run: the press after it does not happen.
  EXPECT_NE(Run({"--tab", "Nowhere", "--press", "Apply"}), "");
  EXPECT_TRUE(ContainerRecord().dialogAnswers.empty());
}

// A person presses only what can be pressed, and a caption that several
// controls show says nothing of which one is meant; the tab shown already is
// picked without leaving its page.
TEST_F(UserStepRunTest, OnlyPressableControlsArePressedAndACaptionOfSeveralIsRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: the steps run
  };
  const Case cases[] = {
      {{"--tab", "Process"}, ""},
      {{"--tab", "Info", "--press", "Identity"}, "--press Identity: no button Identity is shown"},
      {{"--tab", "Info", "--press", "Show"},
       "--press Show: Show matches 2 controls: the button \"Show\" (id 1103), the button \"Show\" (id 1104); press "
       "one by a name or id of its own"},
      {{"--tab", "Info", "--press", "1104"}, ""},
      {{"--tab", "0", "--tab", "0"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    EXPECT_EQ(Run(c.args), c.error);
  }
  EXPECT_NE(VisiblePageWith(L"Primary value"), nullptr);
  EXPECT_TRUE(ContainerRecord().dialogAnswers.empty());
}

// A control the user interface disabled takes nothing, however it was
// disabled: by the control's own Enable, or by a window it lies in (its page).
// A button in a disabled page is not pressed; enabled again, both take input.
TEST_F(UserStepRunTest, ADisabledControlOrOneInADisabledPageTakesNoInput) {
  ASSERT_EQ(Run({"--tab", "Setup"}), "");
  HWND page = VisiblePageWith(L"Damping");
  ASSERT_NE(page, nullptr);
  auto control = com::ComPtr<IUnknown>(platform::ui::HostedControlUnknown(GetDlgItem(page, 1013))).As<IDtmControl>();
  ASSERT_TRUE(control);
  struct Case {
    const char* how;
    std::function<void(bool)> disable;
  };
  const Case cases[] = {
      {"the control", [&](bool off) { control->put_Enable(off ? VARIANT_FALSE : VARIANT_TRUE); }},
      {"its page", [&](bool off) { EnableWindow(page, off ? FALSE : TRUE); }},
  };
  std::string value = "4.5";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const std::vector<std::string> before = frame::UnappliedValues(window_);
    c.disable(true);
    // Why: the control disabled by its page, or a window it lies in disabled.
    const std::string why = std::string(c.how) == "its page" ? "; the page around the field is disabled now"
                                                             : "; this page shows the item's value only (the page "
                                                               "makes the field read-only)";
    EXPECT_EQ(Run({"--set", "damping=7"}), "--set damping=7: the control of damping takes no input (disabled)" + why);
    if (std::string(c.how) == "its page") {
      EXPECT_EQ(Run({"--press", "Apply"}), "--press Apply: the button Apply is disabled");
    }
    EXPECT_EQ(frame::UnappliedValues(window_), before);
    c.disable(false);
    EXPECT_EQ(Run({"--set", "damping=" + value}), "");
    EXPECT_EQ(frame::UnappliedValues(window_), std::vector<std::string>{"damping=" + value});
    value = "5.5";
  }
  EXPECT_TRUE(ContainerRecord().dialogAnswers.empty()) << "Apply was pressed";
}

// An answer that names no button of the dialog it meets is a mistake of the
// script: the dialog gets its most cautious button, and the run stops naming
// the dialog's buttons.
TEST_F(UserStepRunTest, AnAnswerThatNamesNoButtonOfItsDialogStopsTheRun) {
  const std::string error = Run({"--answer-next", "No", "--press", "Apply", "--tab", "Setup"});
  EXPECT_EQ(error, "--press Apply: the answer *=No names no button of the dialog \"Apply\"; its buttons are buttonYes, "
                   "buttonNo (it got buttonNo)");
  EXPECT_EQ(ContainerRecord().dialogAnswers, std::vector<std::wstring>{L"buttonNo"});
  EXPECT_NE(VisiblePageWith(L"Primary value"), nullptr) << "the step after it did not run";
}

// An item no field of the page shows: the error names the items its fields show.
TEST_F(UserStepRunTest, AnItemThePageDoesNotShowIsRefusedNamingWhatItShows) {
  EXPECT_EQ(Run({"--set", "tag=TT-9"}),
            "--set tag=TT-9: the control of tag is not on the page shown; the page's fields show pv, pv2");
  EXPECT_EQ(Run({"--tab", "Info", "--set", "range=4"}),
            "--set range=4: no control shows the item range; the page's fields show tag");
}

// A picture goes to a new file or replaces a regular one; anything else is
// refused with the reason, and a FIFO is never opened (writing to it would
// wait for a reader: a reader thread here drains what comes and tells).
TEST_F(UserStepRunTest, APictureThatCannotBeWrittenSaysWhy) {
  const std::filesystem::path fifo = folder_ / "pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path notAFolder = folder_ / "plain";
  std::ofstream(notAFolder) << "x";
  struct Case {
    std::string target;
    std::string reason;
  };
  const Case cases[] = {
      {(folder_ / "missing" / "x.png").string(), "the folder " + (folder_ / "missing").string() + " does not exist"},
      {(notAFolder / "x.png").string(), notAFolder.string() + " is not a folder"},
      {folder_.string(), "it is a folder, not a regular file"},
      {fifo.string(), "it is a FIFO, not a regular file"},
  };
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::atomic<bool> done{false};
  std::atomic<bool> written{false};
  std::thread drain([&] {
    char buffer[4096];
    while (!done) {
      if (::read(reader, buffer, sizeof buffer) > 0) written = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(Run({"--png", c.target}), "--png " + c.target + ": cannot write " + c.target + ": " + c.reason);
  }
  done = true;
  drain.join();
  ::close(reader);
  EXPECT_FALSE(written) << "the picture went into the FIFO";
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));

  // A file that holds no picture is not replaced.
  const std::filesystem::path text = folder_ / "notes.png";
  std::ofstream(text) << "not a picture";
  EXPECT_EQ(Run({"--png", text.string()}), "--png " + text.string() + ": " + text.string() +
                                               " holds no PNG picture; a picture replaces only a picture (or an "
                                               "empty file)");
  EXPECT_EQ(std::filesystem::file_size(text), 13u);

  // A picture is replaced, through a link too (the link stays).
  const std::filesystem::path picture = folder_ / "picture.png";
  const std::filesystem::path link = folder_ / "link.png";
  std::ofstream(picture) << "\x89PNG\r\n\x1a\n" << "old";
  std::filesystem::create_symlink(picture, link);
  ASSERT_EQ(Run({"--png", link.string()}), "");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_GT(std::filesystem::file_size(picture), 100u);
}

TEST_F(UserStepRunTest, WaitingMovesTheClockOn) {
  const auto before = platform::Clock::Now();
  ASSERT_EQ(Run({"--wait", "60000"}), "");
  EXPECT_GE(platform::Clock::Now() - before, std::chrono::seconds(60));
}

// A wait runs every tick of a repeating timer due within it, each at its own
// clock time and in order, and what a tick posts is handled before the next
// tick: a second of waiting gives a 100 ms timer ten ticks, as real time would.
TEST_F(UserStepRunTest, AWaitRunsEveryTimerTickDueWithinItWithWhatEachTickPosts) {
  constexpr UINT kPosted = WM_APP + 7;
  struct Record {
    std::vector<std::string> seen;
    platform::Clock::Duration start{};
  };
  static Record* record = nullptr;
  Record local;
  record = &local;
  // The clock all but stands still: only the wait moves it.
  const platform::ScopedClockRate almostStopped(1e-9);
  local.start = platform::Clock::Now();
  class Ticker : public WindowHandler {
   public:
    LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(platform::Clock::Now() - record->start);
      if (message == WM_TIMER) {
        record->seen.push_back("tick " + std::to_string(ms.count() / 100));
        PostMessageW(hwnd, kPosted, 0, 0);
        return 0;
      }
      if (message == kPosted) {
        record->seen.push_back("posted " + std::to_string(ms.count() / 100));
        return 0;
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
  };
  HWND ticker = platform::win::CreateWindowWithHandler(std::make_shared<Ticker>(), platform::win::WindowCreateInfo{});
  ASSERT_NE(ticker, nullptr);
  ASSERT_NE(SetTimer(ticker, 1, 100, nullptr), 0u);
  ASSERT_EQ(Run({"--wait", "1000"}), "");
  KillTimer(ticker, 1);
  DestroyWindow(ticker);
  record = nullptr;
  std::vector<std::string> expected;
  for (int tick = 1; tick <= 10; ++tick) {
    expected.push_back("tick " + std::to_string(tick));
    expected.push_back("posted " + std::to_string(tick));
  }
  EXPECT_EQ(local.seen, expected);
}

// A wait runs every tick, but what the ticks change is painted once, when
// the wait is over: a window that asks to be painted after each of its 40
// ticks is painted after the last of them, and once only. Outside a wait it
// is painted after each tick.
TEST_F(UserStepRunTest, AWaitPaintsWhatItsTicksChangedOnceAtItsEnd) {
  struct Count {
    int ticks = 0, paints = 0, ticksAtLastPaint = -1;
  };
  static Count* count = nullptr;
  Count local;
  count = &local;
  const platform::ScopedClockRate almostStopped(1e-9);
  class Painted : public WindowHandler {
   public:
    LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_TIMER) {
        ++count->ticks;
        platform::win::InvalidateWindow(hwnd);
        return 0;
      }
      if (message == WM_PAINT) {
        ++count->paints;
        count->ticksAtLastPaint = count->ticks;
        return 0;
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
  };
  HWND painted = platform::win::CreateWindowWithHandler(std::make_shared<Painted>(), platform::win::WindowCreateInfo{});
  ASSERT_NE(painted, nullptr);
  frame_->Settle();
  local = Count{};
  ASSERT_NE(SetTimer(painted, 1, 250, nullptr), 0u);
  ASSERT_EQ(Run({"--wait", "10000"}), "");
  EXPECT_EQ(local.ticks, 40);
  EXPECT_EQ(local.paints, 1);
  EXPECT_EQ(local.ticksAtLastPaint, 40);
  // Without a wait, the pump paints after a tick.
  platform::Clock::Advance(std::chrono::milliseconds(250));
  frame_->Settle();
  EXPECT_EQ(local.ticks, 41);
  EXPECT_EQ(local.paints, 2);
  KillTimer(painted, 1);
  DestroyWindow(painted);
  count = nullptr;
}

// The frame settles when the work it started has run its course, not after a
// quiet spell: a worker thread that works (outside any wait) and then hands
// its result to the frame's thread is waited for, and one that sleeps in a
// wait for something nobody gives it is not.
TEST_F(UserStepRunTest, SettlingWaitsForWorkersThatWorkAndNotForThoseThatRest) {
  struct Work {
    DWORD frameThread = GetCurrentThreadId();
    std::atomic<bool> served{false};
    platform::win::UniqueHandle never{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  } work;
  HANDLE working = CreateThread(
      nullptr, 0,
      [](LPVOID parameter) -> DWORD {
        auto* w = static_cast<Work*>(parameter);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // busy, in no wait of the platform
        platform::win::RunOnThread(w->frameThread, [w] { w->served = true; });
        return 0;
      },
      &work, 0, nullptr);
  ASSERT_NE(working, nullptr);
  frame_->Settle();
  EXPECT_TRUE(work.served);
  EXPECT_EQ(WaitForSingleObject(working, INFINITE), WAIT_OBJECT_0);
  CloseHandle(working);

  HANDLE resting = CreateThread(
      nullptr, 0,
      [](LPVOID parameter) -> DWORD {
        WaitForSingleObject(static_cast<Work*>(parameter)->never.get(), INFINITE);
        return 0;
      },
      &work, 0, nullptr);
  ASSERT_NE(resting, nullptr);
  frame_->Settle(std::chrono::seconds(600));  // returns once the worker rests, long before the limit
  SetEvent(work.never.get());
  EXPECT_EQ(WaitForSingleObject(resting, INFINITE), WAIT_OBJECT_0);
  CloseHandle(resting);
}

// A step settles without a quiet spell of clock time of its own: with the
// clock all but stopped, a long script of small waits still runs through.
TEST_F(UserStepRunTest, WaitStepsCostNoClockTimeOfTheirOwn) {
  const platform::ScopedClockRate almostStopped(1e-9);
  std::vector<std::string> script;
  for (int step = 0; step < 200; ++step) script.insert(script.end(), {"--wait", "1"});
  const auto before = platform::Clock::Now();
  ASSERT_EQ(Run(script), "");
  EXPECT_GE(platform::Clock::Now() - before, std::chrono::milliseconds(200));
}

// Left for the end of the file: the clock stays near the end of its range.
TEST_F(UserStepRunTest, AWaitThatWouldTakeTheClockPastItsRangeIsRefused) {
  const platform::ScopedClockRate almostStopped(1e-9);
  EXPECT_FALSE(platform::Clock::Advance(platform::Clock::Duration::max()));
  ASSERT_TRUE(platform::Clock::Advance(platform::Clock::kLimit - platform::Clock::Now() - std::chrono::milliseconds(1500)));
  const auto before = platform::Clock::Now();
  const std::string error = Run({"--wait", "1000", "--wait", "1000"});
  EXPECT_EQ(error.rfind("--wait 1000: the clock cannot go that far (clock time stays within 100 years", 0), 0u) << error;
  // The first wait was taken; the second left the clock where it was.
  EXPECT_GE(platform::Clock::Now() - before, std::chrono::milliseconds(1000));
  EXPECT_LT(platform::Clock::Now(), platform::Clock::kLimit);
  EXPECT_FALSE(platform::Clock::Advance(std::chrono::seconds(1)));
}

}  // namespace
}  // namespace open_test
