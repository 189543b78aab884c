// The container's data operations: each forwards to its data exchange, which
// keeps the request table, the counters and the completions. An item of a
// synchronous read or write that the device refused or did not answer is
// told to the container's window (CDtmWindow::NoteFailedAccess).
#include "CoreLib/DtmLib/ChangeOutcome.h"
#include "CoreLib/DtmLib/Gui/CDtmWindow.h"
#include "CoreLib/DtmLib/Gui/DtmGuiContainerBase.h"
#include "CoreLib/DtmLib/ModuleContext.h"

namespace DtmLib {
namespace {

// Read: an item without a value (no result, or a failed status).
void NoteFailedReads(CDtmWindow* window, const ItemCollection& items, const ItemValueResultCollection& results) {
  // The container's window pointer is null until CreateRuntimeContainer has stored a page object,
  // so an access made before that leaves nothing noted.
  if (window == nullptr) return;
  for (const Item& item : items) {
    const ItemValueResult* result = results.Find(item.GetName());
    // A missing result counts as a failure just like a negative status; zero and positive statuses
    // pass. For items A, B and C with results A = 0 and B = -1 only, B and C are noted.
    if (result == nullptr || result->GetStatus() < 0) window->NoteFailedAccess(item.GetName());
  }
}

// Write: an item the device refused or did not answer.
void NoteFailedWrites(CDtmWindow* window, const ItemValueCollection& values, const ItemResultCollection& results) {
  if (window == nullptr) return;
  for (const ItemValue& value : values) {
    const ItemResult* result = results.Find(value.GetName());
    // Write statuses are judged by IsFailedAccess, not by their sign as reads are, so a change to
    // what counts as a refusal has to be made there.
    if (result == nullptr || IsFailedAccess(result->GetStatus())) window->NoteFailedAccess(value.GetName());
  }
}

// The same for one item and the call's answer.
void NoteFailedRead(CDtmWindow* window, const Item& item, long answer, const ItemValueResult& result) {
  // A negative answer is enough by itself: the item is then noted whatever status the result
  // object holds.
  if (window != nullptr && (answer < 0 || result.GetStatus() < 0)) window->NoteFailedAccess(item.GetName());
}

// Write counterpart of NoteFailedRead: it combines the sign of the call's answer with
// IsFailedAccess on the item's status.
void NoteFailedWrite(CDtmWindow* window, const ItemValue& value, long answer, const ItemResult& result) {
  if (window != nullptr && (answer < 0 || IsFailedAccess(result.GetStatus()))) window->NoteFailedAccess(value.GetName());
}

}  // namespace

long DtmGuiContainerBase::Read(SAFEARRAY* items, std::wstring requestId, Callback* callback, int priority) {
  ModuleContextScope context;
  // The request id is moved into the exchange and must not be used after this call. The answer
  // goes back unchanged and no item is noted here; the window is told of failures only by the
  // ReadItem, ReadItems, WriteItem and WriteItems methods below.
  return _DataExchange.Read(items, std::move(requestId), callback, priority);
}

long DtmGuiContainerBase::Write(SAFEARRAY* values, std::wstring requestId, Callback* callback, int priority) {
  ModuleContextScope context;
  return _DataExchange.Write(values, std::move(requestId), callback, priority);
}

void DtmGuiContainerBase::CancelCallback(std::wstring requestId) {
  ModuleContextScope context;
  _DataExchange.CancelCallback(std::move(requestId));
}

void DtmGuiContainerBase::CancelAllCallbacks() { _DataExchange.CancelAllCallbacks(); }

// This overload returns the exchange's status code where the others return its answer, and it
// leaves the item collection untouched. Failed items are still noted before the return.
StatusCode DtmGuiContainerBase::ReadItems(const ItemCollection& items, ItemValueResultCollection& results) {
  const StatusCode status = _DataExchange.ReadItemsStatus(items, results);
  NoteFailedReads(_DtmWindow, items, results);
  return status;
}

long DtmGuiContainerBase::ReadItems(std::wstring requestId, ItemCollection& items, ItemValueResultCollection& results) {
  ModuleContextScope context;
  const long answer = _DataExchange.ReadItems(std::move(requestId), items, results);
  // The answer itself is not looked at here. If the call failed and left the results empty, the
  // lookup finds nothing and each item is noted.
  NoteFailedReads(_DtmWindow, items, results);
  return answer;
}

long DtmGuiContainerBase::ReadItems(ItemCollection& items, ItemValueResultCollection& results) {
  ModuleContextScope context;
  const long answer = _DataExchange.ReadItems(items, results);
  NoteFailedReads(_DtmWindow, items, results);
  return answer;
}

long DtmGuiContainerBase::ReadItem(std::wstring requestId, Item& item, ItemValueResult& result) {
  ModuleContextScope context;
  const long answer = _DataExchange.ReadItem(std::move(requestId), item, result);
  // The results are checked only after the exchange has returned, because both the answer and the
  // filled result decide whether the item is noted.
  NoteFailedRead(_DtmWindow, item, answer, result);
  return answer;
}

long DtmGuiContainerBase::ReadItem(Item& item, ItemValueResult& result) {
  ModuleContextScope context;
  const long answer = _DataExchange.ReadItem(item, result);
  NoteFailedRead(_DtmWindow, item, answer, result);
  return answer;
}

long DtmGuiContainerBase::WriteItem(ItemValue& value, ItemResult& result) {
  ModuleContextScope context;
  const long answer = _DataExchange.WriteItem(value, result);
  // The caller still receives the exchange's own answer; noting the item is a side step that does
  // not alter it.
  NoteFailedWrite(_DtmWindow, value, answer, result);
  return answer;
}

long DtmGuiContainerBase::WriteItems(ItemValueCollection& values, ItemResultCollection& results) {
  ModuleContextScope context;
  const long answer = _DataExchange.WriteItems(values, results);
  // As with reads, a value that has no entry in the results is treated as refused.
  NoteFailedWrites(_DtmWindow, values, results);
  return answer;
}

long DtmGuiContainerBase::WriteItemsAsync(ItemValueCollection& values, ItemResultCollection& results,
                                          ReadWriteCallbackInterface* callback) {
  ModuleContextScope context;
  // The exchange gets the caller's callback, and the results are not examined on return, so the
  // window hears nothing from this path.
  return _DataExchange.WriteItemsAsync(values, results, callback);
}

HRESULT DtmGuiContainerBase::ReadAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) {
  ModuleContextScope context;
  // The raw array, id and status are handed on without conversion; matching them to a request is
  // left to the exchange.
  return _DataExchange.ReadAsyncCallback(results, requestId, status);
}

HRESULT DtmGuiContainerBase::WriteAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) {
  ModuleContextScope context;
  return _DataExchange.WriteAsyncCallback(results, requestId, status);
}

}  // namespace DtmLib
