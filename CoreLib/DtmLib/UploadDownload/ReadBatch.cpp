#include "CoreLib/DtmLib/UploadDownload/ReadBatch.h"

namespace DtmLib {

bool ReadBatchRequest::BeforeItem(std::size_t index) {
  std::lock_guard lock(mutex_);
  return observer_ != nullptr && observer_->BeforeItem(index);
}

bool ReadBatchRequest::AfterItem(std::size_t index, StatusCode status, const ItemValueResult& result) {
  std::lock_guard lock(mutex_);
  return observer_ != nullptr && observer_->AfterItem(index, status, result);
}

void ReadBatchRequest::Complete() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
    // Notified under the lock: the caller may free the request as soon as
    // the worker's use has ended below, never while this call still runs.
    completed_.notify_all();
  }
  SetState(kCompleted);
  EndWorkerUse(this);
}

bool ReadBatchRequest::WaitCompleted(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return completed_.wait_for(lock, timeout, [this] { return done_; });
}

void ReadBatchRequest::Detach() {
  std::lock_guard lock(mutex_);
  observer_ = nullptr;
}

}  // namespace DtmLib
