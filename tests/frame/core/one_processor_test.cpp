// The process's threads on one processor while a wait lets clock time pass:
// every thread there while the hold lasts (those started during it too), and
// each back on its own set of processors afterwards.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "frame/core/OneProcessor.h"

namespace {

cpu_set_t SetOf(pid_t thread) {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(thread, sizeof set, &set), 0);
  return set;
}

bool Same(const cpu_set_t& a, const cpu_set_t& b) { return CPU_EQUAL(&a, &b); }

// A thread that tells its id and waits until told to end.
class ParkedThread {
 public:
  ParkedThread() : thread_([this] { Run(); }) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return id_ != 0; });
  }
  ~ParkedThread() {
    {
      std::lock_guard lock(mutex_);
      end_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  pid_t Id() const { return id_; }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    id_ = gettid();
    changed_.notify_all();
    changed_.wait(lock, [this] { return end_; });
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  pid_t id_ = 0;
  bool end_ = false;
  std::thread thread_;
};

TEST(OneProcessorTest, EveryThreadRunsOnOneProcessorWhileHeldAndGetsItsOwnSetBack) {
  const cpu_set_t processSet = SetOf(0);
  if (CPU_COUNT(&processSet) < 2) GTEST_SKIP() << "the test process may run on one processor only";
  // A thread with a set of its own: the first two processors the process may use.
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    if (CPU_ISSET(cpu, &processSet)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  ParkedThread own;
  ASSERT_EQ(sched_setaffinity(own.Id(), sizeof two, &two), 0);
  ParkedThread plain;

  std::optional<ParkedThread> startedDuring;
  {
    const frame::ScopedOneProcessor hold;
    ASSERT_TRUE(hold.Active());
    const cpu_set_t one = SetOf(0);
    EXPECT_EQ(CPU_COUNT(&one), 1);
    EXPECT_TRUE(Same(SetOf(own.Id()), one));
    EXPECT_TRUE(Same(SetOf(plain.Id()), one));
    startedDuring.emplace();
    EXPECT_TRUE(Same(SetOf(startedDuring->Id()), one));
  }
  EXPECT_TRUE(Same(SetOf(0), processSet));
  EXPECT_TRUE(Same(SetOf(own.Id()), two));
  EXPECT_TRUE(Same(SetOf(plain.Id()), processSet));
  EXPECT_TRUE(Same(SetOf(startedDuring->Id()), processSet));
}

TEST(OneProcessorTest, AThreadOnOneProcessorAlreadyChangesNothing) {
  const cpu_set_t processSet = SetOf(0);
  ParkedThread other;
  std::thread caller([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const frame::ScopedOneProcessor hold;
    EXPECT_FALSE(hold.Active());
    EXPECT_TRUE(Same(SetOf(other.Id()), processSet));
  });
  caller.join();
  EXPECT_TRUE(Same(SetOf(other.Id()), processSet));
}

}  // namespace
