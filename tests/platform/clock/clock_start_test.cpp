// Where clock time starts, and where the wall time's seconds fall on it: a
// program that stops its clock before anything reads it has its clock at 0
// however long its start takes, and each second of wall time begins at a
// whole second of clock time, so that what counts wall-time seconds decides
// at the same clock times in every run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/win/clock.h"

using platform::Clock;
using namespace std::chrono_literals;

namespace {

std::int64_t RealUnixTimeMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// In a new process (the test program run again for this test alone), in
// which nothing has read the clock yet.
TEST(ClockStart, StoppedBeforeAnythingReadsItTheClockStandsAtZeroWhateverTheStartTakes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::int64_t realBefore = RealUnixTimeMs();
        Clock::SetFollowsRealTime(false);
        // A slow start: real time passes, clock time does not.
        std::this_thread::sleep_for(30ms);
        if (Clock::Now() != Clock::Duration::zero()) std::_Exit(1);
        // Wall time at clock 0: the second the clock started in.
        const std::int64_t wall = Clock::UnixTimeMs();
        if (wall % 1000 != 0 || wall / 1000 < realBefore / 1000 || wall > RealUnixTimeMs()) std::_Exit(2);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "")
      << "exit 1: the clock did not stand at 0; 2: the wall time at 0 is not the second it started in";
}

// The wall second turns exactly when clock time reaches a whole second, and
// only then, whatever the millisecond the clock started in.
TEST(ClockStart, EachSecondOfWallTimeBeginsAtAWholeSecondOfClockTime) {
  const platform::ScopedStoppedClock stopped;
  const Clock::Duration now = Clock::Now();
  const Clock::Duration nextSecond = std::chrono::floor<std::chrono::seconds>(now) + 2s;
  ASSERT_TRUE(Clock::Advance(nextSecond - 1ms - now));
  const std::int64_t second = platform::Time64();
  EXPECT_EQ(Clock::UnixTimeMs() % 1000, 999);
  ASSERT_TRUE(Clock::Advance(1ms));
  EXPECT_EQ(platform::Time64(), second + 1);
  EXPECT_EQ(Clock::UnixTimeMs() % 1000, 0);
  ASSERT_TRUE(Clock::Advance(999ms));
  EXPECT_EQ(platform::Time64(), second + 1);
  ASSERT_TRUE(Clock::Advance(1ms));
  EXPECT_EQ(platform::Time64(), second + 2);
}

}  // namespace
