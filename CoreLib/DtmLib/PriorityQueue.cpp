/*
 * Keeps the heap in order by moving a hole instead of swapping entries: the entries in the way
 * shift into the hole, and the displaced entry is written once, where Climb stops. push, pop and
 * the repair after an erase all end in Climb, so they share its rule for ties. The removals log
 * exceptions instead of passing them on, so a caller is not told of a failure.
 */
#include "CoreLib/DtmLib/PriorityQueue.h"

#include <algorithm>
#include <exception>

#include "CoreLib/DtmLib/Log.h"

namespace DtmLib {

namespace {

std::wstring_view IdText(BSTR id) { return id ? std::wstring_view(id, SysStringLen(id)) : std::wstring_view(); }

}  // namespace

PriorityQueue::~PriorityQueue() = default;

void PriorityQueue::Climb(std::size_t hole, Request* entry) {
  const LowPriority lower;
  while (hole > 0) {
    const std::size_t parent = (hole - 1) / 2;
    if (!lower(heap_[parent], entry)) break;
    heap_[hole] = heap_[parent];
    hole = parent;
  }
  heap_[hole] = entry;
}

void PriorityQueue::push(Request* request) {
  if (!request) {
    DTM_LOG_ERROR("PriorityQueue::push null request refused");
    return;
  }
  heap_.push_back(request);
  Climb(heap_.size() - 1, request);
}

void PriorityQueue::pop() {
  if (heap_.empty()) return;
  const LowPriority lower;
  Request* entry = heap_.back();
  heap_.pop_back();
  const std::size_t n = heap_.size() + 1;  // entries before the call
  if (n == 1) return;

  std::size_t hole = 0;
  std::size_t c = 2 * hole + 2;
  // c is the right child and n - 1 the number of entries left. From priorities 9, 5, 7, 1 the 1 is
  // taken out, 7 moves to the root and 1 lands at index 2, giving 7, 5, 1.
  while (c < n - 1) {
    if (lower(heap_[c], heap_[c - 1])) --c;
    heap_[hole] = heap_[c];
    hole = c;
    c = 2 * hole + 2;
  }
  // Here the hole has a left child only. From 9, 5, 7 the 5 moves to the root, and the 7 taken out
  // must then climb past it, giving 7, 5.
  if (c == n - 1) {
    heap_[hole] = heap_[c - 1];
    hole = c - 1;
  }
  Climb(hole, entry);
}

// Erasing shifts later entries to lower positions and so gives them new parents. The loop must go
// upwards, because Climb relies on the positions before i being in order already.
void PriorityQueue::RestoreOrder() {
  // Re-pushing every entry in array order leaves a heap that was in order
  // untouched and lets only out-of-place entries climb.
  for (std::size_t i = 1; i < heap_.size(); ++i) Climb(i, heap_[i]);
}

void PriorityQueue::RemoveByInvokeId(std::wstring_view invokeId) {
  try {
    const auto erased = std::erase_if(heap_, [&](Request* r) { return r && IdText(r->GetInvokeId()) == invokeId; });
    if (erased) RestoreOrder();
  } catch (const std::exception& e) {
    DTM_LOG_ERROR("PriorityQueue::RemoveByInvokeId exception " << e.what());
  } catch (...) {
    DTM_LOG_ERROR("PriorityQueue::RemoveByInvokeId unknown exception");
  }
}

void PriorityQueue::RemoveByRequestId(std::wstring_view requestId) {
  try {
    auto it = std::find_if(heap_.begin(), heap_.end(),
                           [&](Request* r) { return r && IdText(r->GetRequestId()) == requestId; });
    if (it != heap_.end()) {
      heap_.erase(it);
      RestoreOrder();
    }
  } catch (const std::exception& e) {
    DTM_LOG_ERROR("PriorityQueue::RemoveByRequestId exception " << e.what());
  } catch (...) {
    DTM_LOG_ERROR("PriorityQueue::RemoveByRequestId unknown exception");
  }
}

void PriorityQueue::Clear() {
  try {
    heap_.clear();
  } catch (...) {
    DTM_LOG_ERROR("PriorityQueue::Clear unknown exception");
  }
}

}  // namespace DtmLib
