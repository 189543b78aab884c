#include "CoreLib/DtmLib/Request.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "CoreLib/DtmLib/Log.h"
#include "platform/com/bstr_view.h"
#include "platform/win/clock.h"

namespace DtmLib {

namespace {

// One wake-up for all requests: state changes are rare next to the bus time,
// and a waiter checks its own request's state after every wake-up.
std::mutex& StateMutex() {
  static auto* mutex = new std::mutex;  // never destroyed: workers may outlive statics
  return *mutex;
}
std::condition_variable& StateChanged() {
  static auto* changed = new std::condition_variable;
  return *changed;
}
// The threads in WaitForState. A waiter counts itself before it first looks
// at a state, and a change looks at the count after it is stored (both in the
// one order of all such operations): a change that finds none has no waiter
// to wake, and a waiter that came later sees the change.
std::atomic<int>& StateWaiters() {
  static std::atomic<int> waiters{0};
  return waiters;
}

}  // namespace

void Request::SetState(LONG state) {
  const LONG previous = state_.exchange(state);
  // Callers wait for a completion only; taking a request off the queue wakes
  // nobody (a waiter of another request would wake only to sleep again).
  if (state != kCompleted && state != kCancelled) return;
  // Set again (a data source completes the request before its worker does):
  // every waiter was woken when the state was first set.
  if (previous == state) return;
  if (StateWaiters().load() == 0) return;
  {
    // Taken between the store and the notification, so a waiter that checked
    // the old state is already waiting when it is notified.
    std::lock_guard lock(StateMutex());
  }
  StateChanged().notify_all();
}

bool Request::WaitForState(LONG state, std::chrono::milliseconds timeout) const {
  // `timeout` is time of the process clock, which tests may run faster; the
  // real wait is bounded by a slice so a rate change is noticed as by Sleep.
  const auto now = platform::Clock::RealClock::now();
  const auto deadline = std::min(platform::Clock::RealDeadline(platform::Clock::Now() + timeout),
                                 now + platform::Clock::kMaxRealSlice);
  std::unique_lock lock(StateMutex());
  StateWaiters().fetch_add(1);
  const bool reached = StateChanged().wait_until(lock, deadline, [&] { return state_.load() == state; });
  StateWaiters().fetch_sub(1);
  return reached;
}

namespace {

void CopyText(com::Bstr& target, const OLECHAR* text) {
  com::Bstr copy(text);
  if (text && copy.is_null()) throw com::ComError(E_OUTOFMEMORY);
  target = std::move(copy);
}

}  // namespace

Request::~Request() = default;

void Request::SetRequestId(const OLECHAR* text) { CopyText(requestId_, text); }

void Request::SetInvokeId(const OLECHAR* text) { CopyText(invokeId_, text); }

// Ending the worker's use is the last access to the request (it may delete it).
void DtmReadRequest::Complete() {
  SetState(kCompleted);
  EndWorkerUse(this);
}

void DtmWriteRequest::Complete() {
  SetState(kCompleted);
  EndWorkerUse(this);
}

void ReadAsyncRequest::Complete() {
  if (RequestCompletionHandler* owner = GetOwner()) {
    owner->ReadAsyncCallback(this);  // deletes this request
    return;
  }
  DTM_LOG_ERROR("ReadAsyncRequest::Complete request " << Narrow(com::BstrView(GetRequestId()))
                                                      << " has no owner, results not delivered");
  SetState(kCompleted);
}

void WriteAsyncRequest::Complete() {
  if (RequestCompletionHandler* owner = GetOwner()) {
    owner->WriteAsyncCallback(this);  // deletes this request
    return;
  }
  DTM_LOG_ERROR("WriteAsyncRequest::Complete request " << Narrow(com::BstrView(GetRequestId()))
                                                       << " has no owner, results not delivered");
  SetState(kCompleted);
}

}  // namespace DtmLib
