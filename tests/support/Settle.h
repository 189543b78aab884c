// Lets the work the calling thread started run its course: serves the
// thread's messages (and the timers due at the clock's time) until nothing is
// left to do now and every started thread rests (platform/win/quiet.h). No
// real time is waited once all rests; a bound of real time makes a fault a
// failure of the test's next check rather than a hang.
#pragma once

#include <chrono>

#include "platform/win/message.h"
#include "platform/win/quiet.h"

namespace dtm_test {

inline void Settle(std::chrono::milliseconds bound = std::chrono::seconds(10)) {
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  for (;;) {
    platform::win::PumpPendingMessages();
    if (platform::win::ThreadsAtRest()) return;
    if (std::chrono::steady_clock::now() >= giveUp) return;
    // A worker is busy: sleep until it hands this thread something or goes
    // to rest, for at most a moment of real time.
    platform::win::AwaitRestOrInput(std::chrono::microseconds(250));
  }
}

}  // namespace dtm_test
