// The stopped clock: clock time that does not follow real time. It moves when
// told, and when every thread of the process waits, to the first time-out
// among their waits, at once; never while a thread runs. A wait that sees it
// stand still for the patience's real time takes its time-out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "platform/win/quiet.h"
#include "platform/win/sync.h"

using platform::Clock;
using platform::win::StartThread;
using platform::win::UniqueHandle;
using namespace std::chrono_literals;

namespace {

using Steady = std::chrono::steady_clock;

TEST(StoppedClock, StandsStillAsRealTimePassesAndRunsOnFromWhereItStood) {
  Clock::Duration stoppedAt{};
  {
    const platform::ScopedStoppedClock stopped;
    EXPECT_FALSE(Clock::FollowsRealTime());
    stoppedAt = Clock::Now();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(Clock::Now(), stoppedAt);
    ASSERT_TRUE(Clock::Advance(1500ms));
    EXPECT_EQ(Clock::Now(), stoppedAt + 1500ms);
    // A rate set meanwhile is kept for later, and moves nothing now.
    const platform::ScopedClockRate fast(1000);
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(Clock::Now(), stoppedAt + 1500ms);
  }
  EXPECT_TRUE(Clock::FollowsRealTime());
  const Clock::Duration after = Clock::Now();
  EXPECT_GE(after, stoppedAt + 1500ms);
  EXPECT_LT(after, stoppedAt + 1500ms + 10s);
  std::this_thread::sleep_for(5ms);
  EXPECT_GT(Clock::Now(), after);
}

// The waits of the one thread, alone in the process: each moves the clock by
// exactly its time, and takes next to no real time.
TEST(StoppedClock, AWaitOfTheOnlyThreadMovesTheClockByItsTimeOutAtOnce) {
  const platform::ScopedStoppedClock stopped;
  UniqueHandle never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const auto realStart = Steady::now();
  Clock::Duration start = Clock::Now();
  Sleep(2500);
  EXPECT_EQ(Clock::Now() - start, 2500ms);
  start = Clock::Now();
  EXPECT_EQ(WaitForSingleObject(never.get(), 15000), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(Clock::Now() - start, 15000ms);
  start = Clock::Now();
  platform::win::EnsureMessageQueue();
  HANDLE handle = never.get();
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &handle, FALSE, 700, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(Clock::Now() - start, 700ms);
  start = Clock::Now();
  for (int i = 0; i < 100; ++i) Sleep(1);
  EXPECT_EQ(Clock::Now() - start, 100ms);
  EXPECT_LT(Steady::now() - realStart, 2s);  // 18.3 s of clock time
}

// While a thread runs, the clock stands still whatever the others wait for;
// once it waits too, the clock moves to the first time-out of all, and the
// thread whose time-out that is goes on first.
TEST(StoppedClock, TheClockMovesOnlyWhenEveryThreadWaitsAndThenToTheFirstTimeOut) {
  const platform::ScopedStoppedClock stopped;
  UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const Clock::Duration start = Clock::Now();
  std::atomic<bool> stoodStill{false};
  std::vector<Clock::Duration> woke;  // written by the worker before it sets `done`
  HANDLE doneHandle = done.get();
  UniqueHandle worker(StartThread([&, doneHandle] {
    // Busy outside any wait for a while: the main thread's waits (below) do
    // not move the clock meanwhile.
    const Clock::Duration before = Clock::Now();
    std::this_thread::sleep_for(100ms);
    stoodStill = Clock::Now() == before;
    Sleep(300);
    woke.push_back(Clock::Now() - start);
    Sleep(200);
    woke.push_back(Clock::Now() - start);
    SetEvent(doneHandle);
    return 0u;
  }));
  // The main thread's own time-out (1 s) comes after the worker's two sleeps.
  EXPECT_EQ(WaitForSingleObject(done.get(), 1000), WAIT_OBJECT_0);
  EXPECT_EQ(Clock::Now() - start, 500ms);
  EXPECT_TRUE(stoodStill);
  ASSERT_EQ(WaitForSingleObject(worker.get(), INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(woke, (std::vector<Clock::Duration>{300ms, 500ms}));

  // The other way round: the main thread's time-out comes first.
  UniqueHandle never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  UniqueHandle sleeper(StartThread([] {
    Sleep(60000);
    return 0u;
  }));
  const Clock::Duration second = Clock::Now();
  EXPECT_EQ(WaitForSingleObject(never.get(), 250), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(Clock::Now() - second, 250ms);
  ASSERT_EQ(WaitForSingleObject(sleeper.get(), INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(Clock::Now() - second, 60000ms);
}

// What a wait costs does not depend on which thread runs when it begins: a
// short wait costs its time, exactly, whether another thread works at that
// moment (and holds the clock until it rests) or not, and whether that thread
// is still at work when the wait begins or done already, which is the
// machine's pace.
TEST(StoppedClock, AShortWaitCostsItsTimeWhetherAnotherThreadWorksMeanwhileOrNot) {
  const platform::ScopedStoppedClock stopped;
  for (const auto work : {0ms, 30ms, 120ms}) {
    for (const DWORD wait : {1u, 5u}) {
      SCOPED_TRACE(std::to_string(work.count()) + " ms of work, a wait of " + std::to_string(wait) + " ms");
      std::atomic<bool> go{false};
      UniqueHandle idle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
      HANDLE idleHandle = idle.get();
      UniqueHandle worker(StartThread([&, work, idleHandle] {
        // Busy outside any wait: until the waiter is about to wait, then the
        // work; then a long wait, as an idle worker's.
        while (!go) std::this_thread::yield();
        std::this_thread::sleep_for(work);
        WaitForSingleObject(idleHandle, 60000);
        return 0u;
      }));
      const Clock::Duration start = Clock::Now();
      go = true;
      Sleep(wait);
      EXPECT_EQ(Clock::Now() - start, std::chrono::milliseconds(wait));
      SetEvent(idle.get());
      ASSERT_EQ(WaitForSingleObject(worker.get(), INFINITE), WAIT_OBJECT_0);
    }
  }
}

// The next timed event a frame steps the clock to (when it lets time pass) is
// the first time-out of all, however short the wait it ends: a wait of a
// millisecond counts as one of an hour does. Also a wait until a clock time
// that is no whole number of milliseconds away.
TEST(StoppedClock, TheNextTimedEventIsTheFirstTimeOutHoweverShortItsWait) {
  const platform::ScopedStoppedClock stopped;
  UniqueHandle never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  for (const Clock::Duration wait : {Clock::Duration(1ms), Clock::Duration(7ms), Clock::Duration(49ms),
                                     Clock::Duration(2500us)}) {
    SCOPED_TRACE(std::to_string(wait.count()) + " ns");
    const Clock::Duration start = Clock::Now();
    UniqueHandle waiter(StartThread([event = never.get(), until = start + wait] {
      return platform::win::WaitForObjectsUntil(1, &event, FALSE, until);
    }));
    // This thread does not rest meanwhile: the clock stands still.
    const auto giveUp = Steady::now() + 30s;
    while (!platform::win::ThreadsAtRest() && Steady::now() < giveUp) platform::win::AwaitRestOrInput(1ms);
    ASSERT_TRUE(platform::win::ThreadsAtRest());
    EXPECT_EQ(platform::win::NextTimedEvent(start), std::optional<Clock::Duration>(start + wait));
    // The clock stepped there ends the wait there.
    ASSERT_TRUE(Clock::Advance(wait));
    ASSERT_EQ(WaitForSingleObject(waiter.get(), INFINITE), WAIT_OBJECT_0);
    DWORD result = 0;
    ASSERT_TRUE(GetExitCodeThread(waiter.get(), &result));
    EXPECT_EQ(result, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(Clock::Now(), start + wait);
  }
}

// The thread that stops the clock holds it while it runs, even before its
// first wait of the platform: a worker's long wait does not move the clock on
// while that thread is busy.
TEST(StoppedClock, TheThreadThatStopsTheClockHoldsItBeforeItsFirstWait) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::atomic<bool> stopping{false};
    std::atomic<bool> rests{false};
    UniqueHandle idle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE idleHandle = idle.get();
    UniqueHandle stopperDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE stopperDoneHandle = stopperDone.get();
    std::optional<Clock::Duration> start;
    // A thread of its own, which the platform has never met, stops the clock.
    std::thread stopper([&] {
      const platform::ScopedStoppedClock stopped;
      start = Clock::Now();
      stopping = true;
      // The worker goes to its long wait while this thread keeps busy.
      while (!rests) std::this_thread::yield();
      std::this_thread::sleep_for(50ms);
      EXPECT_EQ(Clock::Now() - *start, 0ms);
      SetEvent(idleHandle);
      SetEvent(stopperDoneHandle);
    });
    UniqueHandle worker(StartThread([&, idleHandle] {
      while (!stopping) std::this_thread::yield();
      rests = true;
      WaitForSingleObject(idleHandle, 60000);
      return 0u;
    }));
    // This thread rests in a wait of the platform meanwhile, without an end.
    EXPECT_EQ(WaitForSingleObject(stopperDone.get(), INFINITE), WAIT_OBJECT_0);
    stopper.join();
    ASSERT_EQ(WaitForSingleObject(worker.get(), INFINITE), WAIT_OBJECT_0);
  }
}

// A timer is a time-out of a thread that waits for its messages: it falls due
// when every thread waits, and not before.
TEST(StoppedClock, ATimerFallsDueWhenItsThreadWaitsForMessages) {
  const platform::ScopedStoppedClock stopped;
  platform::win::EnsureMessageQueue();
  const Clock::Duration start = Clock::Now();
  const UINT_PTR timer = SetTimer(nullptr, 0, 400, nullptr);
  ASSERT_NE(timer, 0u);
  std::this_thread::sleep_for(50ms);
  MSG msg{};
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
  EXPECT_EQ(Clock::Now() - start, 400ms);
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, timer);
  // A plain wait does not take messages: the next tick does not end it.
  const Clock::Duration again = Clock::Now();
  Sleep(1000);
  EXPECT_EQ(Clock::Now() - again, 1000ms);
  KillTimer(nullptr, timer);
}

// A wait for a thread's end ends when the thread ends, at that clock time:
// the thread, the last one running, does not move the clock on to the
// waiting thread's time-out as it ends, before its handle is signalled.
TEST(StoppedClock, AWaitForAThreadsEndEndsAtTheClockTimeItEnds) {
  const platform::ScopedStoppedClock stopped;
  const Clock::Duration start = Clock::Now();
  UniqueHandle worker(StartThread([] {
    Sleep(100);
    return 0u;
  }));
  EXPECT_EQ(WaitForSingleObject(worker.get(), 60000), WAIT_OBJECT_0);
  EXPECT_EQ(Clock::Now() - start, 100ms);
}

// A thread that keeps busy outside the platform's waits (here: a real sleep)
// holds a stopped clock still; a wait that sees it stand still for the
// patience's real time takes its time-out rather than waiting for ever.
TEST(StoppedClock, AWaitThatNothingMovesTakesItsTimeOutAfterThePatience) {
  const platform::ScopedStoppedClock stopped;
  const std::chrono::milliseconds patience = Clock::StoppedClockPatience();
  Clock::SetStoppedClockPatience(200ms);
  std::atomic<bool> release{false};
  UniqueHandle busy(StartThread([&] {
    while (!release) std::this_thread::sleep_for(1ms);
    return 0u;
  }));
  UniqueHandle never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const Clock::Duration start = Clock::Now();
  const auto realStart = Steady::now();
  EXPECT_EQ(WaitForSingleObject(never.get(), 30000), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(Clock::Now() - start, 30000ms);
  EXPECT_GE(Steady::now() - realStart, 200ms);
  release = true;
  EXPECT_EQ(WaitForSingleObject(busy.get(), INFINITE), WAIT_OBJECT_0);
  Clock::SetStoppedClockPatience(patience);
}

}  // namespace
