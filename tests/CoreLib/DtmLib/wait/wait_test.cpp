// DtmLib::WaitWithMessageLoop on a frame thread with a running message loop.
#include <gtest/gtest.h>

#include <atomic>

#include "CoreLib/DtmLib/Wait.h"
#include "tests/support/FrameThread.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"

using platform::Clock;
using platform::ScopedClockRate;
using platform::win::StartThread;
using platform::win::UniqueHandle;
using test_support::FrameThread;

namespace {

// These tests run DtmLib::WaitWithMessageLoop on a FrameThread and check its result: 1 once the
// handle is signalled, 0 after a time-out, a quit or a failed wait. The wait occupies the frame's
// thread inside frame.Run, so helper threads signal the handle or post the quit from outside.
// Results start at -1, which tells a wait that never returned from one that gave 0. The UI thread
// id is state shared through DtmLib, so tests that set it put it back to 0.
UniqueHandle Event() { return UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

TEST(WaitWithMessageLoop, SignalledByAnotherThreadWhileMessagesPaintAndTimersAreDispatched) {
  UniqueHandle done = Event(), allSeen = Event();
  HANDLE d = done.get(), seen = allSeen.get();
  // The frame's window tells when it has had a posted message, a paint and a timer.
  std::atomic<int> kinds{0};
  FrameThread frame([&kinds, seen](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    // Each kind has its own bit and other messages add 0. With 3 already held, a timer gives 3 | 4
    // = 7, and the event is set.
    int bit = m == WM_APP ? 1 : m == WM_PAINT ? 2 : m == WM_TIMER ? 4 : 0;
    if ((kinds.fetch_or(bit) | bit) == 7) SetEvent(seen);
    return 0;
  });
  DtmLib::SetUiThread(frame.Id());
  HWND hwnd = frame.Window();
  UniqueHandle setter(StartThread([hwnd, d, seen] {
    Sleep(50);
    PostMessageW(hwnd, WM_APP, 0, 0);
    platform::win::InvalidateWindow(hwnd);
    // The event is set only after the waiting thread has dispatched them all.
    if (WaitForSingleObject(seen, 10000) != WAIT_OBJECT_0) return 1u;
    SetEvent(d);
    return 0u;
  }));
  int result = -1;
  frame.Run([&] {
    SetTimer(hwnd, 9, 10, nullptr);
    result = DtmLib::WaitWithMessageLoop(d, 20000);
    KillTimer(hwnd, 9);
  });
  EXPECT_EQ(result, 1);
  // The thread must have ended first, or GetExitCodeThread would report STILL_ACTIVE.
  WaitForSingleObject(setter.get(), INFINITE);
  DWORD code = 1;
  GetExitCodeThread(setter.get(), &code);
  EXPECT_EQ(code, 0u) << "the wait did not dispatch the messages";
  EXPECT_EQ(kinds.load(), 7);
  DtmLib::SetUiThread(0);
}

TEST(WaitWithMessageLoop, AlreadySignalledReturnsAtOnceWithoutDispatching) {
  FrameThread frame;
  UniqueHandle set = Event();
  SetEvent(set.get());
  int result = -1;
  std::vector<UINT> seenDuringWait;
  frame.Run([&] {
    PostMessageW(frame.Window(), WM_APP, 0, 0);
    result = DtmLib::WaitWithMessageLoop(set.get(), 1000);
    // Copied before the callback returns, since the frame's own loop may dispatch the posted
    // message right afterwards.
    seenDuringWait = frame.Handler().Messages();
  });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(seenDuringWait.empty());
  frame.Stop();
  EXPECT_EQ(frame.Handler().Messages(), (std::vector<UINT>{WM_APP, WM_DESTROY, WM_NCDESTROY}))
      << "the message stayed for the loop";
}

TEST(WaitWithMessageLoop, TimesOutOnTheClockAfterTheTimeoutHasBeenExceeded) {
  struct Case {
    // At rate 50 the 20000 ms case takes about 400 ms of real time.
    double rate;
    DWORD timeoutMs;
  };
  // A 20-second wait on a fast clock ends the same way a real one would.
  for (Case c : {Case{1.0, 0}, Case{1.0, 30}, Case{50.0, 20000}}) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << " timeout " << c.timeoutMs);
    ScopedClockRate rate(c.rate);
    FrameThread frame;
    UniqueHandle never = Event();
    int result = -1;
    ULONGLONG elapsed = 0;
    frame.Run([&] {
      ULONGLONG start = GetTickCount64();
      result = DtmLib::WaitWithMessageLoop(never.get(), c.timeoutMs);
      elapsed = GetTickCount64() - start;
    });
    EXPECT_EQ(result, 0);
    // Strictly greater, so even a time-out of 0 must see the tick count move on before it ends.
    EXPECT_GT(elapsed, c.timeoutMs);
    EXPECT_LT(elapsed, c.timeoutMs + 10000) << "the wait overran its time-out by far";
  }
}

TEST(WaitWithMessageLoop, AQuitDuringTheWaitIsKeptForTheThreadsLoop) {
  FrameThread frame;
  UniqueHandle never = Event(), started = Event();
  HANDLE n = never.get(), s = started.get();
  DWORD id = frame.Id();
  UniqueHandle quitter(StartThread([id, s] {
    // Holds the quit back until the callback is running on the frame's thread.
    WaitForSingleObject(s, INFINITE);
    PostThreadMessageW(id, WM_QUIT, 23, 0);
    return 0u;
  }));
  std::atomic<int> result{-1};
  // The wait runs inside the frame's loop; the quit arrives while it waits.
  UniqueHandle runner(StartThread([&frame, n, s, &result] {
    frame.Run([n, s, &result] {
      SetEvent(s);
      result = DtmLib::WaitWithMessageLoop(n, INFINITE);
    });
    return 0u;
  }));
  EXPECT_EQ(frame.Join(), 23u) << "the frame's loop saw the quit with its exit code";
  EXPECT_EQ(result.load(), 0);
  // Both helpers use this test's locals or handles, so they must end before it returns.
  WaitForSingleObject(runner.get(), INFINITE);
  WaitForSingleObject(quitter.get(), INFINITE);
}

TEST(WaitWithMessageLoop, InvalidHandleEndsTheWaitInsteadOfHanging) {
  FrameThread frame;
  int result = -1;
  // With INFINITE no time-out can produce the 0; only the failing wait can.
  frame.Run([&] { result = DtmLib::WaitWithMessageLoop(reinterpret_cast<HANDLE>(std::uintptr_t{0x4}), INFINITE); });
  EXPECT_EQ(result, 0);
}

TEST(UiThread, RecordedOnceAndReplacedOnlyExplicitly) {
  DtmLib::SetUiThread(0);
  EXPECT_FALSE(DtmLib::IsUiThread());
  DtmLib::RecordUiThread();
  EXPECT_EQ(DtmLib::GetUiThread(), GetCurrentThreadId());
  EXPECT_TRUE(DtmLib::IsUiThread());
  DWORD other = 0;
  // Starts as true so that the false expected below must come from the thread.
  bool otherIsUi = true;
  UniqueHandle t(StartThread([&] {
    DtmLib::RecordUiThread();  // too late: the first thread keeps it
    other = GetCurrentThreadId();
    otherIsUi = DtmLib::IsUiThread();
    return 0u;
  }));
  WaitForSingleObject(t.get(), INFINITE);
  EXPECT_FALSE(otherIsUi);
  EXPECT_EQ(DtmLib::GetUiThread(), GetCurrentThreadId());
  DtmLib::SetUiThread(other);
  EXPECT_FALSE(DtmLib::IsUiThread());
  DtmLib::SetUiThread(0);
}

}  // namespace
