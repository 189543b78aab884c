// The shell windows and the timer: the hidden window's message 2259, the
// worker's user message 2258, and the time-out on the performance counter.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Shell/CDTMUserMessage.h"
#include "CoreLib/DtmLib/Shell/CHiPerfTimer.h"
#include "CoreLib/DtmLib/Shell/CHiddenWindow.h"
#include "platform/win/clock.h"
#include "platform/win/sync.h"
#include "tests/support/FakeGenericDtm.h"
#include "tests/support/FrameThread.h"

namespace {

// Exercises the hidden window, the user-message window and the timer without a whole DTM behind
// them. A posted message is handled when the thread that owns the window pumps its queue, so the
// hidden-window tests post, call PumpPending and then read what the handler recorded. The
// user-message test creates its window on a FrameThread, calls it from short-lived workers and
// drains the frame's queue with a marker before it checks anything. The timer test moves the clock
// by hand.
class RecordingMessageHandler : public IMessageHandler {
 public:
  void HandleMessage(WPARAM message, LPARAM argument) override { calls.emplace_back(message, argument); }
  std::vector<std::pair<WPARAM, LPARAM>> calls;
};

void PumpPending() { platform::win::PumpPendingMessages(); }

TEST(CHiddenWindow, HandsMessage2259UnchangedToItsHandlerAndNothingElse) {
  RecordingMessageHandler handler;
  CHiddenWindow window;
  window.SetMessageHandler(&handler);
  ASSERT_NE(window.GetHwnd(), nullptr);
  int payload = 0;
  // The first 2259 is the message number and the second the WPARAM; the LPARAM carries an address
  // that has to arrive bit for bit.
  ASSERT_TRUE(PostMessageW(window.GetHwnd(), 2259, 2259, reinterpret_cast<LPARAM>(&payload)));
  ASSERT_TRUE(PostMessageW(window.GetHwnd(), 2258, 2259, 7));
  // A WPARAM of 5 still reaches the handler: the window filters by message number and not by
  // argument. Of the three posts, two are recorded.
  ASSERT_TRUE(PostMessageW(window.GetHwnd(), 2259, 5, 0));
  PumpPending();
  ASSERT_EQ(handler.calls.size(), 2u);
  EXPECT_EQ(handler.calls[0], (std::pair<WPARAM, LPARAM>{2259, reinterpret_cast<LPARAM>(&payload)}));
  EXPECT_EQ(handler.calls[1], (std::pair<WPARAM, LPARAM>{5, 0}));

  // Another window's handle is not this window's message.
  BOOL handled = TRUE;
  // Called directly, because a message posted to a foreign handle would not be dispatched to this
  // object.
  EXPECT_EQ(window.ProcessWindowMessage(reinterpret_cast<HWND>(0x1234), 2259, 2259, 0, handled), 0);
  EXPECT_FALSE(handled);
  // Without a handler the message is consumed.
  window.SetMessageHandler(nullptr);
  EXPECT_EQ(window.ProcessWindowMessage(window.GetHwnd(), 2259, 2259, 0, handled), 0);
  // handled was left FALSE by the call before, so TRUE shows that this call set it.
  EXPECT_TRUE(handled);
  EXPECT_EQ(handler.calls.size(), 2u);
}

TEST(CHiddenWindow, EveryInstanceGetsAHiddenWindowOfTheSameClass) {
  CHiddenWindow first;
  CHiddenWindow second;
  ASSERT_NE(first.GetHwnd(), nullptr);
  ASSERT_NE(second.GetHwnd(), nullptr);
  // Both windows exist at once under one class name, so creating the second must cope with the
  // class being registered already.
  EXPECT_NE(first.GetHwnd(), second.GetHwnd());
  for (HWND hwnd : {first.GetHwnd(), second.GetHwnd()}) {
    platform::win::WindowCreateInfo info;
    ASSERT_TRUE(platform::win::GetWindowCreateInfo(hwnd, &info));
    EXPECT_EQ(info.className, L"CMainWindow");
    EXPECT_EQ(info.text, L"DTM Window");
    EXPECT_EQ(info.style, 0x00CF0000u);
  }
}

TEST(CHiddenWindow, TheOwnersDeleterFreesClosesStillQueuedAndDestroysTheWindow) {
  RecordingMessageHandler handler;
  // A raw pointer, because the deleter called below takes over the ownership.
  auto* window = new CHiddenWindow();
  window->SetMessageHandler(&handler);
  const HWND hwnd = window->GetHwnd();
  // The queued LPARAM owns a heap string. Nothing pumps before the deleter runs, so the message is
  // still waiting at that point.
  ASSERT_TRUE(PostMessageW(hwnd, 2259, 2259, reinterpret_cast<LPARAM>(new std::wstring(L"{queued}"))));
  DtmLib::HiddenWindowDeleter{}(window);  // a leak of the queued text would fail the sanitizer run
  EXPECT_FALSE(IsWindow(hwnd));
  // Pumping after the destruction shows that no leftover message finds its way to the handler,
  // which outlives the window.
  PumpPending();
  EXPECT_TRUE(handler.calls.empty());
}

// ---------------------------------------------------------------------------
// CDTMUserMessage
// ---------------------------------------------------------------------------

class DialogRecorder : public FakeGenericDtm {
 public:
  // Runs on the frame thread while the test thread may be reading, hence the lock. pressed is
  // written without a check, so the caller has to pass a valid pointer.
  HRESULT ShowUserDialog(BSTR messageType, BSTR buttons, BSTR defaultButton, BSTR title, BSTR text,
                         BSTR* pressed) override {
    std::lock_guard lock(mutex);
    shown.push_back({com::BstrToWString(messageType), com::BstrToWString(buttons), com::BstrToWString(defaultButton),
                     com::BstrToWString(title), com::BstrToWString(text)});
    threadId = GetCurrentThreadId();
    *pressed = com::AllocBstr(L"buttonOk");
    return S_OK;
  }
  // Guards shown and threadId; the test takes it before reading either of them.
  std::mutex mutex;
  std::vector<std::vector<std::wstring>> shown;
  DWORD threadId = 0;
};

// Waits until the frame thread has handled a marker posted after everything
// posted so far to its queue.
void DrainFrame(test_support::FrameThread& frame, UINT marker) {
  // Messages posted to one thread are taken out in posting order, so once the marker is seen the
  // earlier ones have been handled.
  PostMessageW(frame.Window(), marker, 0, 0);
  // The limit turns a stuck frame thread into a failed test instead of an endless wait.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto seen = [&] {
    // Messages() is searched from the start, so each drain needs a marker number of its own; a
    // reused one would be found at once.
    for (UINT m : frame.Handler().Messages())
      if (m == marker) return true;
    return false;
  };
  while (!seen() && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // A failed ASSERT returns from this helper and does not by itself end the calling test.
  ASSERT_TRUE(seen());
}

TEST(CDTMUserMessage, AWorkersMessageIsShownOnTheWindowsThreadOnceTheTableIsKnown) {
  test_support::FrameThread frame;
  std::unique_ptr<CDTMUserMessage> window;
  com::ComPtr<DialogRecorder> dtm;
  DWORD cookie = 0;
  // The window belongs to the thread that creates it, and the interface is registered from that
  // same thread. The cookie is what lets the pointer be fetched by way of the global interface
  // table.
  frame.Run([&] {
    window = std::make_unique<CDTMUserMessage>();
    dtm = com::MakeObject<DialogRecorder>();
    ASSERT_EQ(com::GetGlobalInterfaceTable()->RegisterInterfaceInGlobal(static_cast<IGenericDtm*>(dtm.get()),
                                                                         uuidof<IGenericDtm>(), &cookie),
              S_OK);
  });

  // Before the worker has handed over the table: dropped.
  std::thread([&] { window->SetMessage(L"messageInformation", L"buttonsOk", L"buttonOk", L"Early", L"dropped"); })
      .join();
  DrainFrame(frame, WM_USER + 1);
  // An unknown cookie: dropped as well.
  window->SetGlobalInterfaceTable(com::GetGlobalInterfaceTable().get());
  // The table is valid now but the cookie names no registration, so fetching the interface fails
  // and no dialog appears.
  window->SetGenericDtmCookie(cookie + 1000);
  std::thread([&] { window->SetMessage(L"messageInformation", L"buttonsOk", L"buttonOk", L"Wrong", L"dropped"); })
      .join();
  DrainFrame(frame, WM_USER + 2);
  {
    std::lock_guard lock(dtm->mutex);
    EXPECT_TRUE(dtm->shown.empty());
  }

  window->SetGenericDtmCookie(cookie);
  std::thread([&] {
    window->SetMessage(L"messageInformation", L"buttonsOk", L"buttonOk", L"Information",
                       L"Please save the FDT project if you would like to save the information that was uploaded "
                       L"from the device.");
  }).join();
  DrainFrame(frame, WM_USER + 3);
  {
    std::lock_guard lock(dtm->mutex);
    // Three messages were sent and one is recorded: the two early ones were dropped, not kept for
    // later.
    ASSERT_EQ(dtm->shown.size(), 1u);
    EXPECT_EQ(dtm->shown[0], (std::vector<std::wstring>{L"messageInformation", L"buttonsOk", L"buttonOk",
                                                         L"Information",
                                                         L"Please save the FDT project if you would like to save the "
                                                         L"information that was uploaded from the device."}));
    // SetMessage was called on a worker, yet the dialog ran on the thread that owns the window.
    EXPECT_EQ(dtm->threadId, frame.Id());
  }

  // The owner may go on another thread: the window closes on its own thread.
  const HWND hwnd = window->GetHwnd();
  // This runs on the test thread, which may not destroy another thread's window directly. The
  // drain that follows gives the frame thread time to do it.
  window.reset();
  DrainFrame(frame, WM_USER + 4);
  EXPECT_FALSE(IsWindow(hwnd));
  // The registration is revoked and the last reference released on the thread that made them,
  // which has to happen before Stop.
  frame.Run([&] {
    com::GetGlobalInterfaceTable()->RevokeInterfaceFromGlobal(cookie);
    dtm = nullptr;
  });
  frame.Stop();
}

// ---------------------------------------------------------------------------
// CHiPerfTimer
// ---------------------------------------------------------------------------

TEST(CHiPerfTimer, TimesOutWhenTheCounterHasAdvancedByTheTimeOut) {
  platform::ScopedClockRate nearlyStopped(1e-9);  // only Advance moves the clock
  CHiPerfTimer timer;
  timer.Start(30000);
  EXPECT_FALSE(timer.IsTimedOut());
  // At 29999 of 30000 ms the timer is still running; one more millisecond ends it, so reaching the
  // limit exactly counts as timed out.
  platform::Clock::Advance(std::chrono::milliseconds(29999));
  EXPECT_FALSE(timer.IsTimedOut());
  platform::Clock::Advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(timer.IsTimedOut());
  platform::Clock::Advance(std::chrono::seconds(5));
  EXPECT_TRUE(timer.IsTimedOut());
  // A new start measures from the new reading.
  timer.Start(1000);
  // 35000 ms have passed since the first start, but they no longer count against the new 1000 ms.
  EXPECT_FALSE(timer.IsTimedOut());
  platform::Clock::Advance(std::chrono::milliseconds(1000));
  EXPECT_TRUE(timer.IsTimedOut());
}

}  // namespace
