#include "CoreLib/DtmLib/Request.h"

#include "CoreLib/DtmLib/Log.h"
#include "platform/com/bstr_view.h"
#include "platform/win/sync.h"

namespace DtmLib {

void Request::SetState(LONG state) {
  const LONG previous = state_.exchange(state);
  // Callers wait for a completion only; taking a request off the queue wakes
  // nobody.
  if (state != kCompleted && state != kCancelled) return;
  // Set again (a data source completes the request before its worker does):
  // the caller was woken when the state was first set.
  if (previous == state) return;
  Wake();
}

HANDLE Request::CompletionSignal() const {
  HANDLE signal = signal_.load();
  if (signal != nullptr) return signal;
  HANDLE made = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (made == nullptr) return nullptr;
  if (!signal_.compare_exchange_strong(signal, made)) {
    CloseHandle(made);
    return signal;
  }
  return made;
}

void Request::Wake() const {
  if (HANDLE signal = signal_.load()) SetEvent(signal);
}

namespace {

void CopyText(com::Bstr& target, const OLECHAR* text) {
  com::Bstr copy(text);
  if (text && copy.is_null()) throw com::ComError(E_OUTOFMEMORY);
  target = std::move(copy);
}

}  // namespace

Request::~Request() {
  if (HANDLE signal = signal_.load()) CloseHandle(signal);
}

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
