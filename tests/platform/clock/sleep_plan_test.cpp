// One clock, one plan for every sleep: the clock never runs backwards while
// its pace changes or it stops; a wait sleeps once, until its plan comes (its
// time-out, or on a stopped clock the end of its patience), whatever the
// clock does meanwhile; and a thread waiting for its messages wakes for a
// timer that another thread sets on its window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "platform/win/quiet.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"
#include "tests/support/SanitizerBuild.h"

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

// The descriptor of the process's one system timer (the clock's alarm), or -1.
int AlarmTimer() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error).string() == "anon_inode:[timerfd]")
      return std::stoi(entry.path().filename().string());
  }
  return -1;
}

// The thread of the process asleep reading `fd` (the alarm's thread), or 0.
long ThreadReading(int fd) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream syscall(entry.path() / "syscall");
    long number = -1;
    std::string first;
    if (syscall >> number >> first && number == SYS_read && std::stol(first, nullptr, 16) == fd)
      return std::stol(entry.path().filename().string());
  }
  return 0;
}

// The clock's alarm stops when its thread meets an error reading its timer
// (here: its descriptor made to name a file it cannot read, and given back to
// the timer once the thread has stopped). The waits then no longer count on
// it: a wait whose time-out a step brings near is woken at once to plan its
// sleep again, and ends at its time-out rather than at the real time of its
// old plan. In a process of its own: the alarm is lost for good.
TEST(SleepPlan, AWaitStillEndsAtItsTimeOutOnceTheClocksAlarmHasStopped) {
  // The fault is made by swapping the alarm's descriptor from this thread
  // while the alarm's thread reads it: ThreadSanitizer, which orders threads
  // by their descriptors too, reports the swap itself as a race.
  if (dtm_test::kThreadSanitizerBuild) GTEST_SKIP() << "the fault injection races the alarm's descriptor by design";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        UniqueHandle never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        HANDLE h = never.get();
        // A first step makes the alarm (its thread and its timer).
        std::atomic<DWORD> result{0};
        const Clock::Duration first = Clock::Now() + 1h;
        UniqueHandle firstWaiter(StartThread([&] {
          result = platform::win::WaitForObjectsUntil(1, &h, FALSE, first);
          return 0u;
        }));
        UntilTheWorkersRest();
        Clock::Advance(first - Clock::Now() - 10ms);
        if (WaitForSingleObject(firstWaiter.get(), 30000) != WAIT_OBJECT_0 || result != WAIT_TIMEOUT) std::_Exit(1);
        const int alarm = AlarmTimer();
        if (alarm < 0) std::_Exit(2);
        const auto limit = Steady::now() + 30s;
        long reader = 0;
        while ((reader = ThreadReading(alarm)) == 0) {
          if (Steady::now() > limit) std::_Exit(2);
          std::this_thread::sleep_for(1ms);
        }
        // The timer goes off at once, and the alarm's next read meets the error.
        const int timer = ::dup(alarm);
        const int unreadable = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (timer < 0 || unreadable < 0 || ::dup2(unreadable, alarm) != alarm) std::_Exit(2);
        itimerspec now{};
        now.it_value.tv_nsec = 1;
        if (::timerfd_settime(timer, 0, &now, nullptr) != 0) std::_Exit(2);
        // Until the alarm's thread has stopped.
        const std::filesystem::path task = "/proc/self/task/" + std::to_string(reader);
        while (std::filesystem::exists(task)) {
          if (Steady::now() > limit) std::_Exit(3);
          std::this_thread::sleep_for(1ms);
        }
        if (::dup2(timer, alarm) != alarm) std::_Exit(2);
        const Clock::Duration deadline = Clock::Now() + 1h;
        std::promise<DWORD> done;
        std::future<DWORD> outcome = done.get_future();
        UniqueHandle second(StartThread([&] {
          done.set_value(platform::win::WaitForObjectsUntil(1, &h, FALSE, deadline));
          return 0u;
        }));
        UntilTheWorkersRest();
        Clock::Advance(deadline - Clock::Now() - 10ms);
        if (outcome.wait_for(30s) != std::future_status::ready) std::_Exit(4);
        if (outcome.get() != WAIT_TIMEOUT || Clock::Now() < deadline) std::_Exit(5);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "")
      << "exit 1: the alarm did not end the first wait; 2: the alarm's timer could not be found or used; 3: its "
         "thread did not stop; 4: the wait went on past its time-out; 5: it did not end by its time-out";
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
