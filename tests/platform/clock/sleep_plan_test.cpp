// One clock, one plan for every sleep: the clock never runs backwards while
// its pace changes or it stops; a wait sleeps once, until its plan comes (its
// time-out, or on a stopped clock the end of its patience), whatever the
// clock does meanwhile; and a thread waiting for its messages wakes for a
// timer that another thread sets on its window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/clock.h"
#include "platform/win/detail/kernel.h"
#include "platform/win/message.h"
#include "platform/win/quiet.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"

using platform::Clock;
using platform::win::StartThread;
using platform::win::UniqueHandle;
using namespace std::chrono_literals;

namespace {

using Steady = std::chrono::steady_clock;

// Until every thread started with StartThread sleeps in a wait.
void UntilTheWorkersRest() {
  while (!platform::win::ThreadsAtRest()) std::this_thread::yield();
}

// Two threads read the clock over and over while a third makes it faster,
// slower, stops it and starts it again, for about a second of real time: no
// reading of a thread is ever smaller than the one before it.
TEST(OneClock, NeverRunsBackwardsWhileItsPaceChangesOrItStops) {
  std::atomic<bool> end{false};
  struct Reader {
    long long reads = 0;
    long long backwards = 0;
    Clock::Duration worst{};
  };
  Reader readers[2];
  std::vector<std::thread> threads;
  for (Reader& reader : readers) {
    threads.emplace_back([&end, &reader] {
      Clock::Duration last = Clock::Now();
      while (!end.load(std::memory_order_relaxed)) {
        const Clock::Duration now = Clock::Now();
        ++reader.reads;
        if (now < last) {
          ++reader.backwards;
          if (last - now > reader.worst) reader.worst = last - now;
        }
        last = now;
      }
    });
  }
  const std::function<void()> changes[] = {
      [] { Clock::SetRate(1000); },   [] { Clock::SetRate(0.001); }, [] { Clock::SetFollowsRealTime(false); },
      [] { Clock::SetRate(50); },     [] { Clock::SetFollowsRealTime(true); },
      [] { Clock::SetRate(0.01); },
  };
  long long made = 0;
  const auto until = Steady::now() + 1s;
  while (Steady::now() < until) changes[made++ % std::size(changes)]();
  end = true;
  for (std::thread& thread : threads) thread.join();
  Clock::SetFollowsRealTime(true);
  Clock::SetRate(1.0);
  EXPECT_GT(made, 0);
  for (const Reader& reader : readers) {
    EXPECT_GT(reader.reads, 0);
    EXPECT_EQ(reader.backwards, 0) << "of " << reader.reads << " readings while the clock changed " << made
                                   << " times; the worst step back " << std::chrono::duration<double>(reader.worst).count()
                                   << " s";
  }
}

// A wait of an hour, and what the clock does while it sleeps. The waiting
// thread sleeps once and is woken when the plan the change makes comes:
// never before (no sleep of it ends by its own time, not even on a stopped
// clock, where a wait looking in slices would end a sleep for each), never
// later (the case would not end in time), and it ends by its time-out.
TEST(SleepPlan, AWaitSleepsOnceUntilItsPlanComesWhateverTheClockDoes) {
  struct Case {
    const char* what;
    bool stoppedBefore;  // the clock is stopped before the wait begins
    // Made while the wait sleeps; `deadline` is the wait's end.
    std::function<void(Clock::Duration deadline)> change;
    // Afterwards this thread waits in a wait of the platform (every thread
    // waits); otherwise it keeps busy outside them, holding a stopped clock.
    bool thenWait = false;
  };
  auto justBefore = [](Clock::Duration deadline) { Clock::Advance(deadline - Clock::Now() - 20ms); };
  auto past = [](Clock::Duration deadline) { Clock::Advance(deadline - Clock::Now() + 1s); };
  const Case cases[] = {
      {"stepped to just before the time-out", false, justBefore},
      {"stepped past the time-out", false, past},
      {"made faster", false, [](Clock::Duration) { Clock::SetRate(100000); }},
      {"made slower, then stepped to just before the time-out", false,
       [&](Clock::Duration deadline) {
         Clock::SetRate(0.5);
         justBefore(deadline);
       }},
      {"stopped mid-way (its patience from the stop)", false, [](Clock::Duration) { Clock::SetFollowsRealTime(false); }},
      {"stopped mid-way, then stepped to just before the time-out (its patience from the step)", false,
       [&](Clock::Duration deadline) {
         Clock::SetFollowsRealTime(false);
         justBefore(deadline);
       }},
      {"stopped before it began, then stepped past the time-out", true, past},
      {"stopped before it began, then started again faster", true,
       [](Clock::Duration) {
         Clock::SetRate(100000);
         Clock::SetFollowsRealTime(true);
       }},
      {"stopped before it began, and every thread waits", true, [](Clock::Duration) {}, true},
  };
  const std::chrono::milliseconds patience = Clock::StoppedClockPatience();
  Clock::SetStoppedClockPatience(1s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stoppedBefore) Clock::SetFollowsRealTime(false);
    UniqueHandle never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE h = never.get();
    const Clock::Duration deadline = Clock::Now() + 1h;
    struct Outcome {
      DWORD result;
      Clock::Duration ended;
      platform::win::SleepCounts sleeps;
    };
    std::promise<Outcome> done;
    std::future<Outcome> outcome = done.get_future();
    UniqueHandle waiter(StartThread([&] {
      const platform::win::SleepCounts before = platform::win::CurrentThreadSleeps();
      const DWORD result = platform::win::WaitForObjectsUntil(1, &h, FALSE, deadline);
      const Clock::Duration ended = Clock::Now();
      const platform::win::SleepCounts after = platform::win::CurrentThreadSleeps();
      done.set_value({result, ended, {after.sleeps - before.sleeps, after.timedOut - before.timedOut}});
      return 0u;
    }));
    UntilTheWorkersRest();
    c.change(deadline);
    bool ended = false;
    if (c.thenWait) {
      ended = WaitForSingleObject(waiter.get(), INFINITE) == WAIT_OBJECT_0;
    } else {
      ended = outcome.wait_for(30s) == std::future_status::ready;
    }
    if (!ended) SetEvent(h);  // the thread is not left waiting an hour
    WaitForSingleObject(waiter.get(), INFINITE);
    Clock::SetFollowsRealTime(true);
    Clock::SetRate(1.0);
    ASSERT_TRUE(ended) << "the wait went on past its plan";
    const Outcome o = outcome.get();
    EXPECT_EQ(o.result, WAIT_TIMEOUT);
    EXPECT_GE(o.ended, deadline);
    EXPECT_EQ(o.sleeps.sleeps, 1u) << "the waiting thread slept more than once";
    EXPECT_EQ(o.sleeps.timedOut, 0u) << "a sleep ended by its own time, not by its plan";
  }
  Clock::SetStoppedClockPatience(patience);
}

// The clock's alarm stops when its thread meets an error reading its timer
// (here the alarm's own fault seam: its next expiry is taken as a timer that
// cannot be read). The waits then no longer count on it: a wait whose
// time-out a step brings near is woken at once to plan its sleep again, and
// ends at its time-out rather than at the real time of its old plan. The
// alarm is made anew for the tests after this one.
TEST(SleepPlan, AWaitStillEndsAtItsTimeOutOnceTheClocksAlarmHasStopped) {
  UniqueHandle never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE h = never.get();
  // A wait for an hour that a step brings near: with the alarm running, and
  // with the alarm stopped.
  auto waitThroughAStep = [&]() -> std::optional<DWORD> {
    const Clock::Duration deadline = Clock::Now() + 1h;
    std::promise<DWORD> done;
    std::future<DWORD> outcome = done.get_future();
    UniqueHandle waiter(StartThread([&] {
      done.set_value(platform::win::WaitForObjectsUntil(1, &h, FALSE, deadline));
      return 0u;
    }));
    UntilTheWorkersRest();
    Clock::Advance(deadline - Clock::Now() - 10ms);
    const bool ended = outcome.wait_for(30s) == std::future_status::ready;
    if (!ended) SetEvent(h);  // the thread is not left waiting an hour
    WaitForSingleObject(waiter.get(), INFINITE);
    if (!ended) return std::nullopt;
    EXPECT_GE(Clock::Now(), deadline);
    return outcome.get();
  };
  // The first step makes the alarm (its thread and its timer).
  ASSERT_EQ(waitThroughAStep(), std::optional<DWORD>(WAIT_TIMEOUT)) << "the alarm did not end the wait";
  ASSERT_TRUE(platform::win::detail::FailAlarmForTest()) << "no alarm runs";
  const auto limit = Steady::now() + 30s;
  while (!platform::win::detail::AlarmStoppedForTest() && Steady::now() < limit) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(platform::win::detail::AlarmStoppedForTest()) << "the alarm's thread did not stop";
  EXPECT_EQ(waitThroughAStep(), std::optional<DWORD>(WAIT_TIMEOUT)) << "without the alarm the wait went on";
  platform::win::detail::RenewStoppedAlarmForTest();
  EXPECT_EQ(waitThroughAStep(), std::optional<DWORD>(WAIT_TIMEOUT)) << "the alarm made anew did not end the wait";
  EXPECT_FALSE(platform::win::detail::AlarmStoppedForTest());
}

// The real time a plan ends, however far its time-out and however slow the
// clock: after the reading's real time for a time to come, never further
// out for a nearer time-out, and never past the count of nanoseconds (at a
// low rate a far time-out is cut to a plan that ends first, to be planned
// again).
TEST(SleepPlan, ThePlanOfATimeOutComesAfterNowAndWithinTheCountAtEveryRate) {
  const Clock::Duration far = Clock::kLimit;
  for (const double rate : {1000.0, 1.0, 0.001, 1e-9}) {
    SCOPED_TRACE(rate);
    Clock::Reading reading;
    reading.now = 1h;
    reading.real = Clock::RealClock::now();
    reading.rate = rate;
    Clock::RealClock::time_point previous = reading.real;
    for (const Clock::Duration left : {Clock::Duration(1), Clock::Duration(1ms), Clock::Duration(1h),
                                       Clock::Duration(24h * 365), far - 1h}) {
      const Clock::RealClock::time_point plan = reading.RealAt(reading.now + left);
      EXPECT_GT(plan, reading.real) << left.count();
      EXPECT_GE(plan, previous) << left.count();
      EXPECT_LE(plan - reading.real, Clock::kLimit + 1ns) << left.count();
      previous = plan;
    }
    EXPECT_EQ(reading.RealAt(reading.now - 1ms), reading.real);
  }
}

// A wait with a time-out far off on a slow clock that runs: the plan of its
// sleep is bounded (it is no number past the count), so the wait sleeps until
// what it waits for comes, and the clock goes on at its pace; it does not
// jump to the time-out as a stopped clock that nothing moved would.
TEST(SleepPlan, AFarTimeOutOnASlowRunningClockIsWaitedForNotJumpedTo) {
  const platform::ScopedClockRate slow(0.001);
  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE h = event.get();
  const Clock::Duration start = Clock::Now();
  const Clock::Duration deadline = start + 24h * 365 * 50;
  std::promise<DWORD> done;
  std::future<DWORD> outcome = done.get_future();
  UniqueHandle waiter(StartThread([&] {
    done.set_value(platform::win::WaitForObjectsUntil(1, &h, FALSE, deadline));
    return 0u;
  }));
  UntilTheWorkersRest();
  const bool endedEarly = outcome.wait_for(200ms) == std::future_status::ready;
  EXPECT_FALSE(endedEarly) << "the wait ended before what it waits for came";
  EXPECT_LT(Clock::Now() - start, 1s) << "the clock jumped";
  SetEvent(h);
  ASSERT_EQ(outcome.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(outcome.get(), WAIT_OBJECT_0);
  WaitForSingleObject(waiter.get(), INFINITE);
  EXPECT_LT(Clock::Now() - start, 1s) << "the clock jumped";
}

// A thread waiting for its messages, whose window another thread gives a
// timer while it waits, wakes when the timer falls due: not at the end it
// planned before the timer was there (an hour, or never for GetMessage). On
// a running clock when the clock gets there; on a stopped clock once every
// thread waits, the timer being the first time-out of all.
TEST(MessageWait, WakesForATimerAnotherThreadSetsOnItsWindow) {
  struct Case {
    const char* wait;
    bool stopped;
    bool getMessage;
  };
  const Case cases[] = {{"MsgWaitForMultipleObjects, running clock", false, false},
                        {"GetMessage, running clock", false, true},
                        {"MsgWaitForMultipleObjects, stopped clock", true, false},
                        {"GetMessage, stopped clock", true, true}};
  class Quiet : public WindowHandler {
    LRESULT OnMessage(HWND, UINT, WPARAM, LPARAM) override { return 0; }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    std::optional<platform::ScopedStoppedClock> stopped;
    if (c.stopped) stopped.emplace();
    Quiet handler;
    std::atomic<HWND> window{nullptr};
    DWORD result = 0;
    MSG msg{};
    Clock::Duration woke{};
    UniqueHandle waiter(StartThread([&] {
      const HWND hwnd = platform::win::CreateMessageWindow(&handler);
      window = hwnd;
      if (c.getMessage) {
        result = static_cast<DWORD>(GetMessageW(&msg, nullptr, 0, 0));
      } else {
        result = MsgWaitForMultipleObjects(0, nullptr, FALSE, 3600000, QS_ALLINPUT);
        PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
      }
      woke = Clock::Now();
      DestroyWindow(hwnd);
      return 0u;
    }));
    while (window.load() == nullptr) std::this_thread::yield();
    UntilTheWorkersRest();
    const Clock::Duration setAt = Clock::Now();
    UniqueHandle setter(StartThread([&] { return SetTimer(window.load(), 7, 150, nullptr) == 7 ? 0u : 1u; }));
    // 30 s: of real time on the running clock; on the stopped one the clock
    // moves to the first time-out of all, this one only if the timer is not
    // one.
    const DWORD ended = WaitForSingleObject(waiter.get(), 30000);
    if (ended != WAIT_OBJECT_0) {
      PostMessageW(window.load(), WM_APP, 0, 0);  // the thread is not left waiting
      WaitForSingleObject(waiter.get(), INFINITE);
    }
    WaitForSingleObject(setter.get(), INFINITE);
    DWORD setterCode = 1;
    GetExitCodeThread(setter.get(), &setterCode);
    EXPECT_EQ(setterCode, 0u) << "SetTimer failed";
    ASSERT_EQ(ended, WAIT_OBJECT_0) << "the wait did not wake for the timer";
    EXPECT_EQ(result, c.getMessage ? 1u : WAIT_OBJECT_0);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 7u);
    if (c.stopped) {
      EXPECT_EQ(woke - setAt, 150ms);
    } else {
      EXPECT_GE(woke - setAt, 150ms);
    }
  }
}

}  // namespace
