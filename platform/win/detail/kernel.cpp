#include "platform/win/detail/kernel.h"

#include <pthread.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/log.h"

namespace platform::win::detail {
namespace {

// The calling thread's record. Its destructor ends the thread's platform
// state for threads that were not started by StartThread.
struct ThreadSlot {
  std::shared_ptr<ThreadRecord> record;
  ~ThreadSlot() {
    if (record) EndThread(record->id, true);
  }
};

thread_local ThreadSlot t_slot;
// The same record, reached without the slot's start-up and clean-up checks
// (every wait and every cross-thread call asks for it).
thread_local ThreadRecord* t_current = nullptr;

}  // namespace

Kernel& K() {
  static Kernel* kernel = new Kernel();  // never destroyed
  return *kernel;
}

std::optional<Clock::Duration> DeadlineAfter(DWORD milliseconds) {
  if (milliseconds == INFINITE) return std::nullopt;
  return Clock::Now() + std::chrono::milliseconds(milliseconds);
}

namespace {

// The clock's alarm: a timer of the system (timerfd, on the real clock the
// waits sleep on) and a thread of its own, outside the platform's threads,
// that sleeps on it. Setting the timer from any thread wakes nobody; only its
// expiry wakes the alarm's thread, which then wakes the waits whose plan
// has come and sets the timer for the next. Started when first set.
struct Alarm {
  int fd = -1;
  // No timer, no thread, or the thread stopped: the waits are woken at once instead.
  bool broken = false;
  // The thread has stopped and let go of its timer.
  bool ended = false;
};

// A test's fault: the alarm's next expiry is taken as a failed read.
std::atomic<bool> g_failAlarmRead{false};

Alarm& TheAlarm() {
  static Alarm* alarm = new Alarm();  // never destroyed: its thread runs until the process ends
  return *alarm;
}

void AlarmLoop(int fd) {
  for (;;) {
    std::uint64_t expirations = 0;
    ssize_t got = ::read(fd, &expirations, sizeof expirations);
    int error = got < 0 ? errno : 0;
    if (g_failAlarmRead.exchange(false)) {
      got = -1;
      error = EIO;
    }
    // A timer that cannot be read stops the alarm: the waits it would wake
    // later are woken at once from then on (see SetAlarmLocked), and those
    // it was to wake are woken now.
    const bool failed = got != static_cast<ssize_t>(sizeof expirations) && error != EINTR;
    {
      DeferredWakes wakes;
      std::lock_guard lock(K().mutex);
      K().alarmAt.reset();
      if (failed) {
        TheAlarm().broken = true;
        TheAlarm().fd = -1;
      }
      WakeSleepersPastTheirTimeLocked(wakes);
    }
    if (failed) {
      ::close(fd);
      PLATFORM_LOG_WARN("the clock's alarm stopped: its timer cannot be read ("
                        << (error != 0 ? std::strerror(error) : "a short read")
                        << "); the waits a change of the clock brings nearer are woken at once from now on");
      std::lock_guard lock(K().mutex);
      TheAlarm().ended = true;
      return;
    }
  }
}

// Lock held: the alarm goes off at real time `at` (or sooner, when it is
// set for sooner already). False when it cannot be set.
bool SetAlarmLocked(Clock::RealClock::time_point at) {
  Kernel& k = K();
  if (k.alarmAt && *k.alarmAt <= at) return true;
  Alarm& alarm = TheAlarm();
  if (alarm.broken) return false;
  if (alarm.fd < 0) {
    alarm.fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (alarm.fd >= 0) {
      try {
        std::thread(AlarmLoop, alarm.fd).detach();
      } catch (const std::system_error&) {
        ::close(alarm.fd);
        alarm.fd = -1;
      }
    }
    if (alarm.fd < 0) {
      alarm.broken = true;
      return false;
    }
    // A child made by fork has neither the thread nor a timer of its own.
    static const int registered = ::pthread_atfork(nullptr, nullptr, [] {
      TheAlarm() = Alarm{};
      K().alarmAt.reset();
    });
    (void)registered;
  }
  // The waits sleep on the steady clock, which is CLOCK_MONOTONIC.
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch());
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(since.count() / 1'000'000'000);
  when.it_value.tv_nsec = static_cast<long>(since.count() % 1'000'000'000);
  if (when.it_value.tv_sec <= 0 && when.it_value.tv_nsec <= 0) when.it_value.tv_nsec = 1;  // zero disarms
  if (::timerfd_settime(alarm.fd, TFD_TIMER_ABSTIME, &when, nullptr) != 0) return false;
  k.alarmAt = at;
  return true;
}

// Lock held: the clock changed other than by running (see Kernel::clockChanged).
void NoteClockChangedLocked() { K().clockChanged = Clock::RealClock::now(); }

}  // namespace

Clock::RealClock::time_point PlanSleepLocked(ThreadRecord& thread, Clock::Duration deadline,
                                             const Clock::Reading& clock) {
  if (clock.now >= deadline) return clock.real;
  if (!clock.stopped) {
    thread.stillAt.reset();
    return clock.RealAt(deadline);
  }
  if (!thread.stillAt) {
    // The first look at the stopped clock: still since now.
    thread.stillAt = clock.now;
    thread.stillSince = clock.real;
  } else if (*thread.stillAt != clock.now) {
    // Moved since the wait last looked: still since the move.
    thread.stillAt = clock.now;
    thread.stillSince = std::clamp(K().clockChanged, thread.stillSince, clock.real);
  }
  return thread.stillSince + Clock::StoppedClockPatience();
}

void WakeSleepersPastTheirTimeLocked(DeferredWakes& wakes) {
  // A thread waiting for the workers to rest looks again: a timer of its own
  // may have fallen due.
  for (const auto& watcher : K().restWatchers) wakes.Add(watcher.get());
  const Clock::Reading clock = Clock::Read();
  std::optional<Clock::RealClock::time_point> sooner;
  std::vector<ThreadRecord*> early;
  for (const auto& [id, thread] : K().threads) {
    if (!thread->resting || !thread->restingUntil) continue;
    const Clock::RealClock::time_point plan = PlanSleepLocked(*thread, *thread->restingUntil, clock);
    if (plan <= clock.real) {
      wakes.Add(thread.get());
      continue;
    }
    // Its sleep ends after its plan now falls: the alarm wakes it then.
    if (plan < thread->restingReal) {
      early.push_back(thread.get());
      if (!sooner || plan < *sooner) sooner = plan;
    }
  }
  // Without an alarm, those threads are woken now to plan their sleep again.
  if (sooner && !SetAlarmLocked(*sooner))
    for (ThreadRecord* thread : early) wakes.Add(thread);
}

bool FailAlarmForTest() {
  std::lock_guard lock(K().mutex);
  Alarm& alarm = TheAlarm();
  if (alarm.fd < 0 || alarm.broken) return false;
  g_failAlarmRead = true;
  // Sooner than any time it is set for: the alarm goes off now.
  K().alarmAt.reset();
  return SetAlarmLocked(Clock::RealClock::now());
}

bool AlarmStoppedForTest() {
  std::lock_guard lock(K().mutex);
  return TheAlarm().ended;
}

void RenewStoppedAlarmForTest() {
  std::lock_guard lock(K().mutex);
  if (!TheAlarm().ended) return;
  TheAlarm() = Alarm{};
  K().alarmAt.reset();
}

void WakeSleepersPastTheirTime() {
  DeferredWakes wakes;
  std::lock_guard lock(K().mutex);
  NoteClockChangedLocked();
  WakeSleepersPastTheirTimeLocked(wakes);
}

bool MoveStoppedClockLocked(DeferredWakes& wakes) {
  if (Clock::FollowsRealTime() || K().threadsEnding > 0) return false;
  std::optional<Clock::Duration> first;
  for (const auto& [id, thread] : K().threads) {
    if (!thread->alive) continue;
    // One that runs (or has been woken and is about to) may yet end a wait.
    if (!thread->resting || thread->wakeNoted) return false;
    if (thread->restingUntil && (!first || *thread->restingUntil < *first)) first = thread->restingUntil;
  }
  if (!first || !AdvanceClockTo(*first)) return false;
  NoteClockChangedLocked();
  WakeSleepersPastTheirTimeLocked(wakes);
  return true;
}

void TakeTimeOutOnStillClock(Lock& lock, Clock::Duration deadline) {
  const Clock::Duration before = Clock::Now();
  {
    DeferredWakes wakes;
    AdvanceClockTo(deadline);
    NoteClockChangedLocked();
    WakeSleepersPastTheirTimeLocked(wakes);
    lock.unlock();
  }
  PLATFORM_LOG_WARN("thread " << CurrentThread().id << " waited " << Clock::StoppedClockPatience().count()
                              << " ms of real time on a stopped clock that nothing moved (a thread kept busy or "
                                 "waited outside the platform's waits): the clock moves on by "
                              << std::chrono::duration_cast<std::chrono::milliseconds>(deadline - before).count()
                              << " ms to the wait's time-out");
  lock.lock();
}

ThreadRecord& CurrentThread() {
  if (t_current != nullptr) return *t_current;
  if (!t_slot.record) {
    Kernel& k = K();
    std::lock_guard lock(k.mutex);
    auto record = std::make_shared<ThreadRecord>(k.nextThreadId++);
    k.threads.emplace(record->id, record);
    t_slot.record = std::move(record);
  }
  t_current = t_slot.record.get();
  return *t_current;
}

std::shared_ptr<ThreadRecord> NewThreadRecord() {
  Kernel& k = K();
  std::lock_guard lock(k.mutex);
  auto record = std::make_shared<ThreadRecord>(k.nextThreadId++);
  record->started = true;
  k.threads.emplace(record->id, record);
  return record;
}

void AdoptThreadRecord(std::shared_ptr<ThreadRecord> record) {
  t_slot.record = std::move(record);
  t_current = t_slot.record.get();
}

void EndThread(DWORD threadId, bool atThreadExit) {
  Kernel& k = K();
  std::unique_ptr<MessageQueue> queue;
  std::vector<std::shared_ptr<WindowRecord>> windows;
  {
    DeferredWakes wakes;
    std::lock_guard lock(k.mutex);
    auto it = k.threads.find(threadId);
    if (it == k.threads.end()) return;
    std::shared_ptr<ThreadRecord> record = it->second;
    k.threads.erase(it);
    record->alive = false;
    queue = std::move(record->queue);
    if (queue) {
      // Senders waiting for this thread get their answer: it will not come.
      for (auto& item : queue->sent) {
        item->done = true;
        WakeThread(item->sender, wakes);
      }
      for (auto& entry : queue->posted) {
        if (!entry.call) continue;
        entry.call->done = true;
        WakeThread(entry.call->sender, wakes);
      }
    }
    windows = TakeWindowsOf(threadId);
    ReleaseMutexesOf(threadId, wakes);
    // A thread waiting for the workers to rest looks again.
    if (record->started)
      for (const auto& watcher : k.restWatchers) wakes.Add(watcher.get());
    // The thread may have been the last one running: a stopped clock moves on.
    MoveStoppedClockLocked(wakes);
  }
  if (!windows.empty() && !atThreadExit) {
    PLATFORM_LOG_DEBUG("thread " << threadId << " ended with " << windows.size() << " window(s) still open");
  }
  // The queue (with its tasks) and the windows (with their handlers) are
  // destroyed here, outside the lock.
}

MessageQueue* QueueOfThread(DWORD threadId) {
  Kernel& k = K();
  auto it = k.threads.find(threadId);
  if (it == k.threads.end() || !it->second->alive) return nullptr;
  auto& queue = it->second->queue;
  if (!queue) {
    queue = std::make_unique<MessageQueue>();
    queue->owner = it->second.get();
  }
  return queue.get();
}

void ServeItemLocked(Lock& lock, SentItem* item) {
  const FunctionRef<void()> task = item->task;
  lock.unlock();
  std::exception_ptr error;
  try {
    task();
  } catch (...) {
    error = std::current_exception();
  }
  lock.lock();
  item->ran = true;
  item->error = std::move(error);
  item->done = true;
  // A sender that holds the return sleeps on until its objects or its time
  // end the hold, unless the call failed or the hold does not apply to what
  // it returned.
  item->held = item->hold != nullptr && !item->error && item->hold->hold() &&
               !HoldEnds(*item->hold, item->sender->id);
  // The sender is woken with the lock released, so that it can take it at
  // once. From here on the item may be gone (the sender may have returned).
  DeferredWakes wakes;
  if (!item->held) WakeThread(item->sender, wakes);
  lock.unlock();
  wakes.Wake();
  lock.lock();
}

bool HoldEnds(const CallReturnHold::State& hold, DWORD threadId) {
  return WaitSatisfied(hold.objects, false, threadId).has_value() || (hold.until && Clock::Now() >= *hold.until);
}

bool ServeSentLocked(Lock& lock, ThreadRecord& self) {
  bool served = false;
  while (self.queue && !self.queue->sent.empty()) {
    SentItem* item = self.queue->sent.front();
    self.queue->sent.pop_front();
    ServeItemLocked(lock, item);
    served = true;
  }
  return served;
}

bool ServeCallsLocked(Lock& lock, ThreadRecord& self, bool all) {
  bool served = false;
  for (;;) {
    if (!self.queue) return served;
    auto& posted = self.queue->posted;
    auto it = posted.begin();
    if (all) {
      while (it != posted.end() && !it->call) ++it;
    }
    if (it == posted.end() || !it->call) return served;
    SentItem* item = it->call;
    posted.erase(it);
    ServeItemLocked(lock, item);
    served = true;
  }
}

}  // namespace platform::win::detail
