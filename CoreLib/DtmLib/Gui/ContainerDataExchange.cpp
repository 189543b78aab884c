/*
 * Carries item reads and writes between a GUI container and its DTM object over COM. A request's
 * callback is registered under the request id in _CallbackMap, queued through IGenericDtm2 and
 * then waited on. The answer comes back in two halves: AcceptCompletion fills the callback and
 * posts its address to the container window, and DeliverCompletion takes it from that message and
 * runs its handler. _CallbackLock guards both _CallbackMap and _PostedCallbacks, while
 * _IOAcceptable is tested along the way so that work is cancelled once it is off. SetGenericDtm
 * has to supply an object with IGenericDtm2 before Read or Write can queue anything.
 */
#include "CoreLib/DtmLib/Gui/ContainerDataExchange.h"

#include <log4cxx/logger.h>
#include <log4cxx/spi/location/locationinfo.h>

#include <sstream>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/com/recordinfo.h"
#include "platform/win/window.h"

namespace DtmLib {

// The values serve as indexes into kContainerOperationNames and as keys of _Signatures, so both
// lists must keep the same order. Count has no name of its own; it is the bound of the
// constructor's loop and has to stay last.
enum class ContainerDataExchange::Operation : int {
  Read,
  Write,
  CancelCallback,
  CancelAllCallbacks,
  ReadItems,
  ReadItem,
  WriteItems,
  WriteItem,
  WriteItemsAsync,
  AsyncReadItems,
  AsyncReadItemsLocal,
  ReadAsyncCallback,
  WriteAsyncCallback,
  OnAsyncReadCallback,
  OnAsyncWriteCallback,
  Count,
};

namespace {

// The texts of the two completion kinds that differ only by name.
struct ContainerCompletionTexts {
  const char* nullCallback;      // first half, no entry or no results array
  const char* cancelled;         // first half, callback cancelled meanwhile
  const char* conversionFailed;  // first half, result array not converted
  const char* messageNull;       // second half, message without callback
  const char* messageCancelled;  // second half, callback cancelled meanwhile
  const char* handlerFailed;     // second half, the page's handler threw
};

// The cancelled and conversionFailed texts are prefixes: AcceptCompletion appends the request id
// to the one and the numeric HRESULT to the other.
constexpr ContainerCompletionTexts kContainerReadTexts{
    "IDtmActiveXControl::ReadAsyncCallback Callback or resultCollection null",
    "IDtmActiveXControl::ReadAsyncCallback Callback Cancelled for ReuestId   ",
    "IDtmActiveXControl::ReadAsyncCallback ItemValueResultCollection:: "
    "\t\t\t\t\t\t\t\t\t\t\t\t FromSafeArray failed hr = ",
    "IDtmActiveXControl::OnAsyncReadCallback Callback null",
    "IDtmActiveXControl::OnAsyncReadCallback Callback cancelled OSCancelled",
    "ERROR on pCallback->ReadCall()",
};

constexpr ContainerCompletionTexts kContainerWriteTexts{
    "IDtmActiveXControl::WriteAsyncCallback Callback or resultCollection null",
    "IDtmActiveXControl::WriteAsyncCallback Callback Cancelled for ReuestId ",
    "IDtmActiveXControl::WriteAsyncCallback ItemResultCollection:: "
    "\t\t\t\t\t\t\t\t\t\t\t\t FromSafeArray failed hr = ",
    "IDtmActiveXControl::OnAsyncWriteCallback Callback null",
    "IDtmActiveXControl::OnAsyncWriteCallback Callback cancelled OSCancelled",
    "Error while pCallback->WriteCall()",
};

constexpr const char* kContainerOperationNames[] = {
    "Read",
    "Write",
    "CancelCallback",
    "CancelAllCallbacks",
    "ReadItems",
    "ReadItem",
    "WriteItems",
    "WriteItem",
    "WriteItemsAsync",
    "AsyncReadItems",
    "AsyncReadItemsLocal",
    "ReadAsyncCallback",
    "WriteAsyncCallback",
    "OnAsyncReadCallback",
    "OnAsyncWriteCallback",
};

constexpr const wchar_t* kDeniedWriteText = L"Frame application denied write access. Data exchange impossible!!!";

// HRESULT is a signed long, so the text is decimal and negative for failures: E_FAIL (0x80004005)
// becomes "-2147467259".
std::string ContainerHresultText(HRESULT hr) {
  std::ostringstream out;
  out << hr;
  return out.str();
}

// Counts one nested Read or Write on the container's DtmGui marks; the count
// goes down again on every way out (also by exception).
class ContainerNestingMark {
 public:
  // Both arguments are kept by reference, so the DtmGui that owns them has to outlive the mark.
  // With one Read running inside another the counter reaches 2; the inner Release returns 1, which
  // Read logs, and the outer one returns 0.
  ContainerNestingMark(int& counter, bool& inProgress) : counter_(counter), inProgress_(inProgress) { ++counter_; }
  ~ContainerNestingMark() { Release(); }
  ContainerNestingMark(const ContainerNestingMark&) = delete;
  ContainerNestingMark& operator=(const ContainerNestingMark&) = delete;
  // Ends the mark now; the remaining count. `clearInProgress` false leaves
  // the in-progress flag alone (a call that never set it).
  int Release(bool clearInProgress = true) {
    // The guard makes a second call harmless: after an explicit Release the destructor neither
    // counts down again nor touches the flag.
    if (!released_) {
      released_ = true;
      --counter_;
      if (clearInProgress) inProgress_ = false;
    }
    return counter_;
  }

 private:
  int& counter_;
  bool& inProgress_;
  bool released_ = false;
};

}  // namespace

ContainerDataExchange::ContainerDataExchange(DtmGui& gui, std::string className)
    : _Gui(gui), _ClassName(std::move(className)) {
  _Gui._ReadInProgress = false;
  _Gui._WriteInProgress = false;
  // Builds each signature once, so that Log only has to look it up. With the class name "Foo",
  // index 0 gives "DtmLib::DtmGuiImpl<Foo>::Read()". The member _ClassName is used because the
  // parameter has been moved from by now.
  for (int i = 0; i < static_cast<int>(Operation::Count); ++i) {
    _Signatures[i] = "DtmLib::DtmGuiImpl<" + _ClassName + ">::" + kContainerOperationNames[i] + "()";
  }
}

// Only drops this object's references and does not call Cancel. A callback that someone else still
// shares stays alive.
ContainerDataExchange::~ContainerDataExchange() {
  std::map<std::wstring, std::shared_ptr<Callback>> table;
  std::multimap<const Callback*, std::shared_ptr<Callback>> posted;
  {
    platform::win::CriticalSectionLock lock(_CallbackLock);
    table.swap(_CallbackMap);
    posted.swap(_PostedCallbacks);
  }
  // Freed outside the lock: a callback's destructor runs no code of ours.
}

void ContainerDataExchange::Log(const log4cxx::LevelPtr& level, Operation operation, const std::string& text,
                                const char* file, int line, const char* function) const {
  log4cxx::LoggerPtr& logger = Logger();
  // Tested first, so that a disabled level costs neither the signature lookup nor the building of
  // a location.
  if (!logger->isEnabledFor(level)) return;
  auto signature = _Signatures.find(static_cast<int>(operation));
  // The prepared signature replaces the function name passed in. The pointer stays valid during
  // the logging call because the string belongs to _Signatures.
  if (signature != _Signatures.end()) function = signature->second.c_str();
  logger->forcedLog(level, text,
                    log4cxx::spi::LocationInfo(file, log4cxx::spi::LocationInfo::calcShortFileName(file), function, line));
}

void ContainerDataExchange::SetGenericDtm(IGenericDtm* genericDtm) {
  _GenericDtmPtr = genericDtm;
  // Cleared before the query, so that a null object, or one without IGenericDtm2, does not leave
  // the previous object's interface behind. Read and Write throw E_POINTER while this pointer is
  // empty.
  _GenericDtm2Ptr.Reset();
  if (_GenericDtmPtr) _GenericDtmPtr.As(&_GenericDtm2Ptr);
}

size_t ContainerDataExchange::GetPendingRequestCount() {
  platform::win::CriticalSectionLock lock(_CallbackLock);
  // Requests whose completion has been posted but not yet delivered are counted too, because their
  // entry stays in the table until DeliverCompletion removes it.
  return _CallbackMap.size();
}

bool ContainerDataExchange::HasPendingRequest(const std::wstring& requestId) {
  platform::win::CriticalSectionLock lock(_CallbackLock);
  return _CallbackMap.find(requestId) != _CallbackMap.end();
}

// There are three outcomes: an empty pointer when the object simply lacks the interface, which
// callers must test for, the provider itself, or a ComError when there is no DTM object or the
// query fails in another way.
com::ComPtr<ITypeInfoProvider> ContainerDataExchange::QueryTypeInfoProvider() const {
  if (!_GenericDtmPtr) throw com::ComError(E_POINTER, L"the container has no DTM object");
  com::ComPtr<ITypeInfoProvider> provider;
  const HRESULT hr = _GenericDtmPtr.As(&provider);
  if (hr == E_NOINTERFACE) return {};
  if (FAILED(hr)) throw com::ComError(hr, L"ITypeInfoProvider query failed");
  return provider;
}

// ---------------------------------------------------------------------------
// The request table

void ContainerDataExchange::AddCallback(std::wstring requestId, std::shared_ptr<Callback> callback) {
  BlockEntryLog trace("DtmGui::AddCallback");
  platform::win::CriticalSectionLock lock(_CallbackLock);
  // A second request with the same id replaces the first one's entry. RemoveEntry compares
  // callbacks for this reason, so the end of the older request cannot take out the newer entry.
  _CallbackMap.insert_or_assign(std::move(requestId), std::move(callback));
}

// Returns the callback for the id, or null, and leaves the entry in the table. It has to stay
// there while the completion message is under way, so that the cancel paths still find it;
// DeliverCompletion takes it out through RemoveEntry.
std::shared_ptr<Callback> ContainerDataExchange::GetAndRemoveCallback(std::wstring requestId) {
  BlockEntryLog trace("DtmGui::GetAndRemoveCallback");
  platform::win::CriticalSectionLock lock(_CallbackLock);
  auto it = _CallbackMap.find(requestId);
  return it == _CallbackMap.end() ? nullptr : it->second;
}

// Removes the entry only if it still belongs to the given callback, and tells whether it did. If
// "A" was registered with c1 and then again with c2, removing "A" for c1 returns false and c2
// stays. DeliverCompletion uses the result to recognise a request that was already delivered.
bool ContainerDataExchange::RemoveEntry(const std::wstring& requestId, const Callback* callback) {
  platform::win::CriticalSectionLock lock(_CallbackLock);
  auto it = _CallbackMap.find(requestId);
  if (it == _CallbackMap.end() || it->second.get() != callback) return false;
  _CallbackMap.erase(it);
  return true;
}

// Asks the DTM object to drop the request from its queue, and does nothing without IGenericDtm2.
// EndWait calls it after leaving its own locked block.
void ContainerDataExchange::WithdrawRequest(const std::wstring& requestId) {
  if (_GenericDtm2Ptr) _GenericDtm2Ptr->RemoveRequestFromQueueByRequestID(com::Bstr(requestId).get());
}

// Takes the entry out and cancels its callback; an unknown id is ignored. The DTM queue is not
// touched here: for a synchronous request EndWait withdraws it once the wait has ended.
void ContainerDataExchange::CancelCallback(std::wstring requestId) {
  BlockEntryLog trace("IDtmActiveXControl::CancelCallback");
  ModuleContextScope scope;
  std::shared_ptr<Callback> cancelled;  // freed after the lock is left
  platform::win::CriticalSectionLock lock(_CallbackLock);
  auto it = _CallbackMap.find(requestId);
  if (it == _CallbackMap.end()) return;
  cancelled = std::move(it->second);
  _CallbackMap.erase(it);
  // Cancelled while the lock is held, so AcceptCompletion, which holds the same lock throughout,
  // cannot be filling this callback at the same moment.
  if (cancelled) cancelled->Cancel();
}

void ContainerDataExchange::CancelAllCallbacks() {
  std::map<std::wstring, std::shared_ptr<Callback>> cancelled;
  {
    platform::win::CriticalSectionLock lock(_CallbackLock);
    // The swap empties the table in one step. The local map then keeps the callbacks alive, and
    // the ids available, for the withdrawal after the lock is left.
    cancelled.swap(_CallbackMap);
    for (auto& [requestId, callback] : cancelled) {
      if (callback) callback->Cancel();
    }
  }
  // The DTM object is asked outside the table's lock: its queue has locks of
  // its own, and no completion can find these entries any more.
  com::ComPtr<IGenericDtm2> queue;
  if (_GenericDtmPtr) _GenericDtmPtr.As(&queue);
  if (!queue) return;
  for (const auto& [requestId, callback] : cancelled) {
    if (callback) queue->RemoveRequestFromQueueByRequestID(com::Bstr(requestId).get());
  }
}

// ---------------------------------------------------------------------------
// Read and Write

HRESULT ContainerDataExchange::Read(SAFEARRAY* items, std::wstring requestId, Callback* callback, int priority) {
  // The shared_ptr takes ownership of the raw pointer: the caller must not delete it afterwards,
  // nor hand the same pointer in a second time, since each call would create a separate owner.
  return Read(items, std::move(requestId), std::shared_ptr<Callback>(callback), priority);
}

HRESULT ContainerDataExchange::Write(SAFEARRAY* values, std::wstring requestId, Callback* callback, int priority) {
  return Write(values, std::move(requestId), std::shared_ptr<Callback>(callback), priority);
}

// Returns E_POINTER without a callback, S_FALSE with the callback cancelled when I/O is not
// accepted, and otherwise what the DTM object answered. S_OK therefore says that the request was
// queued, not that values arrived; a synchronous caller must look at the callback's state as well.
HRESULT ContainerDataExchange::Read(SAFEARRAY* items, std::wstring requestId, std::shared_ptr<Callback> callback,
                                    int priority) {
  BlockEntryLog trace("IDtmActiveXControl::Read");
  ModuleContextScope scope;
  if (!callback) return E_POINTER;
  if (!_IOAcceptable.load()) {
    callback->Cancel();
    return S_FALSE;
  }
  // The mark is set only after the early returns, so a rejected call never shows in the counter.
  // Its destructor also covers the throw below and exceptions out of QueueAndWait.
  ContainerNestingMark mark(_Gui._ReadCounter, _Gui._ReadInProgress);
  _Gui._ReadInProgress = true;
  if (!_GenericDtm2Ptr) throw com::ComError(E_POINTER, L"the container has no IGenericDtm2");
  const HRESULT hr = QueueAndWait(Completion::Read, items, requestId, callback, priority);

  const int remaining = mark.Release();
  if (remaining > 0)
    Log(log4cxx::Level::getInfo(), Operation::Read,
        "IDtmActiveXControl::Read  _ReadCounter" + std::to_string(remaining));
  return hr;
}

// Works like Read, but first needs the DTM object's data-set lock. A refused lock also returns
// S_OK; it shows only in the callback, which stays pending with the status kDataSetNotLocked.
// WriteItems and WriteItemsAsync test for that pair.
HRESULT ContainerDataExchange::Write(SAFEARRAY* values, std::wstring requestId, std::shared_ptr<Callback> callback,
                                     int priority) {
  BlockEntryLog trace("IDtmActiveXControl::Write");
  ModuleContextScope scope;
  if (!callback) return E_POINTER;
  if (!_IOAcceptable.load()) {
    callback->Cancel();
    return S_FALSE;
  }
  ContainerNestingMark mark(_Gui._WriteCounter, _Gui._WriteInProgress);
  if (!_GenericDtm2Ptr) throw com::ComError(E_POINTER, L"the container has no IGenericDtm2");

  VARIANT_BOOL granted = VARIANT_FALSE;
  const HRESULT locked = _GenericDtm2Ptr->LockDataSet(&granted);
  if (FAILED(locked) || granted == VARIANT_FALSE) {
    Log(log4cxx::Level::getError(), Operation::Write, "LockDataSet failed!");
    _GenericDtm2Ptr->ReportErrorMessageToFrame(com::Bstr(kDeniedWriteText).get());
    callback->SetStatusCode(Status::kDataSetNotLocked);
    // This call has not set the in-progress flag yet, so it must leave it alone; an outer Write
    // may still be relying on it.
    const int remaining = mark.Release(false);
    Log(log4cxx::Level::getInfo(), Operation::Write,
        "IDtmActiveXControl::Write LockDataSet failed _WriteCounter" + std::to_string(remaining));
    return S_OK;
  }
  _Gui._WriteInProgress = true;
  // Tested a second time because I/O may have been switched off while LockDataSet was running.
  if (!_IOAcceptable.load()) {
    Log(log4cxx::Level::getError(), Operation::Write, "IDtmActiveXControl::Write IO not Acceptable returning.");
    const int remaining = mark.Release();
    Log(log4cxx::Level::getInfo(), Operation::Write,
        "IDtmActiveXControl::Write  IO not Acceptable _WriteCounter" + std::to_string(remaining));
    return E_FAIL;
  }

  const HRESULT hr = QueueAndWait(Completion::Write, values, requestId, callback, priority);

  const int remaining = mark.Release();
  if (remaining > 0) {
    Log(log4cxx::Level::getInfo(), Operation::Write,
        "IDtmActiveXControl::Write   _WriteCounter" + std::to_string(remaining));
  }
  return hr;
}

// Shared by both directions: registers the callback, queues the request and waits on the callback.
// The array is only passed on here; the caller keeps it and must hold it until the call returns.
HRESULT ContainerDataExchange::QueueAndWait(Completion kind, SAFEARRAY* array, const std::wstring& requestId,
                                            const std::shared_ptr<Callback>& callback, int priority) {
  // Registered before the request is queued, because the completion may arrive before ReadAsync2
  // or WriteAsync2 returns. AcceptCompletion would find no entry then and drop the answer.
  AddCallback(requestId, callback);
  HRESULT hr = E_FAIL;
  try {
    // Built inside the try block, so that a failure here also takes the entry out again before the
    // exception goes on.
    const com::Bstr invokeId(_InvokeId);
    const com::Bstr id(requestId);
    hr = kind == Completion::Read ? _GenericDtm2Ptr->ReadAsync2(array, invokeId.get(), id.get(), priority)
                                  : _GenericDtm2Ptr->WriteAsync2(array, invokeId.get(), id.get(), priority);
  } catch (...) {
    RemoveEntry(requestId, callback.get());
    throw;
  }
  // Only S_OK counts as queued. Any other code, even a success code such as S_FALSE, goes to the
  // branch that removes the entry.
  if (hr == S_OK) {
    const SyncWaitOperation outcome = callback->Wait();
    // An asynchronous callback keeps its table entry after this method returns, because its
    // completion is still to come. Only a synchronous request is finished together with its wait.
    if (!callback->IsAsynchronous()) EndWait(requestId, callback, outcome);
  } else {
    Log(log4cxx::Level::getError(), kind == Completion::Read ? Operation::Read : Operation::Write,
        kind == Completion::Read ? "IDtmActiveXControl::Read Generic Dtm ReadAsync Failed"
                                 : "IDtmActiveXControl::Write Generic Dtm ReadAsync Failed");
    // Nothing was queued, so nothing will ever complete the entry.
    RemoveEntry(requestId, callback.get());
  }
  return hr;
}

// Closes a synchronous request whose wait is over. A completed one needs nothing more. Otherwise
// the callback is cancelled unless it already is, its entry is removed and the request is
// withdrawn from the DTM queue.
void ContainerDataExchange::EndWait(const std::wstring& requestId, const std::shared_ptr<Callback>& callback,
                                    SyncWaitOperation outcome) {
  {
    platform::win::CriticalSectionLock lock(_CallbackLock);
    if (callback->GetState() == Callback::kCompleted) return;
    // No completion: the callback is closed under the table's lock, so a
    // completion arriving now finds it cancelled or gone and never fills it.
    if (callback->GetState() != Callback::kCancelled) {
      callback->Cancel();
      // The status is what lets ReadItems and WriteItems tell a time-out from an aborted wait; it
      // is set after Cancel, so it is the value that remains.
      if (outcome == SyncWaitOperation::TimedOut) callback->SetStatusCode(Status::kTimeout);
    }
    // RemoveEntry takes the same lock again on the same thread, which a Windows critical section
    // allows.
    RemoveEntry(requestId, callback.get());
  }
  // Nobody waits for the request any more.
  WithdrawRequest(requestId);
}

// ---------------------------------------------------------------------------
// Synchronous reads

HRESULT ContainerDataExchange::ReadItems(std::wstring requestId, ItemCollection& items,
                                         ItemValueResultCollection& results) {
  BlockEntryLog trace("IDtmActiveXControl::ReadItems");
  ModuleContextScope scope;
  com::ComPtr<ITypeInfoProvider> provider = QueryTypeInfoProvider();
  if (!provider) {
    Log(log4cxx::Level::getError(), Operation::ReadItems, "IDtmActiveXControl::ReadItems : typeInfoProvider Null  ");
    return E_FAIL;
  }
  com::ComPtr<IRecordInfo> record;
  provider->GetRecordInfo(com::Bstr(L"DataItem").get(), record.Out());
  // Without a record description the array stays null and the DTM object
  // refuses the request.
  com::SafeArray array(record ? ItemCollection::ToSafeArray(items, record.get()) : nullptr);

  auto callback = std::make_shared<SyncCallback>();
  callback->SetTimeout(_TransactionTimeOut);
  HRESULT hr = Read(array.get(), requestId, callback, kSynchronousRequestPriority);
  // S_OK only means that the request was queued, so a wait that ended without completion is turned
  // into a code of its own here: one for a time-out, another for everything else.
  if (hr == S_OK && callback->GetState() != Callback::kCompleted) {
    hr = callback->GetStatusCode() == Status::kTimeout ? kSyncRequestTimedOut : kSyncRequestAborted;
  }
  if (hr < 0) {
    Log(log4cxx::Level::getError(), Operation::ReadItems,
        "IDtmActiveXControl::ReadItems Read Failed hr = " + ContainerHresultText(hr));
    return hr;
  }
  // When I/O was not accepted, Read cancels the callback and returns S_FALSE, which passes the
  // test above. A cancelled callback leaves the caller's results as they were.
  if (callback->GetState() != Callback::kCancelled) results = callback->GetReadResults();
  return hr;
}

HRESULT ContainerDataExchange::ReadItems(ItemCollection& items, ItemValueResultCollection& results) {
  BlockEntryLog trace("IDtmActiveXControl::ReadItems");
  // A fresh GUID as id keeps this request from replacing another one's table entry.
  return ReadItems(CreateGuidString(), items, results);
}

StatusCode ContainerDataExchange::ReadItemsStatus(const ItemCollection& items, ItemValueResultCollection& results) {
  // ReadItems takes a non-const reference, so it works on a copy and the caller's collection stays
  // as it is.
  ItemCollection requested = items;
  return ReadItems(requested, results) >= 0 ? Status::kSuccess : Status::kGeneralFailure;
}

namespace {

// The single-item form of a read: the result of the item's name from a
// non-empty result collection (an empty result when the name is missing).
template <class ReadFunction>
HRESULT ContainerReadOneItem(const Item& item, ItemValueResult& result, ReadFunction read, bool& missing) {
  ItemCollection items;
  items.Add(item);
  ItemValueResultCollection results;
  const HRESULT hr = read(items, results);
  // A successful code with an empty collection counts as missing too. The result then stays
  // untouched while hr still goes back as it came, so the caller may see S_FALSE and no new value.
  missing = hr < 0 || results.empty();
  if (!missing) result = results[item.GetName()];
  return hr;
}

}  // namespace

HRESULT ContainerDataExchange::ReadItem(std::wstring requestId, const Item& item, ItemValueResult& result) {
  BlockEntryLog trace("IDtmActiveXControl::ReadItem");
  ModuleContextScope scope;
  bool missing = false;
  const HRESULT hr = ContainerReadOneItem(
      item, result,
      [&](ItemCollection& items, ItemValueResultCollection& results) { return ReadItems(requestId, items, results); },
      missing);
  if (missing) {
    Log(log4cxx::Level::getError(), Operation::ReadItem,
        "IDtmActiveXControl::ReadItem : either resultCollection or resultCollection[0] is NULL");
  }
  return hr;
}

HRESULT ContainerDataExchange::ReadItem(const Item& item, ItemValueResult& result) {
  BlockEntryLog trace("IDtmActiveXControl::ReadItem");
  ModuleContextScope scope;
  bool missing = false;
  const HRESULT hr = ContainerReadOneItem(
      item, result,
      [&](ItemCollection& items, ItemValueResultCollection& results) { return ReadItems(items, results); }, missing);
  if (missing) {
    Log(log4cxx::Level::getError(), Operation::ReadItem,
        "IDtmActiveXControl::ReadItem : either resultCollection or resultCollection[0] is NULL");
  }
  return hr;
}

// ---------------------------------------------------------------------------
// Writes

namespace {

// Steps shared by the synchronous and the asynchronous write: the record
// description and the "DataItemValue" array, or null (logged).
template <class LogFunction>
SAFEARRAY* ContainerWriteArray(ITypeInfoProvider* provider, const ItemValueCollection& values, LogFunction log) {
  if (provider == nullptr) {
    log("IDtmActiveXControl::WriteItems : typeInfoProvider Null  ");
    return nullptr;
  }
  com::ComPtr<IRecordInfo> record;
  const HRESULT hr = provider->GetRecordInfo(com::Bstr(L"DataItemValue").get(), record.Out());
  if (FAILED(hr) || !record) {
    // A call that succeeds but yields no record is logged as E_POINTER, so the text does not show
    // a success code for a failed step.
    log("IDtmActiveXControl::WriteItems : typeInfoProvider GetRecordInfo Failed \t\t\t\t\t\t\t\t\t\t\t  hr = " +
        ContainerHresultText(FAILED(hr) ? hr : E_POINTER));
    return nullptr;
  }
  // The array passes to the caller; WriteItems and WriteItemsAsync put it straight into a
  // com::SafeArray.
  SAFEARRAY* array = ItemValueCollection::ToSafeArray(values, record.get());
  if (array == nullptr) log("IDtmActiveXControl::WriteItems :  ItemValueCollection::ToSafeArray  Failed");
  return array;
}

}  // namespace

// Returns S_OK for refused, failed and timed-out writes as well. The outcome of each value stands
// in results, so callers have to look there and not at the return code.
HRESULT ContainerDataExchange::WriteItems(ItemValueCollection& values, ItemResultCollection& results) {
  BlockEntryLog trace("IDtmActiveXControl::WriteItems");
  ModuleContextScope scope;
  com::ComPtr<ITypeInfoProvider> provider = QueryTypeInfoProvider();
  com::SafeArray array(ContainerWriteArray(provider.get(), values, [this](const std::string& text) {
    Log(log4cxx::Level::getError(), Operation::WriteItems, text);
  }));
  // Every submitted value that the write gives no result for failed: a
  // refused write never reads as a write without anything to report.
  auto failTheRest = [&values, &results](StatusCode failure) {
    for (const ItemValue& value : values) {
      // Results that are already present are kept. If A and B were submitted and the completion
      // names only A, A keeps its own status and B is added with the failure.
      if (!results.Contains(value.GetName())) results.Add(ItemResult(value.GetName(), failure));
    }
  };
  if (!array.get()) {
    failTheRest(Status::kGeneralFailure);
    return S_OK;
  }

  auto callback = std::make_shared<SyncCallback>();
  callback->SetTimeout(_TransactionTimeOut);
  const HRESULT hr = Write(array.get(), CreateGuidString(), callback, kSynchronousRequestPriority);
  // S_FALSE lands here too: Write returns it when I/O is not accepted, and no value was written
  // then.
  if (hr != S_OK) {
    Log(log4cxx::Level::getError(), Operation::WriteItems,
        "IDtmActiveXControl::WriteItems : Write Failed hr = " + ContainerHresultText(hr));
    failTheRest(Status::kGeneralFailure);
    return S_OK;
  }
  results = callback->GetWriteResults();
  // The status alone would not do, because AcceptCompletion copies whatever status the DTM object
  // sends. Only together with the pending state does it mean that Write stopped at the lock.
  if (callback->GetStatusCode() == Status::kDataSetNotLocked && callback->GetState() == Callback::kPending) {
    // The frame refused the data-set lock: nothing was queued.
    for (const ItemValue& value : values) results.Add(ItemResult(value.GetName(), Status::kDataSetNotLocked));
  } else if (callback->GetState() != Callback::kCompleted) {
    // No completion (time-out, aborted or cancelled wait).
    failTheRest(callback->GetStatusCode() == Status::kTimeout ? Status::kTimeout : Status::kGeneralFailure);
  } else {
    // A completion that leaves values out.
    failTheRest(Status::kGeneralFailure);
  }
  return S_OK;
}

// Writes through a collection of one value. Exceptions are logged and not passed on, and S_OK is
// returned even then; result changes only if an entry with the value's name was found.
HRESULT ContainerDataExchange::WriteItem(ItemValue& value, ItemResult& result) {
  BlockEntryLog trace("IDtmActiveXControl::WriteItem");
  ModuleContextScope scope;
  try {
    ItemValueCollection values;
    values.Add(value);
    ItemResultCollection results;
    WriteItems(values, results);
    if (const ItemResult* found = results.Find(value.GetName())) result = *found;
  } catch (...) {
    Log(log4cxx::Level::getError(), Operation::WriteItem, "IDtmActiveXControl::WriteItem Exception Caught");
  }
  return S_OK;
}

HRESULT ContainerDataExchange::WriteItemsAsync(ItemValueCollection& values, ItemResultCollection& /*results*/,
                                               ReadWriteCallbackInterface* target) {
  BlockEntryLog trace("IDtmActiveXControl::WriteItems");
  ModuleContextScope scope;
  com::ComPtr<ITypeInfoProvider> provider = QueryTypeInfoProvider();
  com::SafeArray array(ContainerWriteArray(provider.get(), values, [this](const std::string& text) {
    Log(log4cxx::Level::getError(), Operation::WriteItemsAsync, text);
  }));
  if (!array.get()) return S_OK;

  // The callback is shared with the request table, so it outlives this method while the request is
  // under way. The id is kept in a variable because a completion without a queued request must be
  // registered under it again.
  auto callback = std::make_shared<AsyncCallback>(target);
  const std::wstring requestId = CreateGuidString();
  const HRESULT hr = Write(array.get(), requestId, callback, kSynchronousRequestPriority);
  if (hr != S_OK) {
    Log(log4cxx::Level::getError(), Operation::WriteItemsAsync,
        "IDtmActiveXControl::WriteItems : Write Failed hr = " + ContainerHresultText(hr));
  }
  // A write that was never queued would leave its target waiting for ever:
  // it completes now, through the completion message, with its status.
  if (hr == S_OK && callback->GetStatusCode() == Status::kDataSetNotLocked &&
      callback->GetState() == Callback::kPending) {
    CompleteUnqueuedWrite(requestId, callback, values, Status::kDataSetNotLocked);
  } else if (FAILED(hr) && _IOAcceptable.load()) {
    // S_FALSE is no failure code and does not come here: Write has already cancelled the callback
    // when it returns that for I/O not accepted. The extra test covers I/O being switched off
    // during the call.
    CompleteUnqueuedWrite(requestId, callback, values, Status::kGeneralFailure);
  }
  return S_OK;
}

// Imitates what AcceptCompletion does for a real answer: every value gets a result with the given
// status, and the callback is posted like any other. The target is thus called from the message
// handler and not from within WriteItemsAsync.
void ContainerDataExchange::CompleteUnqueuedWrite(const std::wstring& requestId,
                                                  const std::shared_ptr<Callback>& callback,
                                                  const ItemValueCollection& values, StatusCode status) {
  ItemResultCollection results;
  for (const ItemValue& value : values) results.Add(ItemResult(value.GetName(), status));
  // Held until the message is posted: PostCompletion relies on its caller holding this lock, and
  // no cancel can slip in between filling and registering the callback.
  platform::win::CriticalSectionLock lock(_CallbackLock);
  callback->SetContext(requestId);
  callback->SetStatusCode(status);
  callback->SetWriteResults(results);
  // Registered like a queued request, so that CancelCallback and the closing
  // paths still reach it until the message is handled.
  _CallbackMap.insert_or_assign(requestId, callback);
  PostCompletion(Completion::Write, callback);
}

// ---------------------------------------------------------------------------
// Asynchronous reads

void ContainerDataExchange::AsyncReadItems(std::wstring requestId, ItemCollection& items,
                                           ReadWriteCallbackInterface* target) {
  BlockEntryLog trace("DtmGuiImpl::AsyncReadItems");
  ModuleContextScope scope;
  com::ComPtr<ITypeInfoProvider> provider = QueryTypeInfoProvider();
  if (!provider) {
    Log(log4cxx::Level::getError(), Operation::AsyncReadItems,
        "IDtmActiveXControl::ReadItems : typeInfoProvider Null  ");
    return;
  }
  com::ComPtr<IRecordInfo> record;
  provider->GetRecordInfo(com::Bstr(L"DataItem").get(), record.Out());
  // An empty request ends here; nothing is registered or queued, and the target is not called.
  if (items.empty()) return;
  com::SafeArray array(record ? ItemCollection::ToSafeArray(items, record.get()) : nullptr);
  Read(array.get(), requestId, std::make_shared<AsyncCallback>(target), kRefreshReadPriority);
  Log(log4cxx::Level::getDebug(), Operation::AsyncReadItems,
      "DtmUIBase::AsyncReadItems RequestId " + Narrow(requestId));
}

void ContainerDataExchange::AsyncReadItemsLocal(std::wstring context, ItemCollection& items) {
  BlockEntryLog trace("DtmGuiImpl::AsyncReadItemsLocal");
  ModuleContextScope scope;
  const std::wstring guid = CreateGuidString();
  const std::wstring trimmed = TrimString(std::move(context));
  // The GUID keeps two reads with the same context apart in the table, while the context stays
  // readable at the front: "Page1" gives "Page1::" followed by the GUID. Without a context the
  // GUID alone is the id. The answer goes to _StartupTarget.
  AsyncReadItems(trimmed.empty() ? guid : trimmed + L"::" + guid, items, _StartupTarget);
}

// ---------------------------------------------------------------------------
// Completions

HRESULT ContainerDataExchange::ReadAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) {
  BlockEntryLog trace("IDtmActiveXControl::ReadAsyncCallback");
  return AcceptCompletion(Completion::Read, results, requestId, status);
}

HRESULT ContainerDataExchange::WriteAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) {
  BlockEntryLog trace("IDtmActiveXControl::WriteAsyncCallback");
  return AcceptCompletion(Completion::Write, results, requestId, status);
}

// First half of a completion, called by the DTM object. It checks the callback, fills it and posts
// it, but does not run the handler; that is left to the thread of the container window. Every path
// shown returns S_OK, so problems appear only in the log.
HRESULT ContainerDataExchange::AcceptCompletion(Completion kind, SAFEARRAY* results, BSTR requestId, ULONG status) {
  ModuleContextScope scope;
  const ContainerCompletionTexts& texts = kind == Completion::Read ? kContainerReadTexts : kContainerWriteTexts;
  const Operation operation = kind == Completion::Read ? Operation::ReadAsyncCallback : Operation::WriteAsyncCallback;
  const std::wstring id = com::BstrToWString(requestId);

  // Held to the end, so that EndWait and the cancel paths cannot close the callback between the
  // state check and the filling. GetAndRemoveCallback, RemoveEntry and PostCompletion all run
  // inside it.
  platform::win::CriticalSectionLock lock(_CallbackLock);
  std::shared_ptr<Callback> callback = GetAndRemoveCallback(id);
  if (!_IOAcceptable.load()) {
    if (callback) {
      callback->Cancel();
      RemoveEntry(id, callback.get());
    } else if (kind == Completion::Write) {
      Log(log4cxx::Level::getError(), operation, texts.nullCallback);
    }
    return S_OK;
  }
  // A request that was cancelled or timed out has lost its entry already, so its late answer ends
  // here.
  if (!callback || results == nullptr) {
    Log(log4cxx::Level::getError(), operation, texts.nullCallback);
    return S_OK;
  }
  if (callback->GetState() == Callback::kCancelled) {
    Log(log4cxx::Level::getError(), operation, texts.cancelled + Narrow(id));
    callback->Cancel();
    RemoveEntry(id, callback.get());
    return S_OK;
  }

  // DeliverCompletion knows the callback only by its address and reads the request id back from
  // this context, so it must be set before the message is posted.
  callback->SetContext(id);
  callback->SetStatusCode(static_cast<StatusCode>(status));
  HRESULT converted = S_OK;
  if (kind == Completion::Read) {
    ItemValueResultCollection collection;
    converted = ItemValueResultCollection::FromSafeArray(results, collection);
    if (SUCCEEDED(converted)) callback->SetReadResults(collection);
  } else {
    ItemResultCollection collection;
    converted = ItemResultCollection::FromSafeArray(results, collection);
    if (SUCCEEDED(converted)) callback->SetWriteResults(collection);
  }
  // A failed conversion is only logged. The completion is still posted with its status, so the
  // receiver is told that the request has ended, though without results from this answer.
  if (FAILED(converted))
    Log(log4cxx::Level::getError(), operation, texts.conversionFailed + ContainerHresultText(converted));
  PostCompletion(kind, callback);
  return S_OK;
}

// The caller must hold _CallbackLock, as this method changes _PostedCallbacks without taking it.
// The message carries a bare address; the map entry beside it holds the reference that keeps the
// callback alive until TakePosted.
void ContainerDataExchange::PostCompletion(Completion kind, const std::shared_ptr<Callback>& callback) {
  const UINT message = kind == Completion::Read ? kAsyncReadCallbackMessage : kAsyncWriteCallbackMessage;
  const LPARAM lParam = reinterpret_cast<LPARAM>(callback.get());
  // A multimap, because a repeated completion can post the same callback again before the first
  // message is handled. Each message then has an entry of its own to take.
  auto posted = _PostedCallbacks.emplace(callback.get(), callback);
  if (!PostMessageW(_ContainerWnd, message, 0, lParam)) {
    // Erased by iterator and not by key, so that an earlier posting of the same callback, whose
    // message is still under way, keeps its entry.
    _PostedCallbacks.erase(posted);
    Log(log4cxx::Level::getError(),
        kind == Completion::Read ? Operation::ReadAsyncCallback : Operation::WriteAsyncCallback,
        "IDtmActiveXControl completion not posted, the container window is gone");
  }
}

// Turns a message parameter back into a callback and hands its reference to the caller. The
// address serves only as a search key, so a zero, unknown or already used value gives null.
std::shared_ptr<Callback> ContainerDataExchange::TakePosted(LPARAM lParam) {
  if (lParam == 0) return nullptr;
  platform::win::CriticalSectionLock lock(_CallbackLock);
  // Only a callback this object posted is ever dereferenced.
  auto it = _PostedCallbacks.find(reinterpret_cast<const Callback*>(lParam));
  if (it == _PostedCallbacks.end()) return nullptr;
  std::shared_ptr<Callback> callback = std::move(it->second);
  _PostedCallbacks.erase(it);
  return callback;
}

LRESULT ContainerDataExchange::OnAsyncReadCallback(UINT, WPARAM, LPARAM lParam, BOOL& handled) {
  BlockEntryLog trace("IDtmActiveXControl::OnAsyncReadCallback");
  handled = TRUE;
  return DeliverCompletion(Completion::Read, lParam);
}

LRESULT ContainerDataExchange::OnAsyncWriteCallback(UINT, WPARAM, LPARAM lParam, BOOL& handled) {
  BlockEntryLog trace("IDtmActiveXControl::OnAsyncWriteCallback");
  handled = TRUE;
  return DeliverCompletion(Completion::Write, lParam);
}

// Second half of a completion, run from the window message. The local shared_ptr keeps the
// callback alive through the handler even though both tables have let go of it by then. The order
// matters: I/O state first, then cancellation, then the table entry, and only then the handler.
LRESULT ContainerDataExchange::DeliverCompletion(Completion kind, LPARAM lParam) {
  ModuleContextScope scope;
  const ContainerCompletionTexts& texts = kind == Completion::Read ? kContainerReadTexts : kContainerWriteTexts;
  const Operation operation =
      kind == Completion::Read ? Operation::OnAsyncReadCallback : Operation::OnAsyncWriteCallback;
  std::shared_ptr<Callback> callback = TakePosted(lParam);

  if (!_IOAcceptable.load()) {
    if (callback) {
      callback->Cancel();
      RemoveEntry(callback->GetContext(), callback.get());
    } else {
      Log(log4cxx::Level::getError(), operation, texts.messageNull);
    }
    return 0;
  }
  if (!callback) {
    Log(log4cxx::Level::getError(), operation, texts.messageNull);
    return 0;
  }
  if (callback->GetState() == Callback::kCancelled) {
    Log(log4cxx::Level::getInfo(), operation, texts.messageCancelled);
    return 0;
  }
  // The entry goes with its delivery; a second message for the same request
  // (a repeated completion posted meanwhile) finds it gone and is dropped.
  if (!RemoveEntry(callback->GetContext(), callback.get())) {
    Log(log4cxx::Level::getDebug(), operation,
        "IDtmActiveXControl completion already delivered for ReuestId " + Narrow(callback->GetContext()));
    return 0;
  }

  // Counts handlers that are running. No lock is held around the call, so a handler can start or
  // cancel requests without blocking completions on other threads.
  ++_IOCallbackCounter;
  try {
    if (kind == Completion::Read) {
      callback->ReadCall();
    } else {
      callback->WriteCall();
    }
  } catch (...) {
    // Caught here so that the exception does not leave the message handler and the counter below
    // still goes down.
    Log(log4cxx::Level::getError(), operation, texts.handlerFailed);
  }
  --_IOCallbackCounter;
  return 0;
}

}  // namespace DtmLib
