// ReadBatchRequest: the items of an upload handed to the transaction worker
// in one request. The worker reads them one after the other, each as a read
// of its own (one transaction with the frame each, as a single read), and
// tells the batch's observer before and after every item on its own thread,
// so that the uploading thread does not wake once per item: it waits for the
// whole batch. The observer may end the batch before or after any item (a
// cancel, too many lost items); the worker ends it when it is stopped.
//
// Threads: the creator fills the request and queues it; the worker calls
// BeforeItem/AfterItem and Complete; the creator waits (WaitCompleted) and
// may give up (Detach). After Detach has returned the observer is never
// called again, so it may go away with its caller while the worker still
// holds the request.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>

#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/Request.h"
#include "CoreLib/DtmLib/StatusCode.h"

namespace DtmLib {

// What the batch's caller does around each item; called on the thread that
// reads the items (the transaction worker), one call at a time. Neither call
// may wait for the caller's thread.
class ReadBatchObserver {
 public:
  // Before item `index` is read; false ends the batch without reading it.
  virtual bool BeforeItem(std::size_t index) = 0;
  // Item `index` was read: `status` is the read's own status, `result` its
  // result (default-constructed, without a name, when the read gave none).
  // False ends the batch.
  virtual bool AfterItem(std::size_t index, StatusCode status, const ItemValueResult& result) = 0;

 protected:
  ~ReadBatchObserver() = default;
};

class ReadBatchRequest final : public DtmReadRequest {
 public:
  // The observer is not owned; it must stay until the batch completes or
  // the caller has detached it.
  explicit ReadBatchRequest(ReadBatchObserver* observer) : observer_(observer) {}

  // Worker: the observer's calls; false when it ended the batch or the
  // caller has detached it.
  bool BeforeItem(std::size_t index);
  bool AfterItem(std::size_t index, StatusCode status, const ItemValueResult& result);
  // Worker: completed (the status set before), wakes the waiting caller and
  // ends the worker's use (the request may be gone afterwards).
  void Complete() override;

  // Caller: true once the worker has completed the batch; otherwise waits for
  // the completion at most `timeout` of clock time (none: without an end), a
  // wait of the platform on the request's completion signal. A wake-up
  // without the completion (Wake) ends the wait too, with false.
  bool WaitCompleted(std::optional<std::chrono::milliseconds> timeout);
  // Caller: gives up the batch; returns once no observer call runs, and none
  // follows.
  void Detach();

 private:
  std::mutex mutex_;
  bool done_ = false;
  ReadBatchObserver* observer_;
};

}  // namespace DtmLib
