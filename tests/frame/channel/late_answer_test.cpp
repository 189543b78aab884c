// A late answer on a stopped clock comes at its clock time. The channel's
// thread that posts it when it falls due waits on the platform's clock like
// every other thread, so the clock, which moves only when every thread waits,
// stops at the answer's due time: whatever later time-out the frame's thread
// waits for, none at all, or its next message, and whatever later time-out
// another thread sleeps towards.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/win/clock.h"
#include "platform/win/sync.h"
#include "tests/frame/channel/ChannelFixture.h"

using namespace channel_test;
using namespace std::chrono_literals;

namespace {

using platform::Clock;

// Moves the clock an hour on if `done` has not been called within the real
// time given: a late answer that would never come on a stopped clock then
// comes an hour late, and the test fails on its clock time instead of
// hanging. A thread the platform does not know, so that it holds no clock.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds patience)
      : thread_([this, patience] {
          std::unique_lock lock(mutex_);
          if (!ended_.wait_for(lock, patience, [this] { return done_; })) Clock::Advance(1h);
        }) {}
  ~Watchdog() {
    Done();
    thread_.join();
  }
  void Done() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;
};

TEST_F(ChannelTest, ALateAnswerOnAStoppedClockComesAtItsClockTime) {
  const std::wstring fmsRef = Connect();
  const std::uint32_t manufacturer = Index(L"rb_manufac_id");
  // How the frame's thread waits for its next message (and then serves it).
  const std::function<void()> laterTimeOut = [] {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 600000, QS_ALLINPUT);
    platform::win::PumpPendingMessages();
  };
  const std::function<void()> noTimeOut = [] {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    platform::win::PumpPendingMessages();
  };
  const std::function<void()> nextMessage = [] {
    MSG msg{};
    if (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  };
  struct Row {
    const char* name;
    std::chrono::milliseconds delay;  // the answer's extra delay
    std::function<void()> wait;       // the frame's thread's wait
    DWORD otherSleep;                 // another thread sleeps this long meanwhile (0: none)
  };
  const Row rows[] = {
      {"320 ms late, the frame waits 10 minutes", 320ms, laterTimeOut, 0},
      {"320 ms late, the frame waits without a time-out", 320ms, noTimeOut, 0},
      {"320 ms late, the frame waits without a time-out, another thread sleeps 45 s", 320ms, noTimeOut, 45000},
      {"320 ms late, the frame takes its next message, another thread sleeps 2 s", 320ms, nextMessage, 2000},
      {"7 ms late, the frame waits without a time-out, another thread sleeps 1 s", 7ms, noTimeOut, 1000},
      {"7 ms late, the frame takes its next message", 7ms, nextMessage, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const platform::ScopedStoppedClock stopped;
    std::optional<Clock::Duration> answeredAt;
    events->onCall = [&](const RecordingEvents::Call&) { answeredAt = Clock::Now(); };
    const Clock::Duration sent = Clock::Now();
    // The other thread sleeps until a clock time counted from the request,
    // whenever it gets to run.
    const platform::win::UniqueHandle never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    platform::win::UniqueHandle other;
    if (row.otherSleep > 0) {
      const Clock::Duration until = sent + std::chrono::milliseconds(row.otherSleep);
      other.Reset(platform::win::StartThread([event = never.get(), until] {
        return platform::win::WaitForObjectsUntil(1, &event, FALSE, until);
      }));
      ASSERT_TRUE(other);
    }
    device->Bus().DelayNextAnswers(row.delay);
    const std::size_t before = events->Count();
    ASSERT_TRUE(Send(L"late", Read(fmsRef, manufacturer, 0)));
    {
      const Watchdog watchdog(5s);
      while (events->Count() == before) row.wait();
    }
    events->onCall = nullptr;
    ASSERT_TRUE(answeredAt.has_value());
    // The bus's own 20 ms are moved over at once; the delay is waited for.
    EXPECT_EQ(*answeredAt - sent, 20ms + row.delay);
    EXPECT_EQ(Last().invokeId, L"late");
    if (other) {
      // The other thread's sleep ends at its own time, after the answer.
      ASSERT_EQ(WaitForSingleObject(other.get(), INFINITE), WAIT_OBJECT_0);
      EXPECT_EQ(Clock::Now() - sent, std::chrono::milliseconds(row.otherSleep));
    }
  }
}

}  // namespace
