/*
 * Keeps two records: cancel events by invoke id, and worker threads paired with the event each one
 * tests. Cancel and CancelAll only signal and return at once; WaitForAll is the call that blocks
 * until the threads have ended.
 */
#include "CoreLib/DtmLib/SingleDevice/SingleDeviceRequests.h"

#include <algorithm>

#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Wait.h"

namespace DtmLib {
namespace {

// A null handle counts as ended, so it is never waited on.
bool HasEnded(HANDLE thread) { return thread == nullptr || WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }

}  // namespace

SingleDeviceRequests::CancelEvent SingleDeviceRequests::NewCancelEvent(const std::wstring& invokeId) {
  // Manual-reset, so a signal set early is still there when the worker tests it after its reads.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) return nullptr;
  auto cancel = std::make_shared<platform::win::UniqueHandle>(event);
  cancelEvents_[invokeId] = cancel;
  return cancel;
}

void SingleDeviceRequests::AddWorker(HANDLE thread, CancelEvent cancel) {
  ForgetFinished();
  if (thread == nullptr) return;
  workers_.push_back(Worker{platform::win::UniqueHandle(thread), std::move(cancel)});
}

bool SingleDeviceRequests::Cancel(const std::wstring& invokeId, HANDLE* event) {
  if (event != nullptr) *event = nullptr;
  auto it = cancelEvents_.find(invokeId);
  if (it == cancelEvents_.end() || !it->second || !*it->second) return false;
  SetEvent(it->second->get());
  // The handle is lent: the shared event keeps ownership, and the caller must not close it.
  if (event != nullptr) *event = it->second->get();
  return true;
}

void SingleDeviceRequests::CancelAll() {
  for (auto& [invokeId, cancel] : cancelEvents_) {
    if (cancel && *cancel) SetEvent(cancel->get());
  }
  // Reaches events whose map entry was replaced: two requests under one invoke id leave one entry
  // but two worker records. Signalling an event twice changes nothing.
  for (Worker& worker : workers_) {
    if (worker.cancel && *worker.cancel) SetEvent(worker.cancel->get());
  }
}

void SingleDeviceRequests::ForgetFinished() {
  std::erase_if(workers_, [](const Worker& worker) { return HasEnded(worker.thread.get()); });
}

bool SingleDeviceRequests::HasRunningWorkers() {
  ForgetFinished();
  return !workers_.empty();
}

void SingleDeviceRequests::WaitForAll(bool pumpMessages) {
  for (Worker& worker : workers_) {
    HANDLE thread = worker.thread.get();
    if (HasEnded(thread)) continue;
    if (pumpMessages && DtmLib::WaitWithMessageLoop(thread, INFINITE) == 1) continue;
    // Without pumping, or after the thread's WM_QUIT ended the pumping wait.
    if (WaitForSingleObject(thread, INFINITE) != WAIT_OBJECT_0) {
      DTM_LOG_ERROR("SingleDeviceRequests::WaitForAll waiting for a single-device worker failed");
    }
  }
  // Closes the thread handles; the entries in cancelEvents_ stay.
  workers_.clear();
}

}  // namespace DtmLib
