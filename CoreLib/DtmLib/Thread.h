// The thread object: a worker thread whose virtual operations frame its life.
// CreateNewThread starts a thread running _ThreadFunc, which calls ThreadEntry,
// Run and ThreadExit, marks the object not running, calls OnFinished and, when
// auto-delete is set, deletes the object. The transaction manager, the upload
// and download workers and the single-device access handlers derive from it.
//
// The flags are written by one thread and read by another, so they are
// atomic. A derived Run loops until it sees IsStopped().
//
// The thread handle: CreateNewThread hands it to the caller through its out
// parameter when asked (the caller then owns it and closes it; it stays valid
// after the thread and an auto-delete object are gone). Otherwise the object
// keeps it and closes it when it is destroyed. A caller that needs the handle
// of an auto-delete object must take it that way: the object may be gone as
// soon as the thread has started.
#pragma once

#include <atomic>

#include "platform/win/sync.h"
#include "platform/win/types.h"

namespace DtmLib {

class CThread {
 public:
  CThread() = default;
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;
  // Clears the handle field (closing the handle unless it was handed out).
  virtual ~CThread();

  // Runs first on the new thread (set-up such as COM); the base does nothing.
  virtual void ThreadEntry() {}
  // Runs after Run; the base marks the object not running.
  virtual void ThreadExit() { running_ = false; }
  // Runs last (before an auto-delete); the base marks the object finished.
  // Once finished, an owner may delete a non-auto-delete object.
  virtual void OnFinished() { finished_ = true; }
  // The thread's work; the base does nothing.
  virtual void Run() {}
  // Asks Run to end.
  virtual void Stop() { stop_ = true; }

  // The handle kept by the object (null before the start, or when it was
  // handed out); the id of the started thread (0 before the start).
  HANDLE GetThreadHandle() const { return handle_; }
  DWORD GetThreadId() const { return threadId_; }
  // Set before the start: the thread procedure deletes the object at its end.
  void SetAutoDelete(bool autoDelete) { autoDelete_ = autoDelete; }
  bool IsAutoDelete() const { return autoDelete_; }
  bool IsFinished() const { return finished_; }
  bool IsStopped() const { return stop_; }
  bool IsRunning() const { return running_; }

 protected:
  std::atomic<bool> autoDelete_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};

 private:
  friend bool CreateNewThread(CThread* thread, HANDLE* threadHandle);
  friend DWORD _ThreadFunc(LPVOID parameter);  // NOLINT

  HANDLE handle_ = nullptr;
  DWORD threadId_ = 0;
};

// Starts a thread running _ThreadFunc(thread). The thread is created
// suspended and resumed only after the object holds its handle and id and is
// marked running, so that it never touches an object that has already ended
// (and deleted itself). With `threadHandle` the caller receives the handle and
// owns it. Returns false (running stays false) when the thread cannot be
// created or `thread` is null.
bool CreateNewThread(CThread* thread, HANDLE* threadHandle = nullptr);

// The thread procedure; returns 0. An exception leaving ThreadEntry or Run is
// logged and the thread still runs ThreadExit, OnFinished and the auto-delete.
DWORD _ThreadFunc(LPVOID parameter);  // NOLINT: the established name

}  // namespace DtmLib
