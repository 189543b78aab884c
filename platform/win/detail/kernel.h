// Internal to platform/win: the state shared by handles, threads, message
// queues and windows. One mutex guards all of it, so that a wait on any mix of
// objects and a message queue is a predicate checked under that mutex. Each
// thread sleeps on a semaphore of its own, with the mutex released; whoever changes what a
// wait depends on wakes only the threads that wait for it: the waiters
// registered on an object (event set, mutex released, thread ended or
// resumed), the owner of a queue (message posted, call or sent message
// queued, timer set, window invalidated), the sender of a sent item (served,
// or given up). The wake-ups are given after the mutex is released
// (DeferredWakes): a thread woken while it is held would only wake to sleep
// again on the mutex. Code never calls out (window
// handlers, timer procedures, thread bodies, cross-thread calls) while it
// holds the mutex, and destroys what it takes out of the tables only after
// releasing it.
#pragma once

#include <algorithm>
#include <semaphore.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/function_ref.h"
#include "platform/win/clock.h"
#include "platform/win/detail/object_list.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"

namespace platform::win::detail {

// ---- waitable objects -------------------------------------------------------

struct ThreadRecord;

struct KernelObject {
  enum class Kind { kEvent, kMutex, kThread };
  explicit KernelObject(Kind k) : kind(k) {}
  virtual ~KernelObject() = default;
  const Kind kind;
  std::wstring name;
  std::vector<ThreadRecord*> waiters;  // threads in a wait on this object (see ObjectWaits)
};

struct EventObject : KernelObject {
  EventObject(bool manualReset, bool initial) : KernelObject(Kind::kEvent), manual(manualReset), signalled(initial) {}
  bool manual;
  bool signalled;
};

// A named mutex is also published to other processes of the same user (see
// named_lock.h): `publishLock` holds the name's lock file while this process
// has the mutex. `foreign` marks a mutex that another process published: this
// process only learned that it exists, and it counts as owned elsewhere.
struct MutexObject : KernelObject {
  MutexObject() : KernelObject(Kind::kMutex) {}
  DWORD owner = 0;
  unsigned count = 0;
  bool foreign = false;
  int publishLock = -1;  // file descriptor holding the name's lock, or -1
  ~MutexObject() override;
};

struct ThreadObject : KernelObject {
  explicit ThreadObject(DWORD id, bool startSuspended)
      : KernelObject(Kind::kThread), threadId(id), suspended(startSuspended) {}
  DWORD threadId;
  bool suspended;
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
};

// ---- threads and their queues -------------------------------------------------

// A sent message or cross-thread call waiting to be served by its thread. It
// lives on the sender's stack: the sender returns only once it is `done`, and
// nothing touches it after that (a queue that still lists it when its thread
// ends only lets go of the pointer).
struct SentItem {
  SentItem(FunctionRef<void()> t, ThreadRecord* s) : task(t), sender(s) {}
  FunctionRef<void()> task;
  ThreadRecord* sender;  // waits until done
  bool done = false;     // served, or given up because the thread ended
  bool ran = false;
  std::exception_ptr error;
  // The sender's hold on the return (see CallReturnHold); `held`: the call has
  // run and the hold kept the sender asleep.
  const CallReturnHold::State* hold = nullptr;
  bool held = false;
};

struct TimerEntry {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  Clock::Duration period{};
  Clock::Duration due{};
  TIMERPROC proc = nullptr;
};

// One entry of a queue's posted list: a posted message, or a cross-thread
// call (RunOnThread), which travels in line with the posted messages.
struct PostedEntry {
  MSG msg;
  SentItem* call = nullptr;  // set for a call; msg is unused then
};

struct MessageQueue {
  std::deque<PostedEntry> posted;  // posted messages and calls, first in first out
  std::deque<SentItem*> sent;      // messages sent from other threads (served first)
  bool quitPending = false;
  int quitCode = 0;
  std::vector<TimerEntry> timers;
  ThreadRecord* owner = nullptr;  // the thread whose queue this is
};

// A counting semaphore that sleeps in the kernel at once (the library's own
// spins first, which a waiting thread pays for in CPU time).
class WakeSemaphore {
 public:
  WakeSemaphore() { sem_init(&sem_, 0, 0); }
  ~WakeSemaphore() { sem_destroy(&sem_); }
  WakeSemaphore(const WakeSemaphore&) = delete;
  WakeSemaphore& operator=(const WakeSemaphore&) = delete;

  void release() { sem_post(&sem_); }
  bool try_acquire() { return sem_trywait(&sem_) == 0; }
  void acquire() {
    while (sem_wait(&sem_) != 0 && errno == EINTR) {
    }
  }
  // Until the steady clock reaches `until`; false on time-out.
  bool try_acquire_until(std::chrono::steady_clock::time_point until) {
    const auto since = until.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec at{};
    at.tv_sec = static_cast<time_t>(seconds.count() < 0 ? 0 : seconds.count());
    at.tv_nsec = seconds.count() < 0 ? 0 : static_cast<long>(std::chrono::nanoseconds(since - seconds).count());
    for (;;) {
      if (sem_clockwait(&sem_, CLOCK_MONOTONIC, &at) == 0) return true;
      if (errno != EINTR) return false;
    }
  }

 private:
  sem_t sem_;
};

struct ThreadRecord : std::enable_shared_from_this<ThreadRecord> {
  explicit ThreadRecord(DWORD i) : id(i) {}
  const DWORD id;
  bool alive = true;
  // Started by StartThread (CreateThread): a worker of the process, as
  // opposed to a thread the program or a test runs itself.
  bool started = false;
  // Lock held for all three: asleep in WaitUntil (the mutex released) until
  // `restingUntil` (clock time; none: until woken), and whether a wake-up
  // was given since it fell asleep. A thread that rests, unwoken, before its
  // time does nothing until someone gives it work (see ThreadsAtRest).
  bool resting = false;
  bool wakeNoted = false;
  std::optional<Clock::Duration> restingUntil;
  // The real time its sleep ends by itself (max: only when woken), as
  // PlanSleepLocked planned it when it fell asleep. A change of the clock
  // meanwhile that brings that plan nearer has the clock's alarm wake it.
  Clock::RealClock::time_point restingReal = Clock::RealClock::time_point::max();
  // Lock held: the current wait's view of a stopped clock (see
  // PlanSleepLocked): the clock time it last saw the clock stand at, and the
  // real time since which it has stood there. None while the clock runs.
  std::optional<Clock::Duration> stillAt;
  Clock::RealClock::time_point stillSince{};
  // The thread's own counts of its sleeps in waits (see SleepCounts in
  // sync.h): begun, and ended by their own real time rather than a wake-up.
  // Written and read by the thread itself.
  std::uint64_t sleeps = 0;
  std::uint64_t sleepsTimedOut = 0;
  // Its sleeps waiting for the workers to rest (AwaitRestOrInput), counted apart.
  std::uint64_t restAwaits = 0;
  std::uint64_t restAwaitsTimedOut = 0;
  std::unique_ptr<MessageQueue> queue;  // created on first use
  // The thread's waits sleep on it. A wake-up releases it once; one that comes
  // after the wait it was meant for has ended is taken (and dropped) by the
  // thread's next wait. Not a condition variable: waking from one takes the
  // mutex back as if others wanted it too, so that every later release of the
  // mutex makes a system call.
  WakeSemaphore wake;
};

struct WindowRecord {
  HWND hwnd = nullptr;
  DWORD threadId = 0;
  std::shared_ptr<WindowHandler> handler;
  WindowCreateInfo info;
  bool needsPaint = false;
  bool destroying = false;
  LONG_PTR userData = 0;
};

struct Kernel {
  std::mutex mutex;

  // Threads.
  DWORD nextThreadId = 1;
  std::unordered_map<DWORD, std::shared_ptr<ThreadRecord>> threads;

  // Handles.
  std::uintptr_t nextHandle = 0x1000;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> handles;
  std::unordered_map<std::wstring, std::weak_ptr<KernelObject>> names;

  // Windows, in creation order.
  std::uintptr_t nextWindow = 0x10000;
  std::map<std::uintptr_t, std::shared_ptr<WindowRecord>> windows;

  // Thread timers' ids.
  UINT_PTR nextThreadTimerId = 0x7F00;

  // Threads waiting for a started thread to go to rest or end (see
  // AwaitRestOrInput in quiet.h): woken by each such change.
  std::vector<std::shared_ptr<ThreadRecord>> restWatchers;

  // The answers the process owes (see OwedAnswers in quiet.h): the sum of
  // every holder's count.
  std::size_t answersOwed = 0;

  // Started threads that have ended their platform state (EndThread) but
  // whose handle is not signalled yet: a stopped clock does not move for the
  // others' time-outs meanwhile, since a wait for such a thread's end is
  // about to be satisfied (see MoveStoppedClockLocked).
  std::size_t threadsEnding = 0;

  // The real time at which clock time last changed other than by running
  // (stepped, stopped, sped up or slowed down): a wait on a stopped clock
  // counts its patience from there.
  Clock::RealClock::time_point clockChanged{};
  // The clock's alarm (see WakeSleepersPastTheirTimeLocked): the real time
  // it is set for, if any.
  std::optional<Clock::RealClock::time_point> alarmAt;
};

// The one instance (never destroyed, so that threads ending during process
// exit still find it).
Kernel& K();

using Lock = std::unique_lock<std::mutex>;

// The threads to wake once the mutex is released. Each is noted with the
// mutex held (a reference keeps its record alive meanwhile) and woken by
// Wake() or the destructor without it: declare the object before the lock it
// follows, so that it is destroyed after the lock is released.
class DeferredWakes {
 public:
  DeferredWakes() = default;
  ~DeferredWakes() { Wake(); }
  DeferredWakes(const DeferredWakes&) = delete;
  DeferredWakes& operator=(const DeferredWakes&) = delete;

  // Lock held: `thread` (null: nobody) is to be woken.
  void Add(ThreadRecord* thread) {
    if (thread == nullptr) return;
    thread->wakeNoted = true;
    if (!first_) {
      first_ = thread->shared_from_this();
    } else {
      more_.push_back(thread->shared_from_this());
    }
  }
  // Whether threads are noted and not woken yet.
  bool Pending() const { return first_ != nullptr || !more_.empty(); }
  // Lock not held: wakes the threads noted so far.
  void Wake() {
    if (first_) {
      first_->wake.release();
      first_.reset();
    }
    for (auto& thread : more_) thread->wake.release();
    more_.clear();
  }

 private:
  std::shared_ptr<ThreadRecord> first_;  // most hand-overs wake one thread: no list then
  std::vector<std::shared_ptr<ThreadRecord>> more_;
};

// Lock held: a thread sleeping in a wait (null: nobody) is to be woken.
inline void WakeThread(ThreadRecord* thread, DeferredWakes& wakes) { wakes.Add(thread); }
// Lock held: the threads waiting on `object` are to be woken.
inline void WakeWaiters(const KernelObject& object, DeferredWakes& wakes) {
  for (ThreadRecord* waiter : object.waiters) wakes.Add(waiter);
}
// Lock held: the thread that owns `queue` is to be woken.
inline void WakeOwner(const MessageQueue& queue, DeferredWakes& wakes) { wakes.Add(queue.owner); }

// Registers `self` as a waiter on each of `objects` for the lifetime of the
// object; create and destroy it with the lock held.
class ObjectWaits {
 public:
  ObjectWaits(const ObjectList& objects, ThreadRecord& self) : objects_(objects), self_(&self) {
    for (auto& object : objects_) object->waiters.push_back(self_);
  }
  ~ObjectWaits() {
    // One entry each: a wait nested in a call served meanwhile may have
    // registered the same thread on the same object again.
    for (auto& object : objects_) {
      auto& waiters = object->waiters;
      if (auto it = std::find(waiters.begin(), waiters.end(), self_); it != waiters.end()) waiters.erase(it);
    }
  }
  ObjectWaits(const ObjectWaits&) = delete;
  ObjectWaits& operator=(const ObjectWaits&) = delete;

 private:
  const ObjectList& objects_;
  ThreadRecord* self_;
};

// Lock held: the one plan of a sleep. The real time at which the sleep of
// `thread` in a wait until `deadline` (clock time) is to end by itself, as the
// clock reads `clock`:
//   - the time-out has come: now (clock.real);
//   - the clock runs: the real time at which it gets to the time-out at its
//     present pace;
//   - the clock is stopped: the end of the patience
//     (Clock::StoppedClockPatience), counted from the real time since which
//     the wait has seen the clock stand where it stands: since the wait's
//     first look at the stopped clock, or since the clock last moved or
//     stopped while the wait lasted.
// A wait going to sleep plans with it, and so does every change of the clock
// for the waits asleep meanwhile: a wait asleep when the clock stops has its
// patience counted from the stop, not from the real time its old plan ends.
// Keeps the wait's view of a stopped clock (ThreadRecord::stillAt) up to date.
Clock::RealClock::time_point PlanSleepLocked(ThreadRecord& thread, Clock::Duration deadline,
                                             const Clock::Reading& clock);

// Lock held: wakes every thread asleep in a wait whose plan (PlanSleepLocked)
// has come: its time-out, or on a stopped clock the end of its patience; and
// every thread waiting for the workers to rest (AwaitRestOrInput), for which
// a timer may have fallen due. A
// thread whose plan has not come, but now falls earlier than its sleep ends
// (the clock was stepped, sped up or stopped while it slept), is left asleep:
// the clock's alarm, one timer of the process set for the earliest such time,
// wakes it then. Nobody else is woken, so that a change of the clock costs no
// thread a wake-up before its time. Without an alarm (it could not be made,
// or it stopped), those threads are woken at once and plan their sleep again.
void WakeSleepersPastTheirTimeLocked(DeferredWakes& wakes);

// Lock held. On a stopped clock (clock.h), the last thread to go to rest
// moves time on: when every thread of the process rests in a wait and none
// has been woken since it fell asleep, nothing can happen any more but what
// is timed, so the clock moves to the earliest time-out among the waits (a
// wait's own, or the next timer of a thread that waits for its messages), as
// real time would, only at once. The threads whose time-out that is are
// noted in `wakes`. Every time-out counts, however short its wait (see
// clock.h: what a wait costs). Returns whether it woke anyone; false while
// the clock follows real time.
bool MoveStoppedClockLocked(DeferredWakes& wakes);

// Lock held: the wait of `self` saw a stopped clock stand still for
// Clock::StoppedClockPatience() of real time while other threads kept busy
// (one blocked outside the platform's waits, which it cannot see): the clock
// moves to `deadline`, so that the wait ends by its time-out rather than
// never. Releases the lock to log it, and takes it again.
void TakeTimeOutOnStillClock(Lock& lock, Clock::Duration deadline);

// Waits under `lock` until `satisfied()` holds or clock time reaches
// `deadline` (none: no end). `self` is the calling thread: whoever makes
// `satisfied()` true wakes it (see the top). Returns whether `satisfied()`
// holds. `wakes` (optional) are given as soon as the lock is first released
// to sleep: a caller that has just handed work over and waits for it wakes
// the other thread without leaving and taking the lock once more. When the
// wait ends without sleeping they are still to be given (Pending()).
//
// On a stopped clock the wait costs what clock.h says: it ends when
// `satisfied()` holds, or by its time-out once the clock has got there, and
// the clock gets there only when every thread rests and no earlier time-out
// is left. A short wait is no exception: whether another thread runs when it
// begins changes when it ends in real time, never in clock time.
template <class Pred>
bool WaitUntil(Lock& lock, ThreadRecord& self, std::optional<Clock::Duration> deadline, Pred satisfied,
               DeferredWakes* wakes = nullptr) {
  // The wait's view of a stopped clock begins with its first look.
  self.stillAt.reset();
  for (;;) {
    // Wake-ups left from before are dropped first: every change made from now
    // on is made under the lock and released after it.
    while (self.wake.try_acquire()) {
    }
    if (satisfied()) return true;
    // The real time the sleep ends by itself (PlanSleepLocked; a wait without
    // an end reads no clock). A change of the clock's pace, a step or a stop
    // re-plans it, and wakes the thread or has the clock's alarm wake it when
    // the new plan comes sooner (WakeSleepersPastTheirTimeLocked); a slower
    // clock wakes it before its time, and it sleeps on.
    auto until = Clock::RealClock::time_point::max();
    if (deadline) {
      const Clock::Reading clock = Clock::Read();
      if (clock.now >= *deadline) return false;
      until = PlanSleepLocked(self, *deadline, clock);
      if (clock.stopped && until <= clock.real) {
        // A stopped clock that nothing moved for the patience. (On a running
        // clock the plan of a time-out to come always lies ahead.)
        TakeTimeOutOnStillClock(lock, *deadline);
        continue;
      }
    }
    self.resting = true;
    self.wakeNoted = false;
    self.restingUntil = deadline;
    self.restingReal = until;
    // A thread waiting for the workers to rest looks again.
    if (self.started)
      for (const auto& watcher : K().restWatchers) watcher->wake.release();
    // The last thread to rest moves a stopped clock on.
    DeferredWakes timedOut;
    if (!Clock::FollowsRealTime()) MoveStoppedClockLocked(timedOut);
    lock.unlock();
    if (wakes != nullptr) wakes->Wake();
    timedOut.Wake();
    ++self.sleeps;
    bool woken = true;
    if (until == Clock::RealClock::time_point::max()) {
      self.wake.acquire();
    } else {
      woken = self.wake.try_acquire_until(until);
    }
    lock.lock();
    if (!woken) ++self.sleepsTimedOut;
    self.resting = false;
    self.restingReal = Clock::RealClock::time_point::max();
  }
}

// For tests of the clock's alarm (the timer of the system that wakes the
// waits a change of the clock brings nearer): its next expiry is taken as a
// timer that cannot be read, and it is set to go off at once, so that its
// thread stops as it stops on such a fault. False when no alarm runs.
bool FailAlarmForTest();
// Whether the alarm's thread has stopped (after a fault).
bool AlarmStoppedForTest();
// A stopped alarm is made anew at its next use.
void RenewStoppedAlarmForTest();

// Wakes every thread asleep in a wait whose time-out (clock time) has come:
// after the clock was advanced, so that its waits end now rather than at
// their next look at the clock. Must not be called with the lock held.
void WakeSleepersPastTheirTime();

// Moves clock time forward to `at` (nothing when it is there already),
// without waking anyone: for a caller that holds the lock and wakes the
// threads itself. False when `at` is past Clock::kLimit. (clock.cpp)
bool AdvanceClockTo(Clock::Duration at);

// Clock deadline of a time-out in milliseconds; none for INFINITE.
std::optional<Clock::Duration> DeadlineAfter(DWORD milliseconds);

// The calling thread's record (created and registered on first use; kept,
// marked ended, after the thread has ended). Must not be called with the
// lock held.
ThreadRecord& CurrentThread();
// A record for a thread about to be started; registered as running.
std::shared_ptr<ThreadRecord> NewThreadRecord();
// Makes `record` the calling thread's record (first thing a started thread does).
void AdoptThreadRecord(std::shared_ptr<ThreadRecord> record);
// Ends the thread: its queue goes (waiting senders are released), its
// windows and timers go, the mutexes it owns are released. Idempotent.
// `atThreadExit`: called from the thread's own storage as the thread ends
// (or the process exits), when the logger's storage of the thread may be gone
// already: nothing is logged.
void EndThread(DWORD threadId, bool atThreadExit = false);

// Lock held: the queue of a running thread, created if needed; null for a
// thread that has ended or never existed.
MessageQueue* QueueOfThread(DWORD threadId);
// Lock held: serves the calling thread's sent messages, releasing the lock
// while each runs. Returns whether any was served.
bool ServeSentLocked(Lock& lock, ThreadRecord& self);
// Lock held: runs one item taken out of a queue (the lock is released while
// it runs) and marks it done.
void ServeItemLocked(Lock& lock, SentItem* item);
// Lock held: serves the calls at the front of the calling thread's posted
// list (none goes ahead of a posted message); with `all`, every call in the
// list, leaving the posted messages in place. Returns whether any was served.
bool ServeCallsLocked(Lock& lock, ThreadRecord& self, bool all);

// Hands `task` to thread `threadId` and waits until it has run (see
// RunOnThread). `inLine`: a call, queued in line with the posted messages;
// otherwise a sent message, served ahead of them. Must not be called with
// the lock held.
bool SendToThread(DWORD threadId, FunctionRef<void()> task, bool inLine);

// Lock held: whether a held return is to end: one of the hold's objects is
// signalled for `threadId`, or its time is up.
bool HoldEnds(const CallReturnHold::State& hold, DWORD threadId);

// Lock held: handle lookups; null for an unknown handle. The reference form
// is for a caller that keeps the object after it releases the lock.
KernelObject* ObjectOfHandle(HANDLE handle);
std::shared_ptr<KernelObject> ObjectRefOfHandle(HANDLE handle);
// Lock held: the lowest index that a wait-any could take, or 0 when all
// can be taken for wait-all; none when the wait is not satisfied.
std::optional<DWORD> WaitSatisfied(const ObjectList& objects, bool waitAll, DWORD threadId);
// Lock held: takes the objects (auto-reset events reset, mutexes acquired).
void AcquireForWait(const ObjectList& objects, bool waitAll, DWORD index, DWORD threadId);
// Lock held: releases every mutex owned by the thread (its waiters are to be woken).
void ReleaseMutexesOf(DWORD threadId, DeferredWakes& wakes);

// Lock held: window lookups and the paint / timer state of a thread. The
// record as the table holds it (empty: no such window); valid while the lock
// is held, so a caller that keeps it past the lock takes a copy.
const std::shared_ptr<WindowRecord>& WindowOf(HWND hwnd);
// Lock held: removes the thread's windows from the table and returns them
// (to be destroyed after the lock is released).
std::vector<std::shared_ptr<WindowRecord>> TakeWindowsOf(DWORD threadId);

}  // namespace platform::win::detail
