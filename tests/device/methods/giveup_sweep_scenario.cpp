// Every method given up where a walk of it stops: `dtmframe method` against
// the simulated transmitter walks the method as a user who takes each page's
// proposed choice (Next, nothing entered), once on the device as found and
// once with a value the method writes refused by the device (the first it
// writes after taking a block out of service, else its first), so that the
// walk meets a failure and goes on along the method's way out; the steps
// stop at a page k of such a walk and the frame gives the method up. The
// device, read back in a new process, equals the device after the user's own
// way out from page k: Cancel where the method is still on its way forward,
// then each page's proposed choice (on a page of the way out - the method
// stopped, or runs its abort steps - the proposed choice alone); the give-up
// wrote no item the user's way out did not. The command's exit code is 1
// exactly when the outcome the DTM reports at the method's last page says it
// met a failure, a change did not take effect or a found value was not taken
// back.
//
// Every way-out mode choice (the page that asks in which mode to leave the
// sensor transducer block) a user's way out passes is given up once more
// with a person's Cancel on it: a click on its Cancel (which is disabled,
// so nothing happens), and the Cancel command its dialog's Escape key gives
// (taken as the choice the page proposes); then the frame gives the method
// up. Each leaves the device as the user's own way out does, its exit code
// follows the outcome the DTM reports, and no such row exits 0 with a block
// in a mode other than the one it was found in.
//
// The methods are the configuration's method use cases; the walks and their
// pages are found by running them. Cost: every row runs the method twice and
// reads the device back twice. The continuous integration's share takes
// every page of each walk's way out (where a Cancel would cut the way out
// short) and, of the walk on the device as found, the last page of its way
// forward (where the give-up's choice between Cancel and the proposed
// choice changes; the walk with a write refused goes the same way up to it);
// DTM_FULL_SWEEP=1 in the environment takes every page of every walk. The
// counts (methods, walks, pages walked, rows, rows with exit 1) are printed
// at the end.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/xml/dom.h"
#include "tests/device/methods/MethodScenario.h"

namespace giveup_sweep_scenario_test {
namespace {

using method_scenario::Look;
using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::operator+;
using Steps = std::vector<std::string>;

constexpr int kMostPages = 40;

struct MethodUse {
  int id = 0;
  std::string name;
};

// The configuration's methods: the use cases its method container shows.
std::vector<MethodUse> ConfiguredMethods() {
  xml::Document configuration;
  EXPECT_TRUE(configuration.load(platform::Widen(DTM_SOURCE_DIR "/data/DtmConfiguration.xml")));
  std::vector<MethodUse> methods;
  for (const auto& useCase : configuration.selectNodes(L"/configuration/useCaseSection/useCase")) {
    if (useCase.getAttribute(L"progId").value_or(L"") != L"DTMVarn.DtmMethod") continue;
    methods.push_back({std::stoi(useCase.getAttribute(L"id").value_or(L"0")),
                       platform::Narrow(useCase.getAttribute(L"name").value_or(L""))});
  }
  return methods;
}

using method_scenario::FullSweep;

// A way-out mode choice: the page with the choice of the transducer block's
// mode, Auto (3023) or Out of Service (3024).
bool IsModeChoice(CPropertyPage* page) {
  return page != nullptr && ::GetDlgItem(page->m_hWnd, 3023) != nullptr && ::GetDlgItem(page->m_hWnd, 3024) != nullptr;
}

// Whether the last user's way out passed a way-out mode choice.
bool passedModeChoice_ = false;

// The user's own way out: on the way forward Cancel as soon as the page
// offers it, then on the way out each page's proposed choice (Next) while
// the clock runs for the pages that wait, until a Finish page (or, with
// `toChoice`, a way-out mode choice); a page of the way forward whose Cancel
// stays greyed for 5 s while Next is offered is left by Next (the only way
// on). Then noted as "--look NAME" does.
bool WayOut(const frame::UserStep& step, frame::UserStepContext& context, std::string* error, bool toChoice) {
  constexpr auto kSlice = std::chrono::milliseconds(500);
  constexpr int kMostSlices = 360;
  constexpr int kMostPresses = 50;
  constexpr int kOnlyWaySlices = 10;
  int slices = 0;
  int presses = 0;
  int nextAlone = 0;
  for (;;) {
    CPropertyPage* page = method_scenario::detail::ShownPage(context);
    if (page == nullptr || method_scenario::detail::NextCaption(page->m_hWnd) != L"Next") break;
    if (IsModeChoice(page)) {
      passedModeChoice_ = true;
      if (toChoice) break;
    }
    if (slices >= kMostSlices || presses >= kMostPresses) {
      if (error != nullptr) *error = "--user-way-out: the method did not reach a Finish page";
      return false;
    }
    HWND next = ::GetDlgItem(page->m_hWnd, 1);
    HWND cancel = ::GetDlgItem(page->m_hWnd, 2);
    const bool nextOn = next != nullptr && ::IsWindowEnabled(next);
    const bool cancelOn = cancel != nullptr && ::IsWindowEnabled(cancel);
    const std::optional<MethodOutcome> outcome = method_scenario::detail::RecordOf(context);
    const bool leaving = outcome && outcome->Leaving();
    HWND press = nullptr;
    if (!leaving && cancelOn) {
      press = cancel;
    } else if (nextOn && (leaving || nextAlone >= kOnlyWaySlices)) {
      press = next;
    }
    if (press != nullptr) {
      platform::ui::ClickControl(press);
      ++presses;
      nextAlone = 0;
      continue;
    }
    platform::Clock::Advance(kSlice);
    ++slices;
    nextAlone = nextOn && !cancelOn ? nextAlone + 1 : 0;
  }
  return method_scenario::detail::LookStep(step, context, error);
}

// "--user-way-out NAME": the way out to the method's Finish page.
bool UserWayOutStep(const frame::UserStep& step, frame::UserStepContext& context, std::string* error) {
  return WayOut(step, context, error, false);
}

// "--way-out-to-choice NAME": the way out up to its mode choice (or its Finish page).
bool WayOutToChoiceStep(const frame::UserStep& step, frame::UserStepContext& context, std::string* error) {
  return WayOut(step, context, error, true);
}

// "--click-cancel NAME": a person clicks the shown page's Cancel (a disabled one takes no click), then a look.
bool ClickCancelStep(const frame::UserStep& step, frame::UserStepContext& context, std::string* error) {
  if (CPropertyPage* page = method_scenario::detail::ShownPage(context)) {
    if (HWND cancel = ::GetDlgItem(page->m_hWnd, 2)) platform::ui::ClickControl(cancel);
  }
  return method_scenario::detail::LookStep(step, context, error);
}

// "--escape NAME": the shown page gets the Cancel command, as its dialog's Escape key gives it, then a look.
bool EscapeStep(const frame::UserStep& step, frame::UserStepContext& context, std::string* error) {
  if (CPropertyPage* page = method_scenario::detail::ShownPage(context))
    ::SendMessageW(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  return method_scenario::detail::LookStep(step, context, error);
}

// The modes of the blocks a method may take out of service.
const std::vector<std::string> kBlockModes = {"rb_mode_blk_target",  "rb_mode_blk_actual",  "tb1_mode_blk_target",
                                              "tb1_mode_blk_actual", "tb2_mode_blk_target", "tb2_mode_blk_actual",
                                              "tb3_mode_blk_target", "tb3_mode_blk_actual"};

// The items a run wrote, each once, in the order first written.
std::vector<std::string> WrittenItems(const Outcome& run) {
  std::vector<std::string> items;
  for (const method_scenario::Service& service : run.services) {
    if (!service.write || service.value == "failed") continue;
    const std::string item = platform::Narrow(service.item);
    if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
  }
  return items;
}

bool IsBlockMode(const std::string& item) { return item.find("_mode_blk") != std::string::npos; }

// The value the walk's failure refuses: the first item the run wrote after
// it first wrote a block's mode (a value the method changes while the block
// is out of service), else its first item; empty when it wrote none.
std::string ItemToRefuse(const Outcome& run) {
  std::string first;
  bool modeWritten = false;
  for (const method_scenario::Service& service : run.services) {
    if (!service.write) continue;
    const std::string item = platform::Narrow(service.item);
    if (first.empty()) first = item;
    if (IsBlockMode(item)) {
      modeWritten = true;
    } else if (modeWritten) {
      return item;
    }
  }
  return first;
}

// What the sweep did, over all its tests.
struct Counts {
  int methods = 0;
  int walks = 0;
  int pages = 0;
  int rows = 0;
  int failing = 0;
  int choices = 0;  // mode choices a person's Cancel met
  std::set<int> choiceMethods;  // the methods whose mode choice it met
};
Counts counts_;

class GiveUpSweepTest : public method_scenario::WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    frame::AddUserStepOption({"--user-way-out", "NAME",
                              "Cancel on the way forward, then each page's proposed choice, then --look NAME (tests)",
                              UserWayOutStep, {}});
    frame::AddUserStepOption({"--way-out-to-choice", "NAME",
                              "as --user-way-out, up to the way-out mode choice (tests)", WayOutToChoiceStep, {}});
    frame::AddUserStepOption(
        {"--click-cancel", "NAME", "a person clicks the page's Cancel, then --look NAME (tests)", ClickCancelStep, {}});
    frame::AddUserStepOption(
        {"--escape", "NAME", "the page gets its dialog's Cancel command, then --look NAME (tests)", EscapeStep, {}});
  }

  static void TearDownTestSuite() {
    std::string methods;
    for (const int id : counts_.choiceMethods) methods += (methods.empty() ? "" : ", ") + std::to_string(id);
    std::printf("give-up sweep: %d methods, %d walks, %d pages walked, %d rows given up, %d of them exit 1; "
                "%d runs with a person's Cancel on the way-out mode choice of methods %s\n",
                counts_.methods, counts_.walks, counts_.pages, counts_.rows, counts_.failing, counts_.choices,
                methods.c_str());
  }

  struct Walk {
    std::string name;
    Steps device;
    std::vector<Look> pages;  // up to the Finish page, not included
    Outcome run;
  };

  // The walk to the method's end on `device`: its pages as the user leaves each.
  Walk WalkOf(const MethodUse& method, const std::string& name, const Steps& device) {
    Steps steps = {"--look", "0"};
    for (int k = 1; k <= kMostPages; ++k) steps = steps + Steps{"--next-page", "1", "--look", std::to_string(k)};
    Walk walk{name, device, {}, {}};
    ReadLines(kBlockModes, Steps{"--sim-reset"} + device);
    walk.run = RunWalk(Scenario{method.name + ", " + name, method.id, device, steps}, {});
    for (const Look& look : walk.run.looks) {
      if (look.page == "(none)" || look.finish) break;
      walk.pages.push_back(look);
    }
    ++counts_.walks;
    counts_.pages += static_cast<int>(walk.pages.size());
    return walk;
  }

  // The pages of `walk` the sweep stops at; `forward`: also the last page of its way forward.
  static std::set<int> StopPoints(const Walk& walk, bool forward) {
    std::set<int> stops;
    const int count = static_cast<int>(walk.pages.size());
    for (int k = 0; k < count; ++k) {
      if (FullSweep()) {
        stops.insert(k);
        continue;
      }
      const auto leaving = [&walk](int page) {
        return walk.pages[static_cast<std::size_t>(page)].outcome &&
               walk.pages[static_cast<std::size_t>(page)].outcome->Leaving();
      };
      // Every page of the way out, and the last page of the way forward.
      if (leaving(k) || (forward && (k + 1 == count || leaving(k + 1)))) stops.insert(k);
    }
    return stops;
  }

  // Row k of `walk`: the user's own way out, then the give-up, each from the
  // device as found. True when the user's way out passed a way-out mode choice.
  bool GiveUpAt(const MethodUse& method, const Walk& walk, int k, const std::vector<std::string>& walkItems) {
    const std::string row = method.name + " (" + std::to_string(method.id) + "), " + walk.name + ", given up on page " +
                            std::to_string(k) + " (" + walk.pages[k].page + ")";
    SCOPED_TRACE(row);
    const Steps setUp = Steps{"--sim-reset"} + walk.device;
    const Steps toPage = {"--next-page", std::to_string(k), "--look", "at"};

    ReadLines(walkItems, setUp);
    passedModeChoice_ = false;
    const Outcome user = RunWalk(Scenario{row + ", the user's way out", method.id, walk.device,
                                          toPage + Steps{"--user-way-out", "end"}},
                                 {});
    const bool passedChoice = passedModeChoice_;
    std::vector<std::string> items = walkItems;
    for (const std::string& item : WrittenItems(user))
      if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    const std::vector<std::string> userDevice = ReadLines(items);

    ReadLines(walkItems, setUp);
    const Outcome given = RunWalk(Scenario{row, method.id, walk.device, toPage + Steps{"--give-up", "end"}}, {});
    std::vector<std::string> givenItems = items;
    for (const std::string& item : WrittenItems(given)) {
      if (std::find(givenItems.begin(), givenItems.end(), item) != givenItems.end()) continue;
      ADD_FAILURE() << "the give-up wrote " << item << ", which the user's way out did not\n" << given.Transcript();
      givenItems.push_back(item);
    }
    const std::vector<std::string> givenDevice = ReadLines(givenItems);
    ++counts_.rows;

    EXPECT_GE(user.looks.size(), 2u) << user.Transcript();
    if (given.looks.size() < 2u) {
      ADD_FAILURE() << given.Transcript();
      return passedChoice;
    }
    EXPECT_EQ(given.looks[0].page, walk.pages[k].page) << given.Transcript();
    EXPECT_EQ(std::vector<std::string>(givenDevice.begin(), givenDevice.begin() + static_cast<long>(items.size())),
              userDevice)
        << "the user's way out:\n"
        << user.Transcript() << "given up:\n"
        << given.Transcript();
    EXPECT_TRUE(given.looks.back().finish || given.looks.back().page == "(none)") << given.Transcript();
    ExpectExitFollowsRecord(given);
    if (given.exitCode == 1) ++counts_.failing;
    return passedChoice;
  }

  // The exit code says what the DTM reports at the method's last page.
  static void ExpectExitFollowsRecord(const Outcome& run) {
    const std::optional<MethodOutcome>& reported = run.looks.back().outcome;
    ASSERT_TRUE(reported.has_value()) << "the method reported no outcome\n" << run.Transcript();
    EXPECT_TRUE(reported->AtEnd()) << platform::Narrow(MethodOutcomeText(*reported)) << run.Transcript();
    EXPECT_EQ(run.exitCode, reported->FailsCommand() ? 1 : 0)
        << platform::Narrow(MethodOutcomeText(*reported)) << run.Transcript();
  }

  // Row k of `walk`, whose user's way out passes a way-out mode choice: the
  // way out up to the choice, then a person's Cancel there - a click on its
  // Cancel, and its dialog's Escape - then the give-up. Each leaves the
  // device as the user's own way out does (the choice the page proposes),
  // with the exit code the DTM's outcome gives, and no run exits 0 with a
  // block in a mode other than the one it was found in.
  void CancelModeChoiceAt(const MethodUse& method, const Walk& walk, int k, const std::vector<std::string>& walkItems) {
    const std::string row = method.name + " (" + std::to_string(method.id) + "), " + walk.name +
                            ", its mode choice cancelled on the way out from page " + std::to_string(k);
    SCOPED_TRACE(row);
    const Steps setUp = Steps{"--sim-reset"} + walk.device;
    const Steps toChoice = {"--next-page", std::to_string(k), "--way-out-to-choice", "choice"};
    const std::vector<std::string> found = ReadLines(walkItems, setUp);
    const Outcome user =
        RunWalk(Scenario{row + ", the user's way out", method.id, walk.device, toChoice + Steps{"--user-way-out", "end"}},
                {});
    const std::vector<std::string> userDevice = ReadLines(walkItems);
    for (const char* press : {"--click-cancel", "--escape"}) {
      SCOPED_TRACE(press);
      ReadLines(walkItems, setUp);
      const Outcome given =
          RunWalk(Scenario{row, method.id, walk.device, toChoice + Steps{press, "pressed", "--give-up", "end"}}, {});
      const std::vector<std::string> givenDevice = ReadLines(walkItems);
      ++counts_.choices;
      counts_.choiceMethods.insert(method.id);
      ASSERT_GE(given.looks.size(), 3u) << given.Transcript();
      EXPECT_EQ(given.looks[0].name, "choice");
      EXPECT_FALSE(given.looks[0].cancelEnabled) << "a way-out mode choice offers no Cancel\n" << given.Transcript();
      EXPECT_EQ(givenDevice, userDevice) << "the user's way out:\n" << user.Transcript() << "cancelled:\n"
                                         << given.Transcript();
      ExpectExitFollowsRecord(given);
      if (given.exitCode == 0) {
        const auto modes = static_cast<long>(kBlockModes.size());
        EXPECT_EQ(std::vector<std::string>(givenDevice.begin(), givenDevice.begin() + modes),
                  std::vector<std::string>(found.begin(), found.begin() + modes))
            << "exit 0 with a block not as found\n"
            << given.Transcript();
      }
    }
  }

  void SweepMethod(const MethodUse& method) {
    SCOPED_TRACE(method.name + " (" + std::to_string(method.id) + ")");
    ++counts_.methods;
    std::vector<Walk> walks;
    walks.push_back(WalkOf(method, "the device as found", {}));
    const std::string first = ItemToRefuse(walks.front().run);
    if (!first.empty()) walks.push_back(WalkOf(method, first + " refused", {"--sim-refuse", first}));
    // The blocks' modes and the items every walk wrote: read back after each row.
    std::vector<std::string> items = kBlockModes;
    for (const Walk& walk : walks)
      for (const std::string& item : WrittenItems(walk.run))
        if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    if (!first.empty() && std::find(items.begin(), items.end(), first) == items.end()) items.push_back(first);
    // The walk with a write refused goes forward as the other does up to the refusal: its way out is its own.
    for (std::size_t w = 0; w < walks.size(); ++w) {
      bool choiceCancelled = false;
      for (const int k : StopPoints(walks[w], w == 0)) {
        // The first way out of each walk that passes a mode choice meets it with a person's Cancel as well.
        if (GiveUpAt(method, walks[w], k, items) && !choiceCancelled) {
          CancelModeChoiceAt(method, walks[w], k, items);
          choiceCancelled = true;
        }
      }
    }
  }

  // The configuration's methods whose place in it is `share` modulo `shares`.
  void SweepShare(int share, int shares) {
    const std::vector<MethodUse> methods = ConfiguredMethods();
    ASSERT_FALSE(methods.empty());
    for (std::size_t i = static_cast<std::size_t>(share); i < methods.size(); i += static_cast<std::size_t>(shares))
      SweepMethod(methods[i]);
  }

};

// The methods in shares of about the same size (one process of the
// continuous integration runs a share of the test program's tests).
constexpr int kShares = 6;

TEST_F(GiveUpSweepTest, Share0) { SweepShare(0, kShares); }
TEST_F(GiveUpSweepTest, Share1) { SweepShare(1, kShares); }
TEST_F(GiveUpSweepTest, Share2) { SweepShare(2, kShares); }
TEST_F(GiveUpSweepTest, Share3) { SweepShare(3, kShares); }
TEST_F(GiveUpSweepTest, Share4) { SweepShare(4, kShares); }
TEST_F(GiveUpSweepTest, Share5) { SweepShare(5, kShares); }

}  // namespace
}  // namespace giveup_sweep_scenario_test
