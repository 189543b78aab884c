// The transaction manager's request queue: a binary heap of request pointers
// (not owned) in an array, the top being a request of the highest priority.
// The entry at position i has its children at 2i+1 and 2i+2, and no child has
// a higher priority than its parent. Requests of equal priority are not served
// in arrival order (see pop).
//
// The queue has no lock of its own: its owner serialises every access.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "CoreLib/DtmLib/Request.h"

namespace DtmLib {

// Request a ranks below b when its priority is lower (signed 32-bit).
struct LowPriority {
  bool operator()(const Request* a, const Request* b) const { return a->GetPriority() < b->GetPriority(); }
};

class PriorityQueue {
 public:
  PriorityQueue() = default;
  PriorityQueue(const PriorityQueue&) = delete;
  PriorityQueue& operator=(const PriorityQueue&) = delete;
  // Releases the array, never the requests.
  virtual ~PriorityQueue();

  // Appends the request and lets it climb while its parent ranks below it (a
  // parent of equal priority stops the climb). A null request is refused.
  void push(Request* request);
  // A request of the highest priority; null when the queue is empty.
  Request* top() const { return heap_.empty() ? nullptr : heap_.front(); }
  // Removes the top: the last entry is taken out, the hole left by the top
  // walks down along the higher child (on equal priorities the right child),
  // and the entry taken out climbs back from where the hole ends. Does
  // nothing on an empty queue.
  void pop();
  std::size_t size() const { return heap_.size(); }
  bool empty() const { return heap_.empty(); }

  // The erasing operations compare ids by exact wide-string equality (a null
  // id reads as the empty text), never delete a request and report nothing.
  // After erasing they restore the heap order, so that a later pop still
  // returns a request of the highest priority.
  // Erases every request whose invoke id equals `invokeId`.
  void RemoveByInvokeId(std::wstring_view invokeId);
  // Erases the first request, in array order, whose request id equals `requestId`.
  void RemoveByRequestId(std::wstring_view requestId);
  // Erases every entry.
  void Clear();

  // The array in heap order (for inspection).
  const std::vector<Request*>& Entries() const { return heap_; }

 private:
  // Lets the entry at `hole`'s place climb from `hole` (the push rule).
  void Climb(std::size_t hole, Request* entry);
  // Re-establishes the heap order after entries were erased in place.
  void RestoreOrder();

  std::vector<Request*> heap_;
};

}  // namespace DtmLib
