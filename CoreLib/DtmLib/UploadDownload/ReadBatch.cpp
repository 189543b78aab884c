#include "CoreLib/DtmLib/UploadDownload/ReadBatch.h"

#include "platform/win/clock.h"
#include "platform/win/sync.h"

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
  }
  // Sets the completion signal. The caller may free the request as soon as
  // the worker's use has ended below, never while this call still runs.
  SetState(kCompleted);
  EndWorkerUse(this);
}

bool ReadBatchRequest::WaitCompleted(std::optional<std::chrono::milliseconds> timeout) {
  // Taken before done_ is looked at: a completion after the look sets it.
  HANDLE completion = CompletionSignal();
  {
    std::lock_guard lock(mutex_);
    if (done_) return true;
  }
  std::optional<platform::Clock::Duration> until;
  if (timeout) until = platform::Clock::Now() + *timeout;
  if (completion == nullptr) {
    // No signal could be made: the wait looks again every millisecond.
    if (!until || platform::Clock::Now() < *until) Sleep(1);
  } else {
    platform::win::WaitForObjectsUntil(1, &completion, FALSE, until);
  }
  std::lock_guard lock(mutex_);
  return done_;
}

void ReadBatchRequest::Detach() {
  std::lock_guard lock(mutex_);
  observer_ = nullptr;
}

}  // namespace DtmLib
