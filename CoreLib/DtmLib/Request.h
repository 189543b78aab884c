// Requests: a read or write of item values on its way to a data source. The
// DTM object creates them (the asynchronous reads and writes of the user
// interfaces, its own synchronous reads and writes, single-device access,
// upload and download) and hands them to the transaction manager, which keeps
// them in a PriorityQueue and serves them on its worker thread.
//
// A request's fields are written by its creator before it is queued and by the
// worker while it holds it. Only the state may change from another thread
// while the worker holds the request (the DTM object cancels it on the frame's
// thread; a synchronous caller watches it reach "completed"), so the state is
// atomic: a caller that sees kCompleted also sees the results.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

#include "CoreLib/DtmLib/DeviceDtm/ChangeRules.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/win/types.h"

namespace DtmLib {

class CDeviceDtmBase;  // the owner of every request; derives from RequestCompletionHandler
class DtmReadRequest;
class DtmWriteRequest;

// The owner's side of an asynchronous completion. The owner of every request
// is the DTM object (CDeviceDtmBase), which implements this interface; the
// requests see their owner only through it. Both operations run on the
// transaction manager's worker from the request's Complete: the owner sends
// the results to the requester and deletes the request (so the request is
// gone when they return). They answer 0.
class RequestCompletionHandler {
 public:
  virtual LONG ReadAsyncCallback(DtmReadRequest* request) = 0;
  virtual LONG WriteAsyncCallback(DtmWriteRequest* request) = 0;

 protected:
  ~RequestCompletionHandler() = default;
};

class Request {
 public:
  enum Kind : LONG { kRead = 0, kWrite = 1 };
  enum State : LONG { kQueued = 0, kTaken = 1, kCompleted = 2, kCancelled = 3 };
  static constexpr LONG kDefaultPriority = 2;

  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;
  // Frees both ids and releases the requester.
  virtual ~Request();
  // Ends the request's life in the queue (see the derived classes).
  virtual void Complete() = 0;

  // The ids are copied (null gives null, an empty text an empty BSTR); a copy
  // that cannot be made raises com::ComError(E_OUTOFMEMORY). The getters give
  // the stored BSTR itself (no copy).
  void SetRequestId(const OLECHAR* text);
  BSTR GetRequestId() const { return requestId_.get(); }
  void SetInvokeId(const OLECHAR* text);
  BSTR GetInvokeId() const { return invokeId_.get(); }

  // A larger value is served earlier.
  LONG GetPriority() const { return priority_; }
  void SetPriority(LONG priority) { priority_ = priority; }
  // True when a caller waits for the request itself; false when the result
  // goes back through the requester.
  BOOL IsSynchronous() const { return synchronous_; }
  void SetSynchronous(BOOL synchronous) { synchronous_ = synchronous; }
  // Fixed by the class: read requests are kRead, write requests kWrite (the
  // data sources dispatch on it, so it must match the object's class).
  LONG GetKind() const { return kind_; }
  LONG GetState() const { return state_.load(); }
  // A completion or a cancellation also sets the completion signal, so that
  // the waiting caller learns of it at once; the other states are seen when
  // it next looks.
  void SetState(LONG state);
  // The completion signal, for the one caller that waits for the request: an
  // auto-reset event of the platform, set when the request is completed or
  // cancelled and by Wake. Made on first use (null only when no event can be
  // made) and closed with the request. The caller takes it before it looks at
  // the state and then waits on it, alone or with its thread's messages, for
  // as long as it is willing to wait: the completion ends the wait at once,
  // at the clock time it comes, and never a poll's tick later.
  HANDLE CompletionSignal() const;
  // Sets the completion signal without a change of state: the waiting caller
  // looks again (at the DTM object's state, which it also gives up for).
  void Wake() const;
  StatusCode GetStatusCode() const { return status_; }
  void SetStatusCode(StatusCode status) { status_ = status; }

  RequestCompletionHandler* GetOwner() const { return owner_; }
  void SetOwner(RequestCompletionHandler* owner) { owner_ = owner; }
  // The container's IDtmDataExchange of an asynchronous request (counted).
  IDtmDataExchange* GetRequester() const { return requester_.get(); }
  void SetRequester(IDtmDataExchange* requester) { requester_ = requester; }

  // The DTM object marks the asynchronous requests it queues for the user
  // interfaces; such a request that is withdrawn before the worker took it is
  // deleted by the DTM object (a queued request otherwise belongs to the queue
  // until it completes).
  // True once the worker's Complete of a synchronous read or write has ended:
  // the worker no longer touches the request (a data source may mark it
  // completed earlier, while the worker still uses it), so it may be freed.
  bool IsFinished() const { return use_.load(std::memory_order_acquire) == kWorkerDone; }
  // The owner of a synchronous request gives it up for good (the DTM object
  // goes away) while the worker may still hold it. True when the worker has
  // already finished with it: the caller deletes it now. Otherwise the worker
  // deletes it where its use ends (EndWorkerUse).
  bool Orphan() { return use_.exchange(kOrphaned, std::memory_order_acq_rel) == kWorkerDone; }
  // The worker's last access to a synchronous request: from now on it is
  // finished, or, when its owner has given it up, deleted here. Also for a
  // request the worker drops without serving it (cancelled, or still queued
  // when the worker ends).
  static void EndWorkerUse(Request* request) {
    if (request->use_.exchange(kWorkerDone, std::memory_order_acq_rel) == kOrphaned) delete request;
  }

  bool IsAsyncMarked() const { return asyncMarked_; }
  void SetAsyncMarked(bool marked) { asyncMarked_ = marked; }

 protected:
  explicit Request(Kind kind) : kind_(kind) {}

 private:
  com::Bstr requestId_{std::wstring_view()};
  com::Bstr invokeId_{std::wstring_view()};
  LONG priority_ = kDefaultPriority;
  BOOL synchronous_ = FALSE;
  LONG kind_;
  std::atomic<LONG> state_{kQueued};
  // Written once by the waiting caller, read by whoever completes, cancels or
  // wakes: the caller stores it before it reads the state, a completion
  // stores the state before it reads the signal (both in the one order of
  // sequentially consistent operations), so one of the two sees the other.
  mutable std::atomic<HANDLE> signal_{nullptr};
  // Who still uses a synchronous request besides its owner: the worker
  // (kWorkerUse), nobody (kWorkerDone), or only the worker, its owner gone
  // (kOrphaned).
  enum Use : unsigned char { kWorkerUse, kWorkerDone, kOrphaned };
  std::atomic<unsigned char> use_{kWorkerUse};
  StatusCode status_ = Status::kGeneralFailure;
  RequestCompletionHandler* owner_ = nullptr;
  com::ComPtr<IDtmDataExchange> requester_;
  bool asyncMarked_ = false;
};

// A read: the items to read and the value results the data source fills.
class DtmReadRequest : public Request {
 public:
  DtmReadRequest() : Request(kRead) {}
  // State completed: the waiting caller takes the results.
  void Complete() override;

  // A copy of the items.
  ItemCollection GetItems() const { return items_; }
  // The collections themselves, for the creator and the data sources.
  ItemCollection& Items() { return items_; }
  const ItemCollection& Items() const { return items_; }
  ItemValueResultCollection& Results() { return results_; }
  const ItemValueResultCollection& Results() const { return results_; }

 private:
  ItemCollection items_;
  ItemValueResultCollection results_;
};

// A write: the values to write and the results the data source fills.
class DtmWriteRequest : public Request {
 public:
  DtmWriteRequest() : Request(kWrite) {}
  // State completed: the waiting caller takes the results.
  void Complete() override;

  ItemValueCollection& Values() { return values_; }
  const ItemValueCollection& Values() const { return values_; }
  ItemResultCollection& Results() { return results_; }
  const ItemResultCollection& Results() const { return results_; }
  // What the write puts back where the device refuses part of it (see
  // ChangeUndo); the whole change unless the requester says otherwise.
  ChangeUndo Undo() const { return undo_; }
  void SetUndo(ChangeUndo undo) { undo_ = undo; }

 private:
  ItemValueCollection values_;
  ItemResultCollection results_;
  ChangeUndo undo_ = ChangeUndo::kWholeChange;
};

// An asynchronous read: completed through the owner's ReadAsyncCallback, which
// delivers the results to the requester and deletes the request.
class ReadAsyncRequest : public DtmReadRequest {
 public:
  ReadAsyncRequest() { SetSynchronous(FALSE); }
  // Hands the request to its owner; the request no longer exists afterwards.
  // The state is not changed. Without an owner nobody could deliver or delete
  // it: logged, and marked completed so that it is not mistaken for pending.
  void Complete() override;
};

// An asynchronous write: completed through the owner's WriteAsyncCallback.
class WriteAsyncRequest : public DtmWriteRequest {
 public:
  WriteAsyncRequest() { SetSynchronous(FALSE); }
  void Complete() override;
};

}  // namespace DtmLib
