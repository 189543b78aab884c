// One Callback stands between an asynchronous read or write of a user
// interface and its completion. The container creates it, keeps it under the
// request id, fills in the results when they come back from the DTM object and
// completes it on the user-interface thread:
//   - SyncCallback lets the requesting code wait for the completion while the
//     user-interface thread keeps dispatching window messages (the completion
//     itself arrives as one of those messages);
//   - AsyncCallback hands the completion to a page's ReadWriteCallbackInterface.
//
// Every operation runs on the user-interface thread of the owning container;
// a callback has no lock.
#pragma once

#include <string>

#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/ReadWrite.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "platform/win/sync.h"
#include "platform/win/types.h"

namespace DtmLib {

// The outcome of a synchronous wait.
enum class SyncWaitOperation : int {
  Signalled = 0,  // the completion event was set
  TimedOut = 3,   // the time-out passed first
  Aborted = 4,    // the abort message arrived (or the application is quitting)
};

// The abort message: a thread message 1241 with these parameters, posted to the
// user-interface thread from outside, ends every synchronous wait on that
// thread. It stays in the queue, so every later wait ends at once as well
// until someone removes it.
inline constexpr UINT kSyncWaitAbortMessage = 1241;
inline constexpr WPARAM kSyncWaitAbortWParam = 10101;
inline constexpr LPARAM kSyncWaitAbortLParam = 20202;

class Callback {
 public:
  // States of a callback; it never moves back to pending.
  static constexpr LONG kPending = 0;
  static constexpr LONG kCompleted = 2;
  static constexpr LONG kCancelled = 3;
  // The time-out a callback starts with; the container sets its own.
  static constexpr DWORD kDefaultTimeoutMs = 180000;

  // Waits for the completion.
  virtual SyncWaitOperation Wait() = 0;
  virtual ~Callback();
  // Marks the callback cancelled and drops its results.
  virtual void Cancel() = 0;
  // Delivers a read completion (results, context and status set before).
  virtual void ReadCall() = 0;
  // Delivers a write completion.
  virtual void WriteCall() = 0;

  Callback(const Callback&) = delete;
  Callback& operator=(const Callback&) = delete;

  // The request id of the completed request.
  const std::wstring& GetContext() const { return context_; }
  void SetContext(std::wstring context) { context_ = std::move(context); }
  bool IsAsynchronous() const { return asynchronous_; }
  LONG GetState() const { return state_; }
  DWORD GetTimeout() const { return timeoutMs_; }
  void SetTimeout(DWORD milliseconds) { timeoutMs_ = milliseconds; }

  // Replaces the read results by a copy of `results`.
  void SetReadResults(const ItemValueResultCollection& results) { readResults_ = results; }
  const ItemValueResultCollection& GetReadResults() const { return readResults_; }
  // Replaces the write results by a copy of `results`.
  void SetWriteResults(const ItemResultCollection& results) { writeResults_ = results; }
  const ItemResultCollection& GetWriteResults() const { return writeResults_; }

  StatusCode GetStatusCode() const { return status_; }
  void SetStatusCode(StatusCode status) { status_ = status; }

 protected:
  explicit Callback(bool asynchronous = true) : asynchronous_(asynchronous) {}

  void ClearResults() {
    readResults_.Clear();
    writeResults_.Clear();
  }

  std::wstring context_;
  bool asynchronous_;
  LONG state_ = kPending;
  DWORD timeoutMs_ = kDefaultTimeoutMs;
  ItemValueResultCollection readResults_;
  ItemResultCollection writeResults_;
  // The completing container sets the status; until then it reads as the
  // general failure, so a wait that timed out never looks successful.
  StatusCode status_ = Status::kGeneralFailure;
};

class SyncCallback : public Callback {
 public:
  // Creates the completion event (manual reset, not signalled, no name);
  // raises com::ComError(E_OUTOFMEMORY) when it cannot be created.
  SyncCallback();
  ~SyncCallback() override;

  // Waits with the message loop running. Aborted: state cancelled and status
  // the general failure. Time-out: state and status unchanged.
  SyncWaitOperation Wait() override;
  // State cancelled, event set, results dropped.
  void Cancel() override;
  // State completed, event set.
  void ReadCall() override;
  void WriteCall() override;

  HANDLE GetEvent() const { return event_.get(); }

  // Dispatches the calling thread's messages until `event` is signalled, the
  // time-out (clock milliseconds, tested only while the queue is empty and
  // only when exceeded) passes, or the abort message is at the head of the
  // queue (left there). A WM_QUIT met while waiting is posted again, so that
  // the application's own message loop still ends, and ends the wait as
  // aborted. Waiting on a thread other than the user-interface thread is
  // logged and still performed.
  static SyncWaitOperation WaitWithMessageLoop(HANDLE event, DWORD timeoutMs);

 private:
  platform::win::UniqueHandle event_;
};

class AsyncCallback : public Callback {
 public:
  // `target` is not owned; it must outlive the callback's completion.
  explicit AsyncCallback(ReadWriteCallbackInterface* target) : Callback(true), target_(target) {}

  // Returns at once: the results come only through ReadCall or WriteCall.
  SyncWaitOperation Wait() override { return SyncWaitOperation::Signalled; }
  // State cancelled, results dropped.
  void Cancel() override;
  // Hands (read results, context, status) to the target, then drops the results.
  void ReadCall() override;
  // Hands (write results, a copy of the context, status) to the target, then
  // drops the results.
  void WriteCall() override;

  ReadWriteCallbackInterface* GetTarget() const { return target_; }

 private:
  ReadWriteCallbackInterface* target_;
};

}  // namespace DtmLib
