// The frame waiting for what a DTM is to bring, on a stopped clock: it waits
// for the thing itself or for the next timed event of the process, in a
// wait of the platform, so that the clock moves from one timed event to the
// next at once; what never comes costs the wait's bound of clock time and no
// more, in a few waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "frame/core/Frame.h"
#include "platform/win/clock.h"
#include "platform/win/sync.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace {

using frame::PersistenceKind;
using frame_test::FrameTest;
using platform::Clock;
using namespace std::chrono_literals;

TEST_F(FrameTest, PumpUntilOnAStoppedClockWaitsForTheNextTimedEventAndNoFurtherThanItsBound) {
  // A DTM whose workers rest, waiting for requests.
  ASSERT_NE(NewInstance(L"TT-601", PersistenceKind::Stream), nullptr);
  struct Case {
    const char* what;
    // A worker that sleeps this long and then brings what is waited for,
    // without a word to the frame; none: nothing ever brings it.
    std::optional<std::chrono::milliseconds> bringsAfter;
    bool done;
    Clock::Duration costs;  // clock time
  };
  const Case cases[] = {
      {"an answer that never comes", std::nullopt, false, 2000ms},
      {"an answer a worker brings after a sleep", 500ms, true, 500ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::ScopedStoppedClock stopped;
    std::atomic<bool> brought{false};
    platform::win::UniqueHandle worker;
    if (c.bringsAfter) {
      const DWORD sleep = static_cast<DWORD>(c.bringsAfter->count());
      worker.Reset(platform::win::StartThread([&brought, sleep] {
        Sleep(sleep);
        brought = true;
        return 0u;
      }));
    }
    const Clock::Duration start = Clock::Now();
    const platform::win::SleepCounts before = platform::win::CurrentThreadSleeps();
    int asked = 0;
    const bool done = frame_->PumpUntil(
        [&] {
          ++asked;
          return brought.load();
        },
        2000ms);
    const platform::win::SleepCounts after = platform::win::CurrentThreadSleeps();
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(Clock::Now() - start, c.costs);
    // One look before each wait and one after it: no turning round.
    EXPECT_LE(asked, 3);
    EXPECT_LE(after.sleeps - before.sleeps, 3u);
    if (worker) WaitForSingleObject(worker.get(), INFINITE);
  }
}

// While a worker is busy (here outside the platform's waits, for a tenth of
// a second of real time), the frame on a stopped clock sleeps until the
// worker rests or ends: woken by that, never by a slice of real time ending,
// whether it settles or pumps until something comes.
TEST_F(FrameTest, OnAStoppedClockTheFrameSleepsUntilABusyWorkerRestsWithoutLookingInSlices) {
  struct Case {
    const char* what;
    bool settle;  // Settle, else PumpUntil
  };
  for (const Case& c : {Case{"Settle", true}, Case{"PumpUntil", false}}) {
    SCOPED_TRACE(c.what);
    const platform::ScopedStoppedClock stopped;
    std::atomic<bool> started{false};
    std::atomic<bool> brought{false};
    platform::win::UniqueHandle worker(platform::win::StartThread([&] {
      started = true;
      std::this_thread::sleep_for(100ms);  // busy, as far as the platform can see
      brought = true;
      return 0u;
    }));
    while (!started) std::this_thread::yield();
    const Clock::Duration start = Clock::Now();
    const platform::win::SleepCounts before = platform::win::CurrentThreadSleeps();
    if (c.settle) {
      frame_->Settle();
    } else {
      EXPECT_TRUE(frame_->PumpUntil([&] { return brought.load(); }, 5000ms));
    }
    const platform::win::SleepCounts after = platform::win::CurrentThreadSleeps();
    EXPECT_TRUE(brought);
    EXPECT_EQ(Clock::Now(), start) << "the clock moved while the frame waited for the worker";
    EXPECT_EQ(after.restAwaitsTimedOut - before.restAwaitsTimedOut, 0u)
        << "a sleep of the frame ended by its own real time";
    EXPECT_GE(after.restAwaits - before.restAwaits, 1u);
    EXPECT_LE(after.restAwaits - before.restAwaits, 3u);
    EXPECT_EQ(after.timedOut - before.timedOut, 0u);
    WaitForSingleObject(worker.get(), INFINITE);
  }
}

}  // namespace
