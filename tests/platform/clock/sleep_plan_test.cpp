// One clock: it never runs backwards while its pace changes or it stops.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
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

using platform::Clock;
using platform::win::StartThread;
using platform::win::UniqueHandle;
using namespace std::chrono_literals;

namespace {

using Steady = std::chrono::steady_clock;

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

}  // namespace
