#include "platform/win/message.h"

#include <algorithm>
#include <cwctype>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/log.h"
#include "platform/win/detail/kernel.h"
#include "platform/win/paint_hold.h"
#include "platform/win/quiet.h"
#include "platform/win/sync.h"

using platform::Clock;
using platform::win::detail::K;
using platform::win::detail::Lock;
using platform::win::detail::MessageQueue;
using platform::win::detail::ObjectList;
using platform::win::detail::PostedEntry;
using platform::win::detail::SentItem;
using platform::win::detail::ThreadRecord;
using platform::win::detail::TimerEntry;
using platform::win::detail::WindowRecord;

namespace {

HWND const kThreadMessagesOnly = reinterpret_cast<HWND>(std::intptr_t{-1});

// The paint holds in place on this thread (paint_hold.h).
thread_local int paintHolds = 0;

struct Filter {
  HWND hwnd;
  UINT min;
  UINT max;

  bool Range(UINT message) const { return (min == 0 && max == 0) || (message >= min && message <= max); }
  bool Window(HWND target) const {
    if (hwnd == nullptr) return true;
    if (hwnd == kThreadMessagesOnly) return target == nullptr;
    return target == hwnd;
  }
  bool Matches(const MSG& msg) const { return Range(msg.message) && Window(msg.hwnd); }
};

const Filter kEveryMessage{nullptr, 0, 0};

// Lock held: the window of this thread marked for painting that matches.
std::shared_ptr<WindowRecord> PaintCandidate(DWORD threadId, const Filter& filter) {
  if (!filter.Range(WM_PAINT)) return nullptr;
  if (paintHolds > 0 && threadId == GetCurrentThreadId()) return nullptr;
  for (auto& [id, window] : K().windows) {
    if (window->threadId == threadId && window->needsPaint && filter.Window(window->hwnd)) return window;
  }
  return nullptr;
}

// Lock held: the due timer that matches, earliest first.
TimerEntry* DueTimer(MessageQueue& queue, const Filter& filter, Clock::Duration now) {
  if (!filter.Range(WM_TIMER)) return nullptr;
  TimerEntry* best = nullptr;
  for (auto& timer : queue.timers) {
    if (timer.due > now || !filter.Window(timer.hwnd)) continue;
    if (best == nullptr || timer.due < best->due) best = &timer;
  }
  return best;
}

enum class NextEntry { kNone, kMessage, kCall };

// Lock held: takes (or, with remove false, looks at) the next message the
// filter matches, in the queue's order of priority. A cross-thread call met
// on the way in the posted list is taken out into *call (with remove false
// too: calls are served, never handed to the caller); only a filter that
// takes every window takes calls.
NextEntry NextMessage(MessageQueue& queue, DWORD threadId, const Filter& filter, bool remove, MSG* out,
                      SentItem** call) {
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (it->call) {
      if (filter.hwnd != nullptr) continue;
      if (call != nullptr) {
        *call = it->call;
        queue.posted.erase(it);
      }
      return NextEntry::kCall;
    }
    if (!filter.Matches(it->msg)) continue;
    *out = it->msg;
    if (remove) queue.posted.erase(it);
    return NextEntry::kMessage;
  }
  if (queue.quitPending && filter.Range(WM_QUIT)) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, GetTickCount()};
    if (remove) queue.quitPending = false;
    return NextEntry::kMessage;
  }
  if (auto window = PaintCandidate(threadId, filter)) {
    *out = MSG{window->hwnd, WM_PAINT, 0, 0, GetTickCount()};
    if (remove) window->needsPaint = false;
    return NextEntry::kMessage;
  }
  Clock::Duration now = Clock::Now();
  if (TimerEntry* timer = DueTimer(queue, filter, now)) {
    *out = MSG{timer->hwnd, WM_TIMER, timer->id, reinterpret_cast<LPARAM>(timer->proc), GetTickCount()};
    if (remove) timer->due = now + timer->period;
    return NextEntry::kMessage;
  }
  return NextEntry::kNone;
}

// Lock held: the earliest clock time at which a timer of the queue that the
// filter takes falls due. Timers the filter leaves out do not count: a wait
// for them would end at once and never deliver anything.
std::optional<Clock::Duration> NextTimerDue(const MessageQueue& queue, const Filter& filter) {
  std::optional<Clock::Duration> next;
  if (!filter.Range(WM_TIMER)) return next;
  for (auto& timer : queue.timers)
    if (filter.Window(timer.hwnd) && (!next || timer.due < *next)) next = timer.due;
  return next;
}

// Lock held: whether a timer of the queue that the filter takes now falls due
// before `planned`, the end a wait planned its sleep for (none: no end). A
// timer set or restarted by another thread while the owner waits wakes the
// owner (SetTimer): the wait then ends its sleep to plan it anew, with the
// new timer's due time.
bool TimerDueBefore(const MessageQueue& queue, const Filter& filter, std::optional<Clock::Duration> planned) {
  const std::optional<Clock::Duration> next = NextTimerDue(queue, filter);
  return next && (!planned || *next < *planned);
}

// Lock held: whether a cross-thread call waits at the front of the posted list.
bool CallAtFront(const MessageQueue& queue) { return !queue.posted.empty() && queue.posted.front().call; }

// Lock held: whether a cross-thread call waits anywhere in the posted list.
bool AnyCall(const MessageQueue& queue) {
  for (auto& entry : queue.posted)
    if (entry.call) return true;
  return false;
}

std::optional<Clock::Duration> Earlier(std::optional<Clock::Duration> a, std::optional<Clock::Duration> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// Lock held: input of a kind in `mask` waiting in the queue.
bool InputAvailable(MessageQueue& queue, DWORD threadId, DWORD mask) {
  const Filter& all = kEveryMessage;
  if ((mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && (!queue.posted.empty() || queue.quitPending)) return true;
  if ((mask & QS_PAINT) && PaintCandidate(threadId, all)) return true;
  if ((mask & QS_TIMER) && DueTimer(queue, all, Clock::Now())) return true;
  return false;
}

BOOL PeekOrGet(LPMSG msg, HWND hwnd, UINT minFilter, UINT maxFilter, bool remove, bool wait) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return wait ? -1 : FALSE;
  }
  ThreadRecord& self = platform::win::detail::CurrentThread();
  const Filter filter{hwnd, minFilter, maxFilter};
  Lock lock(K().mutex);
  if (hwnd != nullptr && hwnd != kThreadMessagesOnly && !platform::win::detail::WindowOf(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return wait ? -1 : FALSE;
  }
  MessageQueue* queue = platform::win::detail::QueueOfThread(self.id);
  if (queue == nullptr) return wait ? -1 : FALSE;  // the thread is ending
  for (;;) {
    platform::win::detail::ServeSentLocked(lock, self);
    queue = self.queue.get();
    if (queue == nullptr) return wait ? -1 : FALSE;
    SentItem* call = nullptr;
    switch (NextMessage(*queue, self.id, filter, remove, msg, &call)) {
      case NextEntry::kCall:
        platform::win::detail::ServeItemLocked(lock, call);
        continue;
      case NextEntry::kMessage:
        if (!wait) return TRUE;
        return msg->message == WM_QUIT ? 0 : 1;
      case NextEntry::kNone:
        break;
    }
    if (!wait) return FALSE;
    const std::optional<Clock::Duration> planned = NextTimerDue(*queue, filter);
    platform::win::detail::WaitUntil(lock, self, planned, [&] {
      MSG probe;
      return self.queue == nullptr || !self.queue->sent.empty() ||
             NextMessage(*self.queue, self.id, filter, false, &probe, nullptr) != NextEntry::kNone ||
             TimerDueBefore(*self.queue, filter, planned);
    });
  }
}

LRESULT Dispatch(const MSG* msg) {
  if (msg == nullptr) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (msg->hwnd == nullptr) return 0;
  DWORD owner = 0;
  {
    std::lock_guard lock(K().mutex);
    auto window = platform::win::detail::WindowOf(msg->hwnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    owner = window->threadId;
  }
  if (owner != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return platform::win::CallWindowHandler(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

struct RegisteredMessages {
  std::mutex mutex;
  std::unordered_map<std::wstring, UINT> ids;
  UINT next = kFirstRegisteredMessage;
};

RegisteredMessages& Registered() {
  static RegisteredMessages* table = new RegisteredMessages();
  return *table;
}

}  // namespace

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT minFilter, UINT maxFilter, UINT removeFlags) {
  return PeekOrGet(msg, hwnd, minFilter, maxFilter, (removeFlags & PM_REMOVE) != 0, false);
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT minFilter, UINT maxFilter, UINT removeFlags) {
  return PeekMessageW(msg, hwnd, minFilter, maxFilter, removeFlags);
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT minFilter, UINT maxFilter) {
  return PeekOrGet(msg, hwnd, minFilter, maxFilter, true, true);
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT minFilter, UINT maxFilter) {
  return GetMessageW(msg, hwnd, minFilter, maxFilter);
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) { return Dispatch(msg); }

LRESULT DispatchMessageA(const MSG* msg) { return Dispatch(msg); }

static BOOL PostToThread(DWORD threadId, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto& k = K();
  platform::win::detail::DeferredWakes wakes;
  std::lock_guard lock(k.mutex);
  if (hwnd != nullptr) {
    auto window = platform::win::detail::WindowOf(hwnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    threadId = window->threadId;
  }
  MessageQueue* queue = platform::win::detail::QueueOfThread(threadId);
  if (queue == nullptr) {
    SetLastError(hwnd != nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  queue->posted.push_back(PostedEntry{MSG{hwnd, message, wParam, lParam, GetTickCount()}, nullptr});
  platform::win::detail::WakeOwner(*queue, wakes);
  return TRUE;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD self = hwnd == nullptr ? GetCurrentThreadId() : 0;
  return PostToThread(self, hwnd, message, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageW(hwnd, message, wParam, lParam);
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  GetCurrentThreadId();  // registers the caller, so that a thread may post to itself
  return PostToThread(threadId, nullptr, message, wParam, lParam);
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostThreadMessageW(threadId, message, wParam, lParam);
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD owner = 0;
  {
    std::lock_guard lock(K().mutex);
    auto window = platform::win::detail::WindowOf(hwnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    owner = window->threadId;
  }
  if (owner == GetCurrentThreadId()) return platform::win::CallWindowHandler(hwnd, message, wParam, lParam);
  LRESULT result = 0;
  platform::win::detail::SendToThread(
      owner, [&] { result = platform::win::CallWindowHandler(hwnd, message, wParam, lParam); }, false);
  return result;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  DWORD self = GetCurrentThreadId();
  auto& k = K();
  std::lock_guard lock(k.mutex);
  MessageQueue* queue = platform::win::detail::QueueOfThread(self);
  if (queue == nullptr) return;
  queue->quitPending = true;
  queue->quitCode = exitCode;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR timerId, UINT elapseMs, TIMERPROC timerProc) {
  const DWORD self = GetCurrentThreadId();
  const auto period = std::chrono::milliseconds(std::max<UINT>(elapseMs, USER_TIMER_MINIMUM));
  auto& k = K();
  platform::win::detail::DeferredWakes wakes;
  std::lock_guard lock(k.mutex);
  DWORD owner = self;
  if (hwnd != nullptr) {
    auto window = platform::win::detail::WindowOf(hwnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    owner = window->threadId;
  }
  MessageQueue* queue = platform::win::detail::QueueOfThread(owner);
  if (queue == nullptr) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return 0;
  }
  const Clock::Duration due = Clock::Now() + period;
  auto same = [&](const TimerEntry& t) { return t.hwnd == hwnd && t.id == timerId; };
  if (auto it = std::find_if(queue->timers.begin(), queue->timers.end(), same); it != queue->timers.end()) {
    it->period = period;
    it->due = due;
    it->proc = timerProc;
  } else {
    UINT_PTR id = timerId;
    if (hwnd == nullptr) {
      // A new thread timer gets a fresh id.
      do {
        id = k.nextThreadTimerId++;
      } while (id == 0);
    }
    queue->timers.push_back(TimerEntry{hwnd, id, period, due, timerProc});
    timerId = id;
  }
  platform::win::detail::WakeOwner(*queue, wakes);  // its wait may now end earlier
  return hwnd == nullptr ? timerId : (timerId == 0 ? 1 : timerId);
}

BOOL KillTimer(HWND hwnd, UINT_PTR timerId) {
  const DWORD self = GetCurrentThreadId();
  auto& k = K();
  std::lock_guard lock(k.mutex);
  DWORD owner = self;
  if (hwnd != nullptr) {
    auto window = platform::win::detail::WindowOf(hwnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    owner = window->threadId;
  }
  MessageQueue* queue = platform::win::detail::QueueOfThread(owner);
  if (queue == nullptr) return FALSE;
  auto before = queue->timers.size();
  std::erase_if(queue->timers, [&](const TimerEntry& t) { return t.hwnd == hwnd && t.id == timerId; });
  return queue->timers.size() != before ? TRUE : FALSE;
}

UINT RegisterWindowMessageW(LPCWSTR text) {
  if (text == nullptr || *text == L'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring key(text);
  for (auto& c : key) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  auto& table = Registered();
  std::lock_guard lock(table.mutex);
  if (auto it = table.ids.find(key); it != table.ids.end()) return it->second;
  if (table.next > 0xFFFF) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return 0;
  }
  UINT id = table.next++;
  table.ids.emplace(std::move(key), id);
  return id;
}

UINT RegisterWindowMessageA(LPCSTR text) {
  if (text == nullptr) return RegisterWindowMessageW(nullptr);
  return RegisterWindowMessageW(platform::Widen(text).c_str());
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && handles == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return platform::win::MsgWaitUntil(count, handles, waitAll, platform::win::detail::DeadlineAfter(milliseconds),
                                     wakeMask);
}

namespace platform::win {

DWORD MsgWaitUntil(DWORD count, const HANDLE* handles, BOOL waitAll, std::optional<Clock::Duration> deadline,
                   DWORD wakeMask) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && handles == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  ThreadRecord& self = platform::win::detail::CurrentThread();
  ObjectList objects;
  Lock lock(K().mutex);
  objects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    auto object = platform::win::detail::ObjectRefOfHandle(handles[i]);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(object));
  }
  if (platform::win::detail::QueueOfThread(self.id) == nullptr) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return WAIT_FAILED;
  }
  platform::win::detail::ObjectWaits waits(objects, self);
  const bool all = waitAll != FALSE;
  for (;;) {
    if (count > 0) {
      if (auto index = platform::win::detail::WaitSatisfied(objects, all, self.id)) {
        platform::win::detail::AcquireForWait(objects, all, *index, self.id);
        return WAIT_OBJECT_0 + *index;
      }
    }
    if (platform::win::detail::ServeSentLocked(lock, self)) continue;
    // Calls are served only while none waits behind a posted message: the
    // caller's loop takes them in their turn.
    if (platform::win::detail::ServeCallsLocked(lock, self, false)) continue;
    if (self.queue == nullptr) return WAIT_FAILED;
    if (InputAvailable(*self.queue, self.id, wakeMask)) return WAIT_OBJECT_0 + count;
    if (deadline && Clock::Now() >= *deadline) return WAIT_TIMEOUT;
    const bool timers = (wakeMask & QS_TIMER) != 0;
    const auto wake = timers ? Earlier(deadline, NextTimerDue(*self.queue, kEveryMessage)) : deadline;
    platform::win::detail::WaitUntil(lock, self, wake, [&] {
      return (count > 0 && platform::win::detail::WaitSatisfied(objects, all, self.id)) || self.queue == nullptr ||
             !self.queue->sent.empty() || CallAtFront(*self.queue) || InputAvailable(*self.queue, self.id, wakeMask) ||
             (timers && TimerDueBefore(*self.queue, kEveryMessage, wake));
    });
  }
}

namespace {

// Lock held: whether `self` has anything a pump would take now.
bool HasInput(ThreadRecord& self) {
  return self.queue != nullptr &&
         (!self.queue->sent.empty() || InputAvailable(*self.queue, self.id, QS_ALLPOSTMESSAGE | QS_PAINT | QS_TIMER));
}

// Lock held: the started threads (`self` aside) that do not rest.
std::size_t WorkingThreads(const ThreadRecord& self) {
  const Clock::Duration now = Clock::Now();
  std::size_t working = 0;
  for (const auto& [id, thread] : K().threads) {
    if (thread.get() == &self || !thread->started || !thread->alive) continue;
    const bool rests =
        thread->resting && !thread->wakeNoted && (!thread->restingUntil || now < *thread->restingUntil);
    if (!rests) ++working;
  }
  return working;
}

}  // namespace

bool ThreadsAtRest(std::size_t* busy, std::size_t* owed) {
  ThreadRecord& self = detail::CurrentThread();
  Lock lock(K().mutex);
  if (owed != nullptr) *owed = K().answersOwed;
  if (HasInput(self)) return false;
  const std::size_t working = WorkingThreads(self);
  if (busy != nullptr) *busy = working;
  return working == 0;
}

void AwaitRestOrInput(std::chrono::microseconds realLimit) {
  ThreadRecord& self = detail::CurrentThread();
  Lock lock(K().mutex);
  // Wake-ups left from before are dropped: every change from now on is made
  // under the lock, and a thread going to rest then finds this one listed.
  while (self.wake.try_acquire()) {
  }
  if (HasInput(self) || WorkingThreads(self) == 0) return;
  std::vector<std::shared_ptr<ThreadRecord>>& watchers = K().restWatchers;
  watchers.push_back(self.shared_from_this());
  lock.unlock();
  // Counted apart from the sleeps in waits (SleepCounts).
  ++self.restAwaits;
  if (!self.wake.try_acquire_until(std::chrono::steady_clock::now() + realLimit)) ++self.restAwaitsTimedOut;
  lock.lock();
  if (auto it = std::find_if(watchers.begin(), watchers.end(), [&](const auto& w) { return w.get() == &self; });
      it != watchers.end())
    watchers.erase(it);
}

bool AwaitThreadsEnded(std::size_t baseline, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (RunningThreadCount() <= baseline) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (Clock::FollowsRealTime()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } else {
      // A wait of the platform: a worker that ends only after a time-out of
      // its own (a stopped clock moves when every thread waits) is not held
      // up by this thread looking on.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }
  }
}

std::optional<Clock::Duration> NextTimedEvent(Clock::Duration after) {
  Lock lock(K().mutex);
  std::optional<Clock::Duration> next;
  auto consider = [&](Clock::Duration at) {
    if (at > after && (!next || at < *next)) next = at;
  };
  for (const auto& [id, thread] : K().threads) {
    if (!thread->alive) continue;
    if (thread->resting && thread->restingUntil) consider(*thread->restingUntil);
    if (thread->queue != nullptr)
      for (const TimerEntry& timer : thread->queue->timers) consider(timer.due);
  }
  return next;
}

namespace {

// The calling thread's hold on its next call's return (see CallReturnHold).
thread_local CallReturnHold::State* t_callHold = nullptr;

// Lock held: the objects of the hold's handles; false when one is not valid
// (the references taken so far go with the hold, the lock released).
bool ResolveHoldLocked(CallReturnHold::State& hold) {
  hold.objects.reserve(hold.count);
  for (DWORD i = 0; i < hold.count; ++i) {
    auto object = detail::ObjectRefOfHandle(hold.handles[i]);
    if (!object) return false;
    hold.objects.push_back(std::move(object));
  }
  return true;
}

}  // namespace

namespace detail {

// While it waits, the caller serves the messages sent and the calls made to
// itself: it cannot take its posted messages now, and a call coming back to
// it must not wait for them.
bool SendToThread(DWORD threadId, FunctionRef<void()> task, bool inLine) {
  ThreadRecord& self = detail::CurrentThread();
  // The hold applies to this call alone, not to calls made while serving others.
  CallReturnHold::State* const heldBy = std::exchange(t_callHold, nullptr);
  if (threadId == self.id) {
    task();
    return true;
  }
  SentItem item(task, &self);
  Lock lock(K().mutex);
  MessageQueue* target = detail::QueueOfThread(threadId);
  if (target == nullptr) return false;
  const CallReturnHold::State* hold = heldBy != nullptr && ResolveHoldLocked(*heldBy) ? heldBy : nullptr;
  item.hold = hold;
  // Registered on the hold's objects, so that setting one wakes this thread.
  std::optional<detail::ObjectWaits> holdWaits;
  if (hold) holdWaits.emplace(hold->objects, self);
  auto finished = [&] { return item.done && (!item.held || detail::HoldEnds(*hold, self.id)); };
  if (inLine) {
    target->posted.push_back(PostedEntry{MSG{}, &item});
  } else {
    target->sent.push_back(&item);
  }
  // The owner is woken with the lock released, so that it can take it at
  // once: by the first wait below as it goes to sleep, or before anything
  // else is done without the lock.
  detail::DeferredWakes wakes;
  detail::WakeOwner(*target, wakes);
  // A held return can end by time alone: the waits last no longer than the
  // hold until its time is up; past it (the call has not returned yet), the
  // serving thread's wake-up ends the wait.
  bool holdTimed = hold != nullptr && hold->until.has_value();
  for (;;) {
    bool done = false;
    const bool woken = detail::WaitUntil(
        lock, self, holdTimed ? hold->until : std::optional<Clock::Duration>(),
        [&] {
          done = finished();
          return done || (self.queue != nullptr && (!self.queue->sent.empty() || AnyCall(*self.queue)));
        },
        &wakes);
    if (wakes.Pending()) {
      lock.unlock();
      wakes.Wake();
      lock.lock();
    }
    if (!woken) {
      holdTimed = false;
      continue;
    }
    if (done) break;
    detail::ServeSentLocked(lock, self);
    detail::ServeCallsLocked(lock, self, true);
  }
  holdWaits.reset();  // with the lock held
  std::exception_ptr error = std::move(item.error);
  const bool ran = item.ran;
  lock.unlock();
  if (error) std::rethrow_exception(error);
  return ran;
}

}  // namespace detail

bool RunOnThread(DWORD threadId, FunctionRef<void()> task) { return detail::SendToThread(threadId, task, true); }

CallReturnHold::CallReturnHold(const HANDLE* handles, DWORD count, DWORD milliseconds, std::function<bool()> hold)
    : CallReturnHold(handles, count, detail::DeadlineAfter(milliseconds), std::move(hold)) {}

CallReturnHold::CallReturnHold(const HANDLE* handles, DWORD count, std::optional<Clock::Duration> until,
                               std::function<bool()> hold) {
  if (handles == nullptr || count == 0 || count > MAXIMUM_WAIT_OBJECTS || !hold) return;
  std::copy_n(handles, count, state_.handles);
  state_.count = count;
  state_.until = until;
  state_.hold = std::move(hold);
  active_ = true;
  t_callHold = &state_;
}

CallReturnHold::~CallReturnHold() {
  // Still set when no call left the thread meanwhile.
  if (active_ && t_callHold == &state_) t_callHold = nullptr;
}

void EnsureMessageQueue() {
  ThreadRecord& self = detail::CurrentThread();
  std::lock_guard lock(K().mutex);
  detail::QueueOfThread(self.id);
}

bool HasMessageQueue(DWORD threadId) {
  std::lock_guard lock(K().mutex);
  auto it = K().threads.find(threadId);
  return it != K().threads.end() && it->second->alive && it->second->queue != nullptr;
}

void ServeSentMessages() {
  ThreadRecord& self = detail::CurrentThread();
  Lock lock(K().mutex);
  while (detail::ServeSentLocked(lock, self) || detail::ServeCallsLocked(lock, self, false)) {
  }
}

bool PumpPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

bool PaintsHeld() { return paintHolds > 0; }

ScopedPaintHold::ScopedPaintHold() { ++paintHolds; }

ScopedPaintHold::~ScopedPaintHold() { --paintHolds; }

}  // namespace platform::win
