// Message queues, windows, timers, registered messages, SendMessage across
// threads and the pumping wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/FrameThread.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "platform/win/quiet.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"

using platform::Clock;
using platform::win::StartThread;
using platform::win::UniqueHandle;
using test_support::FrameThread;
using test_support::RecordingHandler;

namespace {

// Takes every message that PeekMessage hands out, in order, dispatching each.
std::vector<MSG> Drain(HWND filter = nullptr, UINT min = 0, UINT max = 0) {
  std::vector<MSG> out;
  MSG msg;
  while (PeekMessageW(&msg, filter, min, max, PM_REMOVE)) {
    out.push_back(msg);
    if (msg.message != WM_QUIT) DispatchMessageW(&msg);
  }
  return out;
}

std::vector<UINT> Numbers(const std::vector<MSG>& msgs) {
  std::vector<UINT> out;
  for (auto& m : msgs) out.push_back(m.message);
  return out;
}

// Each test runs on a fresh thread, so that it starts with an empty queue.
void OnFreshThread(std::function<void()> body) {
  UniqueHandle t(StartThread([&] {
    body();
    return 0u;
  }));
  ASSERT_EQ(WaitForSingleObject(t.get(), INFINITE), WAIT_OBJECT_0);
}

TEST(Queue, PriorityPostedThenQuitThenPaintThenTimer) {
  OnFreshThread([] {
    RecordingHandler handler;
    HWND hwnd = platform::win::CreateWindowWithHandler(&handler);
    ASSERT_TRUE(IsWindow(hwnd));
    ASSERT_NE(SetTimer(hwnd, 5, 100, nullptr), 0u);
    platform::win::InvalidateWindow(hwnd);
    PostQuitMessage(3);
    PostMessageW(hwnd, WM_APP + 1, 1, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_APP + 2, 2, 0);
    Clock::Advance(std::chrono::milliseconds(150));  // the timer is due
    auto msgs = Drain();
    EXPECT_EQ(Numbers(msgs), (std::vector<UINT>{WM_APP + 1, WM_APP + 2, WM_QUIT, WM_PAINT, WM_TIMER}));
    ASSERT_EQ(msgs.size(), 5u);
    EXPECT_EQ(msgs[0].hwnd, hwnd);
    EXPECT_EQ(msgs[1].hwnd, nullptr);
    EXPECT_EQ(msgs[2].wParam, 3u);
    EXPECT_EQ(msgs[4].wParam, 5u);
    EXPECT_EQ(handler.Messages(), (std::vector<UINT>{WM_APP + 1, WM_PAINT, WM_TIMER}));
    // Taken once: the paint mark is cleared, the timer waits for its next period.
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(hwnd);
  });
}

TEST(Queue, TimerComesOnlyWhenNothingElseIsQueued) {
  OnFreshThread([] {
    RecordingHandler handler;
    HWND hwnd = platform::win::CreateWindowWithHandler(&handler);
    SetTimer(hwnd, 1, 10, nullptr);
    Clock::Advance(std::chrono::milliseconds(50));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    // A message posted now goes before the due timer.
    PostMessageW(hwnd, WM_USER, 0, 0);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(KillTimer(hwnd, 1));
    EXPECT_FALSE(KillTimer(hwnd, 1));
    Clock::Advance(std::chrono::milliseconds(50));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(hwnd);
  });
}

std::atomic<int> g_timerCalls{0};
UINT_PTR g_timerId = 0;
void CountingTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD) {
  if (hwnd == nullptr && message == WM_TIMER && id == g_timerId) ++g_timerCalls;
}

TEST(Queue, ThreadTimerCallsItsProcedureWhenDispatched) {
  OnFreshThread([] {
    g_timerCalls = 0;
    g_timerId = SetTimer(nullptr, 0, 20, CountingTimerProc);
    ASSERT_NE(g_timerId, 0u);
    Clock::Advance(std::chrono::milliseconds(25));
    auto msgs = Drain();
    ASSERT_EQ(Numbers(msgs), (std::vector<UINT>{WM_TIMER}));
    EXPECT_EQ(msgs[0].lParam, reinterpret_cast<LPARAM>(&CountingTimerProc));
    EXPECT_EQ(g_timerCalls.load(), 1);
    // GetMessage blocks until the next period has passed on the clock.
    MSG msg;
    ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_TIMER);
    DispatchMessageW(&msg);
    EXPECT_EQ(g_timerCalls.load(), 2);
    EXPECT_TRUE(KillTimer(nullptr, g_timerId));
  });
}

TEST(Queue, FiltersByWindowAndRange) {
  OnFreshThread([] {
    RecordingHandler h1, h2;
    HWND a = platform::win::CreateWindowWithHandler(&h1);
    HWND b = platform::win::CreateWindowWithHandler(&h2);
    PostMessageW(a, WM_USER + 1, 0, 0);
    PostMessageW(b, WM_USER + 2, 0, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
    PostMessageW(a, WM_APP + 5, 0, 0);
    HWND threadOnly = reinterpret_cast<HWND>(std::intptr_t{-1});
    EXPECT_EQ(Numbers(Drain(b)), (std::vector<UINT>{WM_USER + 2}));
    EXPECT_EQ(Numbers(Drain(threadOnly)), (std::vector<UINT>{WM_APP}));
    EXPECT_EQ(Numbers(Drain(nullptr, WM_APP, 0xBFFF)), (std::vector<UINT>{WM_APP + 5}));
    EXPECT_EQ(Numbers(Drain()), (std::vector<UINT>{WM_USER + 1}));
    MSG msg;
    HWND gone = reinterpret_cast<HWND>(std::uintptr_t{0x2});
    EXPECT_EQ(GetMessageW(&msg, gone, 0, 0), -1);
    EXPECT_FALSE(PostMessageW(gone, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    DestroyWindow(a);
    DestroyWindow(b);
  });
}

// A due timer that the filter leaves out must not end GetMessage's wait: it
// would wake at once, find nothing and wait again for the same timer,
// holding the queues' lock so that nobody could post what it waits for.
TEST(Queue, FilteredGetMessageWaitsPastADueTimerItLeavesOut) {
  OnFreshThread([] {
    RecordingHandler timedHandler, targetHandler;
    HWND timed = platform::win::CreateWindowWithHandler(&timedHandler);
    HWND target = platform::win::CreateWindowWithHandler(&targetHandler);
    const HWND threadOnly = reinterpret_cast<HWND>(std::intptr_t{-1});
    struct Case {
      const char* label;
      HWND filter;
      UINT min, max;
      HWND postTo;  // null: a thread message
      UINT message;
    } cases[] = {
        {"another window", target, 0, 0, target, WM_APP},
        {"a range without WM_TIMER", nullptr, WM_APP + 1, WM_APP + 1, target, WM_APP + 1},
        {"thread messages only", threadOnly, 0, 0, nullptr, WM_APP + 2},
    };
    const DWORD self = GetCurrentThreadId();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.label);
      ASSERT_NE(SetTimer(timed, 1, 10, nullptr), 0u);
      UniqueHandle poster(StartThread([&c, self] {
        Sleep(40);  // the timer is due by now
        BOOL posted = c.postTo ? PostMessageW(c.postTo, c.message, 0, 0) : PostThreadMessageW(self, c.message, 0, 0);
        return posted ? 1u : 0u;
      }));
      MSG msg{};
      ASSERT_GT(GetMessageW(&msg, c.filter, c.min, c.max), 0);
      EXPECT_EQ(msg.message, c.message);
      EXPECT_EQ(msg.hwnd, c.postTo);
      ASSERT_EQ(WaitForSingleObject(poster.get(), INFINITE), WAIT_OBJECT_0);
      // The timer left out is still there for a loop that takes it.
      ASSERT_TRUE(PeekMessageW(&msg, timed, 0, 0, PM_REMOVE));
      EXPECT_EQ(msg.message, WM_TIMER);
      EXPECT_TRUE(KillTimer(timed, 1));
    }
    DestroyWindow(timed);
    DestroyWindow(target);
  });
}

// A worker that posts its completion and then calls in reaches the owner in
// that order: the call waits in line behind the posted message. Messages
// sent from another thread still go ahead of everything posted.
TEST(Queue, CallsTravelInLineWithPostedMessagesAndSentMessagesGoFirst) {
  OnFreshThread([] {
    std::vector<std::string> order;  // touched on this thread only
    RecordingHandler handler([&order](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
      if (m == WM_APP || m == WM_APP + 1) order.push_back(m == WM_APP ? "completion" : "sent");
      return 0;
    });
    HWND hwnd = platform::win::CreateWindowWithHandler(&handler);
    const DWORD self = GetCurrentThreadId();
    UniqueHandle worker(StartThread([&order, hwnd, self] {
      PostMessageW(hwnd, WM_APP, 0, 0);
      return platform::win::RunOnThread(self, [&order] { order.push_back("call"); }) ? 1u : 0u;
    }));
    // The worker's call waits until this thread pumps.
    EXPECT_EQ(WaitForSingleObject(worker.get(), 50), WAIT_TIMEOUT);
    // Waits that serve only what is at the front leave it behind the post.
    platform::win::ServeSentMessages();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_TRUE(order.empty());
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(order, (std::vector<std::string>{"completion", "call"}));
    ASSERT_EQ(WaitForSingleObject(worker.get(), INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(worker.get(), &code);
    EXPECT_EQ(code, 1u);

    order.clear();
    UniqueHandle sender(StartThread([hwnd] {
      PostMessageW(hwnd, WM_APP, 0, 0);
      SendMessageW(hwnd, WM_APP + 1, 0, 0);
      return 0u;
    }));
    EXPECT_EQ(WaitForSingleObject(sender.get(), 50), WAIT_TIMEOUT);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(order, (std::vector<std::string>{"sent", "completion"}));
    ASSERT_EQ(WaitForSingleObject(sender.get(), INFINITE), WAIT_OBJECT_0);
    DestroyWindow(hwnd);
  });
}

TEST(Queue, GetMessageReturnsZeroOnQuitWithTheExitCode) {
  FrameThread frame;
  PostMessageW(frame.Window(), WM_APP + 7, 0, 0);
  EXPECT_EQ(frame.Stop(17), 17u);
  EXPECT_EQ(frame.Handler().Messages(), (std::vector<UINT>{WM_APP + 7, WM_DESTROY, WM_NCDESTROY}));
}

TEST(Queue, PostingToAThreadWithoutQueueGivesItOneAndToAnEndedThreadFails) {
  UniqueHandle posted(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  UniqueHandle checked(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE p = posted.get(), c = checked.get();
  DWORD id = 0;
  UniqueHandle t(StartThread(
      [p, c] {
        EXPECT_FALSE(platform::win::HasMessageQueue(GetCurrentThreadId()));
        SetEvent(c);
        WaitForSingleObject(p, INFINITE);
        MSG msg{};
        BOOL got = PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
        return got ? static_cast<DWORD>(msg.message) : 0u;
      },
      &id));
  WaitForSingleObject(c, INFINITE);
  EXPECT_TRUE(PostThreadMessageW(id, WM_APP + 3, 0, 0));
  EXPECT_TRUE(platform::win::HasMessageQueue(id));
  SetEvent(p);
  WaitForSingleObject(t.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeThread(t.get(), &code);
  EXPECT_EQ(code, WM_APP + 3);
  EXPECT_FALSE(PostThreadMessageW(id, WM_APP, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  EXPECT_FALSE(PostThreadMessageW(0x7FFFFFFF, WM_APP, 0, 0));
}

TEST(RegisteredMessages, SameIdForSameTextIgnoringCaseFrom0xC000) {
  UINT a = RegisterWindowMessageW(L"h5-registered-{5F2A}");
  UINT b = RegisterWindowMessageW(L"H5-REGISTERED-{5f2a}");
  UINT c = RegisterWindowMessageW(L"h5-registered-other");
  UINT d = RegisterWindowMessageA("h5-registered-{5f2a}");
  EXPECT_GE(a, kFirstRegisteredMessage);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, d);
  EXPECT_NE(a, c);
  EXPECT_GE(c, kFirstRegisteredMessage);
  EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
  EXPECT_EQ(RegisterWindowMessageW(nullptr), 0u);
  // The same from another thread.
  UINT fromThread = 0;
  UniqueHandle t(StartThread([&] {
    fromThread = RegisterWindowMessageW(L"h5-registered-{5f2a}");
    return 0u;
  }));
  WaitForSingleObject(t.get(), INFINITE);
  EXPECT_EQ(fromThread, a);
}

TEST(SendMessage, SameThreadCallsTheHandlerDirectly) {
  OnFreshThread([] {
    RecordingHandler handler([](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT { return m == WM_APP ? w + 1 : 0; });
    HWND hwnd = platform::win::CreateWindowWithHandler(&handler);
    EXPECT_EQ(SendMessageW(hwnd, WM_APP, 41, 0), 42);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "nothing was queued";
    DestroyWindow(hwnd);
    EXPECT_EQ(SendMessageW(hwnd, WM_APP, 1, 0), 0);
  });
}

TEST(SendMessage, CrossThreadIsDeliveredWhileTheTargetPumpsAndTheSenderServesCallsToItself) {
  // The test thread's own window; the frame calls back into it while the
  // test thread is blocked in SendMessage.
  RecordingHandler mine([](HWND, UINT, WPARAM w, LPARAM) -> LRESULT { return static_cast<LRESULT>(w) * 10; });
  HWND myWindow = platform::win::CreateWindowWithHandler(&mine);
  std::atomic<DWORD> handledOn{0};
  FrameThread frame([&](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_APP) return 0;
    handledOn = GetCurrentThreadId();
    LRESULT back = SendMessageW(reinterpret_cast<HWND>(l), WM_APP, w, 0);
    return back + 1;
  });
  EXPECT_EQ(SendMessageW(frame.Window(), WM_APP, 4, reinterpret_cast<LPARAM>(myWindow)), 41);
  EXPECT_EQ(handledOn.load(), frame.Id());
  EXPECT_EQ(mine.Messages(), (std::vector<UINT>{WM_APP}));
  frame.Stop();
  // The window's thread has ended: the window went with it.
  EXPECT_FALSE(IsWindow(frame.Window()));
  EXPECT_EQ(SendMessageW(frame.Window(), WM_APP, 4, 0), 0);
  DestroyWindow(myWindow);
}

TEST(SendMessage, WaitsUntilTheTargetPumpsAgain) {
  FrameThread frame([](HWND, UINT m, WPARAM, LPARAM) -> LRESULT { return m == WM_APP ? 7 : 0; });
  UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  UniqueHandle busy(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE r = release.get(), b = busy.get();
  // The frame is held in a wait that does not pump.
  UniqueHandle holder(StartThread([&frame, r, b] {
    frame.Run([r, b] {
      SetEvent(b);
      WaitForSingleObject(r, INFINITE);
    });
    return 0u;
  }));
  WaitForSingleObject(b, INFINITE);
  std::atomic<LRESULT> result{-1};
  HWND target = frame.Window();
  UniqueHandle sender(StartThread([&result, target] {
    result = SendMessageW(target, WM_APP, 0, 0);
    return 0u;
  }));
  EXPECT_EQ(WaitForSingleObject(sender.get(), 100), WAIT_TIMEOUT) << "served although the frame does not pump";
  EXPECT_EQ(result.load(), -1);
  SetEvent(r);
  EXPECT_EQ(WaitForSingleObject(sender.get(), INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(result.load(), 7);
  WaitForSingleObject(holder.get(), INFINITE);
}

// A caller that holds its call's return: the frame thread runs the call,
// which posts the "answer" to the frame's own queue; the answer sets the event
// when the frame pumps it. The caller returns only with the event (or its
// time), unless the hold does not apply.
TEST(CallReturnHold, HeldReturnsEndWithTheHandleTheTimeOrAtOnce) {
  struct Case {
    const char* name;
    bool accept;          // what the call "returns" (the hold applies when true)
    bool answerInCall;    // the event is set by the call itself
    bool throws;          // the call throws
    DWORD holdMs;         // the hold's time
    bool answerLater;     // the frame sets the event when it pumps the posted answer
    bool expectHeld;      // the caller is still waiting after the call ran
  };
  const Case cases[] = {
      {"accepted: held until the answer", true, false, false, INFINITE, true, true},
      {"refused: returns at once", false, false, false, INFINITE, true, false},
      {"answer already there: returns at once", true, true, false, INFINITE, false, false},
      {"the call throws: returns at once", true, false, true, INFINITE, true, false},
      {"no answer: held until its time is up", true, false, false, 300, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UniqueHandle answer(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle ran(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const HANDLE a = answer.get(), r = ran.get(), go = release.get();
    FrameThread frame([a, go](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
      if (m == WM_APP) {
        WaitForSingleObject(go, INFINITE);  // the test looks at the caller first
        SetEvent(a);
      }
      return 0;
    });
    const DWORD frameId = frame.Id();
    const HWND frameWindow = frame.Window();
    std::atomic<bool> threw{false};
    std::atomic<bool> returnedAfterAnswer{false};
    UniqueHandle caller(StartThread([&, a, r] {
      bool accepted = false;
      const platform::win::CallReturnHold hold(&a, 1, c.holdMs, [&accepted] { return accepted; });
      try {
        platform::win::RunOnThread(frameId, [&] {
          accepted = c.accept;
          if (c.answerInCall) SetEvent(a);
          if (c.answerLater) PostMessageW(frameWindow, WM_APP, 0, 0);
          SetEvent(r);
          if (c.throws) throw std::runtime_error("call failed");
        });
      } catch (const std::runtime_error&) {
        threw = true;
      }
      returnedAfterAnswer = WaitForSingleObject(a, 0) == WAIT_OBJECT_0;
      return 0u;
    }));
    ASSERT_EQ(WaitForSingleObject(r, INFINITE), WAIT_OBJECT_0);
    if (c.expectHeld) {
      EXPECT_EQ(WaitForSingleObject(caller.get(), 100), WAIT_TIMEOUT) << "returned before the answer";
    } else {
      EXPECT_EQ(WaitForSingleObject(caller.get(), 5000), WAIT_OBJECT_0) << "held although the hold does not apply";
    }
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(caller.get(), 5000), WAIT_OBJECT_0);
    EXPECT_EQ(threw.load(), c.throws);
    // A held return that ends with the answer leaves the event set for the
    // caller's own wait; one that ends by time has no answer.
    if (c.expectHeld) {
      EXPECT_EQ(returnedAfterAnswer.load(), c.holdMs == INFINITE);
    }
    frame.Stop();
  }
}

// The hold covers the next call only: once the first call's return has been
// held until its answer, a second call under the same object returns as soon
// as it has run, although its answer never comes and the hold's time is long.
TEST(CallReturnHold, CoversOneCall) {
  UniqueHandle answer(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const HANDLE a = answer.get();
  FrameThread frame([a](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_APP) {
      Sleep(50);  // an answer that comes well after the return
      SetEvent(a);
    }
    return 0;
  });
  const DWORD frameId = frame.Id();
  const HWND frameWindow = frame.Window();
  std::atomic<bool> firstAnswered{false};
  std::atomic<bool> secondRan{false};
  UniqueHandle caller(StartThread([&, a] {
    const platform::win::CallReturnHold hold(&a, 1, 20000, [] { return true; });
    platform::win::RunOnThread(frameId, [frameWindow] { PostMessageW(frameWindow, WM_APP, 0, 0); });
    firstAnswered = WaitForSingleObject(a, 0) == WAIT_OBJECT_0;
    ResetEvent(a);
    platform::win::RunOnThread(frameId, [&secondRan] { secondRan = true; });
    return 0u;
  }));
  const DWORD waited = WaitForSingleObject(caller.get(), 10000);
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "the second call was held";
  if (waited != WAIT_OBJECT_0) WaitForSingleObject(caller.get(), INFINITE);  // it uses this frame
  EXPECT_TRUE(firstAnswered.load()) << "the first call returned before its answer";
  EXPECT_TRUE(secondRan.load());
  frame.Stop();
}

TEST(MsgWait, EndsForHandlesForInputAndOnTimeout) {
  OnFreshThread([] {
    UniqueHandle e(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    HANDLE h = e.get();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &h, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
    SetEvent(h);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &h, FALSE, 20, QS_ALLINPUT), WAIT_OBJECT_0);
    PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &h, FALSE, 20, QS_TIMER), WAIT_TIMEOUT) << "posted input not asked for";
    EXPECT_EQ(Numbers(Drain()), (std::vector<UINT>{WM_APP}));
    // A message posted from another thread wakes the wait.
    DWORD self = GetCurrentThreadId();
    UniqueHandle poster(StartThread([self] {
      Sleep(20);
      PostThreadMessageW(self, WM_APP + 1, 0, 0);
      return 0u;
    }));
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_EQ(Numbers(Drain()), (std::vector<UINT>{WM_APP + 1}));
    WaitForSingleObject(poster.get(), INFINITE);
  });
}

// A thread that waits for the workers (a frame settling) is woken by what
// ends its wait: a worker that goes to rest, ends, or hands it a message.
// Each worker first works a moment outside any wait of the platform; the
// waiting thread sleeps with a limit far beyond that, so that only a
// wake-up (not the limit) ends its wait in time.
TEST(AwaitRestOrInput, WakesWhenAWorkerRestsEndsOrPostsToIt) {
  enum class Then { Rest, End, Post };
  for (Then then : {Then::Rest, Then::End, Then::Post}) {
    SCOPED_TRACE(static_cast<int>(then));
    OnFreshThread([then] {
      constexpr auto kLimit = std::chrono::seconds(60);
      const DWORD self = GetCurrentThreadId();
      UniqueHandle never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
      std::atomic<bool> worked{false};
      HANDLE neverHandle = never.get();
      UniqueHandle worker(StartThread([&worked, then, self, neverHandle] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // busy: in no wait of the platform
        worked = true;
        if (then == Then::End) return 0u;
        if (then == Then::Post) PostThreadMessageW(self, WM_APP, 0, 0);
        WaitForSingleObject(neverHandle, INFINITE);
        return 0u;
      }));
      const auto start = std::chrono::steady_clock::now();
      MSG msg;
      for (;;) {
        const bool input = PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
        if (input || (worked && platform::win::ThreadsAtRest())) break;
        if (std::chrono::steady_clock::now() - start > kLimit) break;
        platform::win::AwaitRestOrInput(kLimit);
      }
      EXPECT_LT(std::chrono::steady_clock::now() - start, kLimit / 2) << "woken only by the limit";
      EXPECT_TRUE(worked.load());
      if (then == Then::Post) {
        EXPECT_EQ(Numbers(Drain()), (std::vector<UINT>{WM_APP}));
      }
      // A thread with input, or with every worker at rest, does not wait at all.
      if (then == Then::Rest) {
        PostThreadMessageW(self, WM_APP + 1, 0, 0);
        platform::win::AwaitRestOrInput(kLimit);
        EXPECT_EQ(Numbers(Drain()), (std::vector<UINT>{WM_APP + 1}));
      }
      platform::win::AwaitRestOrInput(kLimit);
      EXPECT_LT(std::chrono::steady_clock::now() - start, kLimit / 2) << "waited with every worker at rest";
      SetEvent(never.get());
      WaitForSingleObject(worker.get(), INFINITE);
    });
  }
}

TEST(Windows, DestroyWindowSendsDestroyMessagesTakesChildrenAndOnlyOnItsThread) {
  FrameThread frame;
  EXPECT_FALSE(DestroyWindow(frame.Window())) << "another thread's window";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(frame.Window(), &pid), frame.Id());
  EXPECT_EQ(pid, GetCurrentProcessId());

  OnFreshThread([] {
    RecordingHandler parentHandler, childHandler;
    auto owned = std::make_shared<RecordingHandler>();
    std::weak_ptr<RecordingHandler> watch = owned;
    HWND parent = platform::win::CreateWindowWithHandler(&parentHandler);
    platform::win::WindowCreateInfo info;
    info.parent = parent;
    info.controlId = 1001;
    HWND child = platform::win::CreateWindowWithHandler(&childHandler, info);
    HWND shared = platform::win::CreateWindowWithHandler(std::move(owned), info);
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_ID), 1001);
    EXPECT_EQ(SetWindowLongPtrW(child, GWLP_USERDATA, 77), 0);
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_USERDATA), 77);
    EXPECT_EQ(platform::win::GetWindowHandler(child), &childHandler);
    PostMessageW(parent, WM_APP, 0, 0);
    EXPECT_EQ(DefWindowProcW(parent, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(shared));
    EXPECT_TRUE(watch.expired()) << "a shared handler is let go with its window";
    EXPECT_EQ(parentHandler.Messages(), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(childHandler.Messages(), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "messages of a destroyed window are dropped";
  });
}

}  // namespace
