// The single-device requests of one DTM object: the cancel event of every
// read and write request, found by invoke id, and the thread of every worker
// the object started.
//
// Ownership: a cancel event is shared by the invoke-id entry that names it, by
// the record of the worker that tests it and by the worker itself. A later request with the same
// invoke id replaces the entry, but the earlier worker's event stays open
// until that worker has ended, so no worker ever tests a closed handle and a
// cancel only ever signals the newest request of an invoke id. Finished
// workers are forgotten (their thread handles closed) whenever a new worker
// is added; the entries stay, so a cancel of an answered request is still
// recognised.
//
// Home thread: the DTM object's thread; no lock. The workers only test their
// own event.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/sync.h"
#include "platform/win/types.h"

namespace DtmLib {

class SingleDeviceRequests {
 public:
  using CancelEvent = std::shared_ptr<platform::win::UniqueHandle>;

  SingleDeviceRequests() = default;
  SingleDeviceRequests(const SingleDeviceRequests&) = delete;
  SingleDeviceRequests& operator=(const SingleDeviceRequests&) = delete;
  // Closes the thread handles; events still used by running workers stay
  // open until those workers end.
  ~SingleDeviceRequests() = default;

  // A new manual-reset event, not signalled, stored under `invokeId`; null
  // when the event cannot be created.
  CancelEvent NewCancelEvent(const std::wstring& invokeId);
  // Keeps `thread` (owned from now on) with the event its worker tests (may
  // be null) until the thread has ended. Forgets the workers that have ended.
  void AddWorker(HANDLE thread, CancelEvent cancel);
  // Signals the event stored under `invokeId`: true when there is one, and
  // `event` (when given) receives it.
  bool Cancel(const std::wstring& invokeId, HANDLE* event = nullptr);
  // Signals every stored event (the object is going away).
  void CancelAll();
  // Closes the thread handles of the workers that have ended.
  void ForgetFinished();
  // True while a started worker has not ended.
  bool HasRunningWorkers();
  // Waits until every started worker has ended. With `pumpMessages` the
  // calling thread's messages are dispatched meanwhile (the workers call the
  // DTM object and the frame through proxies served by that thread).
  void WaitForAll(bool pumpMessages);

 private:
  struct Worker {
    platform::win::UniqueHandle thread;
    CancelEvent cancel;
  };
  std::map<std::wstring, CancelEvent> cancelEvents_;
  std::vector<Worker> workers_;
};

}  // namespace DtmLib
