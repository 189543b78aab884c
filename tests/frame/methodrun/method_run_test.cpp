// A device method in the frame's method host against the simulated
// transmitter: what the user sees page by page, what reaches the transmitter
// in which order, and how the method's container and the host window close
// (Finish, Cancel through the abort methods, a lost device, a container the
// DTM object closed, and the forced end of the host's process).
#include <algorithm>

#include "CoreLib/DtmLib/Utilities.h"
#include "platform/ui/render.h"
#include "platform/win/sync.h"
#include "tests/frame/methodrun/MethodRunFixture.h"

namespace method_run {
namespace {

using std::chrono::milliseconds;

constexpr int kNext = DtmLib::DtmMethodPage::kOkButtonId;
constexpr int kCancel = DtmLib::DtmMethodPage::kCancelButtonId;
constexpr int kLostLabelId = 7156;

class MethodRunScenario : public MethodRunTest {
 protected:
  // Launches the method and checks that it shows its first page in a host window of its own.
  void LaunchAndShowFirstPage() {
    Launch();
    ASSERT_NE(Host(), nullptr);
    ASSERT_NE(Host()->Method(), nullptr) << FrameEvents();
    hostInvokeId_ = Host()->InvokeId();
    window_ = Host()->Method()->window;
    ASSERT_EQ(Message(), dtm_->strings[L"OOS_MESSAGE"]);
  }
  std::wstring Text(const wchar_t* key) { return dtm_->strings[key]; }
  std::string FrameEvents() const {
    std::string text;
    for (const frame::FrameEvent& event : events_.Events()) text += frame::DescribeFrameEvent(event) + "\n";
    return text;
  }
  // The writes the DTM object queued on the stack, as "item=value", and whether each succeeded.
  std::vector<std::string> Writes() const {
    std::vector<std::string> lines;
    for (const QueuedWrite& write : dtm_->writes)
      lines.push_back(platform::Narrow(write.item) + "=" + std::to_string(static_cast<int>(write.value)) +
                      (write.succeeded ? "" : " refused"));
    return lines;
  }
  static std::string Line(const wchar_t* item, int value) { return platform::Narrow(item) + "=" + std::to_string(value); }
  // The method, its container and the host window are gone; the method mutex is free again.
  void ExpectClosed() {
    EXPECT_FALSE(IsWindow(window_));
    EXPECT_EQ(Host()->Method(), nullptr);
    LONG processId = 0;
    com::ComPtr<IActiveXHost> host(static_cast<IActiveXHost*>(Host()));
    EXPECT_EQ(host->GetProcessId(&processId), frame::kMethodHostGone);
    EXPECT_NE(std::find(dtm_->released.begin(), dtm_->released.end(), hostInvokeId_), dtm_->released.end());
    EXPECT_EQ(dtm_->exchange, nullptr);
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, L"TT-101::METHOD");
    EXPECT_EQ(mutex, nullptr);
    if (mutex != nullptr) CloseHandle(mutex);
  }

  std::wstring hostInvokeId_;
  HWND window_ = nullptr;
};

TEST_F(MethodRunScenario, TheMethodRunsInTheHostToItsCompletePageAndWritesTheTransmitterInOrder) {
  ASSERT_NO_FATAL_FAILURE(LaunchAndShowFirstPage());
  EXPECT_TRUE(DtmLib::IsDtmOwnHostInvokeId(hostInvokeId_));
  EXPECT_EQ(dtm_->registered, std::vector<std::wstring>{hostInvokeId_});
  EXPECT_TRUE(IsWindowVisible(window_));
  EXPECT_EQ(GetParent(window_), nullptr);
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, L"TT-101::METHOD");
  EXPECT_NE(mutex, nullptr);
  if (mutex != nullptr) CloseHandle(mutex);
  EXPECT_EQ(ButtonText(kNext), L"Next");
  EXPECT_TRUE(ButtonEnabled(kCancel));
  EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath("method_run_first_page.png")));
  EXPECT_EQ(DeviceNumber(kModeTargetItem), kModeAuto);
  EXPECT_EQ(DeviceNumber(kRangeUnitItem), kRangeUnitCelsius);

  // Next takes the block out of service; the settling page follows.
  Press(kNext);
  EXPECT_EQ(Writes(), std::vector<std::string>{Line(kModeTargetItem, kModeOutOfService)});
  EXPECT_EQ(DeviceNumber(kModeTargetItem), kModeOutOfService);
  EXPECT_EQ(Message(), Text(L"SETTLE_MESSAGE"));

  // The settling page presses its own Next once 5000 ms of clock time have
  // passed, by which time the block has reached out of service.
  LetTimePass(milliseconds(4500));
  EXPECT_EQ(Message(), Text(L"SETTLE_MESSAGE"));
  LetTimePass(milliseconds(600));
  EXPECT_EQ(Message(), Text(L"UNIT_MESSAGE"));
  EXPECT_EQ(DeviceNumber(kModeActualItem), kModeOutOfService);

  // The unit page writes the unit (taken out of service only), then, as an
  // abort page, runs the abort methods: first the notice page, which cannot
  // be cancelled while the abort function waits.
  Press(kNext);
  EXPECT_EQ(DeviceNumber(kRangeUnitItem), kRangeUnitKelvin);
  EXPECT_EQ(Message(), Text(L"RESTORE_MESSAGE"));
  EXPECT_FALSE(ButtonEnabled(kCancel));
  EXPECT_EQ(DeviceNumber(kModeTargetItem), kModeOutOfService);

  // Its Next runs the abort function: the block back to automatic.
  Press(kNext);
  EXPECT_EQ(Writes(), (std::vector<std::string>{Line(kModeTargetItem, kModeOutOfService),
                                                Line(kRangeUnitItem, kRangeUnitKelvin),
                                                Line(kModeTargetItem, kModeAuto)}));
  EXPECT_EQ(DeviceNumber(kModeTargetItem), kModeAuto);
  EXPECT_EQ(Message(), Text(L"UNIT_COMPLETE_MESSAGE"));
  EXPECT_EQ(ButtonText(kNext), L"Finish");
  EXPECT_FALSE(ButtonEnabled(kCancel));
  EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath("method_run_complete_page.png")));

  // Finish closes the method through the DTM object, which has the host close it.
  Press(kNext);
  EXPECT_EQ(dtm_->closeRequests, std::vector<std::wstring>{hostInvokeId_});
  ExpectClosed();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(exits_.empty());
  EXPECT_EQ(Writes().size(), 3u);
}

TEST_F(MethodRunScenario, CancelWalksTheAbortMethodsAndPutsTheBlockBackToAutomatic) {
  ASSERT_NO_FATAL_FAILURE(LaunchAndShowFirstPage());
  Press(kNext);
  ASSERT_EQ(Message(), Text(L"SETTLE_MESSAGE"));
  Press(kCancel);
  EXPECT_EQ(Message(), Text(L"RESTORE_MESSAGE"));
  EXPECT_FALSE(ButtonEnabled(kCancel));
  EXPECT_EQ(DeviceNumber(kModeTargetItem), kModeOutOfService);

  Press(kNext);
  EXPECT_EQ(Message(), Text(L"CANCELLED_MESSAGE"));
  EXPECT_EQ(ButtonText(kNext), L"Finish");
  // The settling page's timer no longer presses anything.
  LetTimePass(milliseconds(6000));
  EXPECT_EQ(Message(), Text(L"CANCELLED_MESSAGE"));
  EXPECT_EQ(Writes(), (std::vector<std::string>{Line(kModeTargetItem, kModeOutOfService),
                                                Line(kModeTargetItem, kModeAuto)}));
  EXPECT_EQ(DeviceNumber(kModeTargetItem), kModeAuto);
  EXPECT_EQ(DeviceNumber(kRangeUnitItem), kRangeUnitCelsius);

  Press(kNext);
  ExpectClosed();
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(MethodRunScenario, ALostTransmitterAsksWhetherToGoOnAndNoEndsAtTheLostDevicePage) {
  ASSERT_NO_FATAL_FAILURE(LaunchAndShowFirstPage());
  Press(kNext);
  ASSERT_EQ(Message(), Text(L"SETTLE_MESSAGE"));
  const int writesBefore = stack_->Device().GetCounters().writes;

  LoseTheTransmitter();
  boxAnswers_ = {IDNO};
  // The settling page's delay presses Next: the wizard finds the device gone and asks.
  LetTimePass(milliseconds(5050));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, L"Communication Failure");
  EXPECT_EQ(boxes_[0].text, L"Device disconnected. Do you want to continue the method execution?");
  EXPECT_EQ(boxes_[0].buttons, (std::vector<int>{IDYES, IDNO}));

  // "No": the framework's page for a lost device (its label control shows
  // the text of its key), with Finish only.
  HWND lost = ActivePage();
  ASSERT_NE(lost, nullptr);
  EXPECT_NE(GetDlgItem(lost, kLostLabelId), nullptr);
  EXPECT_EQ(GetDlgItem(lost, kMessageLabelId), nullptr);
  EXPECT_EQ(ButtonText(kNext), L"Finish");
  EXPECT_TRUE(ButtonEnabled(kNext));
  EXPECT_EQ(ButtonText(kCancel), L"(none)");
  EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath("method_run_lost_device_page.png")));

  // Nothing was written after the loss, and Finish asks nothing more.
  Press(kNext);
  ExpectClosed();
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(Writes(), std::vector<std::string>{Line(kModeTargetItem, kModeOutOfService)});
  EXPECT_EQ(stack_->Device().GetCounters().writes, writesBefore);
  EXPECT_TRUE(exits_.empty());
}

TEST_F(MethodRunScenario, AContainerTheDtmObjectClosedHasTheHostCloseItsWindow) {
  ASSERT_NO_FATAL_FAILURE(LaunchAndShowFirstPage());
  EXPECT_EQ(Host()->CloseRequests(), 0);
  // The DTM object releases the method's container itself (as when it goes):
  // the container asks its host to close the user interface.
  com::ComPtr<IDtmActiveXControl> container = Host()->Method()->activeX;
  VARIANT_BOOL released = VARIANT_FALSE;
  ASSERT_EQ(container->PrepareToRelease(&released), S_OK);
  EXPECT_EQ(released, VARIANT_TRUE);
  EXPECT_TRUE(IsWindow(window_));  // the request is a posted message
  Settle();
  EXPECT_EQ(Host()->CloseRequests(), 1);
  ExpectClosed();
  EXPECT_TRUE(dtm_->closeRequests.empty());
}

// The paths that end the method host's process: the DTM object no longer
// answers when a page is pressed, and a method that cannot be closed while
// the user agrees to end it by force. The process exit is recorded here.
TEST_F(MethodRunScenario, AForcedEndEndsTheHostsProcessOnlyWhenItIsDue) {
  struct Case {
    const char* what;
    bool dtmGone;          // the DTM object no longer answers
    int forceAnswer;       // the user's answer to the force-kill question (0: not asked)
    std::wstring caption;  // of the first box shown
    bool ends;             // the process is to end (exit code 0)
  };
  const Case cases[] = {
      {"DTM object gone", true, 0, L"Communication Error", true},
      {"close fails, force: yes", false, IDYES, L"Force kill method host?", true},
      {"close fails, force: no", false, IDNO, L"Force kill method host?", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    exits_.clear();
    dtm_->closeResult = S_OK;
    dtm_->external->gone = false;
    ASSERT_NO_FATAL_FAILURE(LaunchAndShowFirstPage());
    if (c.dtmGone) {
      dtm_->external->gone = true;
      Press(kNext);
      ASSERT_FALSE(boxes_.empty());
      EXPECT_EQ(boxes_[0].text, L"Connection with target system has been lost, method execution will be terminated.");
    } else {
      // Cancel, through the abort methods to the cancel page, whose Finish cannot close.
      Press(kCancel);
      Press(kNext);
      ASSERT_EQ(Message(), Text(L"CANCELLED_MESSAGE"));
      ASSERT_TRUE(boxes_.empty());
      dtm_->closeResult = E_FAIL;
      boxAnswers_ = {c.forceAnswer};
      Press(kNext);
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].text, L"Error while closing method, Do you want to force kill method?");
      EXPECT_TRUE(IsWindow(window_));  // nothing closed it
    }
    EXPECT_EQ(boxes_[0].caption, c.caption);
    // Here the process goes on after its end was asked for, so a path may
    // ask more than once; every request ends it with 0.
    EXPECT_EQ(!exits_.empty(), c.ends);
    EXPECT_EQ(std::count(exits_.begin(), exits_.end(), 0u), static_cast<long>(exits_.size()));
    // The frame closes what is left before the next case.
    dtm_->external->gone = false;
    com::ComPtr<IActiveXHost> host(static_cast<IActiveXHost*>(Host()));
    VARIANT_BOOL closed = VARIANT_FALSE;
    EXPECT_EQ(host->CloseActiveXHostWindow(1, &closed), S_OK);
    EXPECT_EQ(closed, VARIANT_TRUE);
    Settle();
    dtm_->external->registrations.clear();
  }
}

}  // namespace
}  // namespace method_run
