// Where clock time starts, and the wall time it gives: a program that stops
// its clock before anything reads it has its clock at 0 however long its start
// takes, and its wall time is the real wall time the clock started at, to the
// millisecond, moved on by clock time.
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
        // Wall time at clock 0: the real wall time the clock started at.
        const std::int64_t wall = Clock::UnixTimeMs();
        if (wall < realBefore || wall > RealUnixTimeMs() - 30) std::_Exit(2);
        // Moved on by clock time, to the millisecond.
        if (!Clock::Advance(1501ms) || Clock::UnixTimeMs() != wall + 1501) std::_Exit(3);
        if (platform::Time64() != (wall + 1501) / 1000) std::_Exit(4);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "")
      << "exit 1: the clock did not stand at 0; 2: the wall time at 0 is not the real time it started at; "
         "3: the wall time did not move with clock time; 4: the seconds do not follow the wall time";
}

}  // namespace
