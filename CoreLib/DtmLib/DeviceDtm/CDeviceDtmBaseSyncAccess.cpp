// CDeviceDtmBase: synchronous item access and its two waits.
//
// A synchronous read or write is an ordinary request (priority 2, so it
// overtakes the user interfaces' reads) that the caller queues and then waits
// for on its own thread until the worker has marked it completed. The frame's
// thread waits with its message loop running, so deferred closes, the
// worker's proxied calls and re-entrant frame calls are served meanwhile;
// worker threads (upload, download, single-device access) wait without it.
// Both wait for the request's completion signal itself (together with the
// thread's messages on the frame's thread), for as long as the request may
// still wait, never in polls: the completion ends the wait at the clock time
// it comes, so that a read costs the same clock time on every run (a poll
// would cost a tick or none, as the worker finished just before or after
// it looked). Releasing the object (state Zombie) wakes the waits too.
//
// Ownership: after a completed wait the caller takes the results and the
// request goes to the finished list. After a failed wait the request is
// withdrawn from the queue under the manager's lock and freed when the worker
// never took it, so a request whose caller was told it failed never reaches
// the device; one the worker already took goes to the finished list too. A
// request of the list is freed as soon as the worker has finished with it
// (Request::IsFinished; the data source marks a request completed while the
// worker still uses it), at the latest at release, so the list stays short.
//
// A synchronous write holds the frame's lock on the data set from before it
// is queued until its wait has ended, on every path.
#include <algorithm>
#include <exception>
#include <iterator>
#include <memory>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DataSetHandler.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/DtmLib/Wait.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "platform/win/window.h"

namespace DtmLib {
namespace {

// Milliseconds since `start` on the performance counter.
std::int64_t ElapsedMs(const LARGE_INTEGER& start, std::int64_t frequency) {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const std::int64_t ticksPerMs = frequency / 1000;
  return ticksPerMs > 0 ? (now.QuadPart - start.QuadPart) / ticksPerMs : 0;
}

std::int64_t CounterFrequency(std::int64_t kept) {
  if (kept > 0) return kept;
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart;
}

// A request that has not been taken may give up once the limit has passed; a
// cancelled one too (nothing guarantees that it is still served).
bool MayGiveUp(const Request& request) {
  const LONG state = request.GetState();
  return state == Request::kQueued || state == Request::kCancelled;
}

// How long a synchronous wait may still wait for its request, in
// milliseconds of clock time: without an end once the worker has taken it;
// while it is queued (or cancelled), until the limit has been exceeded, not
// just reached; 0 when it has been.
DWORD WaitLeft(const Request& request, const LARGE_INTEGER& start, std::int64_t frequency) {
  if (!MayGiveUp(request)) return INFINITE;
  const std::int64_t left = CDeviceDtmBase::kSyncQueueTimeoutMs - ElapsedMs(start, frequency);
  return left < 0 ? 0 : static_cast<DWORD>(left + 1);
}

// Holds the frame's lock on the data set and releases it when the write's
// wait has ended, whatever the path.
class DataSetLockScope {
 public:
  DataSetLockScope(CDeviceDtmBase& dtm, DataSetHandler* handler) : dtm_(dtm), handler_(handler) {}
  DataSetLockScope(const DataSetLockScope&) = delete;
  DataSetLockScope& operator=(const DataSetLockScope&) = delete;
  ~DataSetLockScope() { Release(); }

  bool Acquire() {
    locked_ = handler_ != nullptr && handler_->LockDataSet();
    return locked_;
  }
  void Release() {
    if (!locked_) return;
    locked_ = false;
    if (!handler_->UnlockDataSet()) {
      dtm_.ReportErrorToFrame(L"Frame application refused to unlock the dataset!!!");
      DTM_LOG_ERROR("CDeviceDtmBase::WriteSync lock dataset failed");
    }
  }

 private:
  CDeviceDtmBase& dtm_;
  DataSetHandler* handler_;
  bool locked_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------
// Ownership helpers
// ---------------------------------------------------------------------------

bool CDeviceDtmBase::IsTransactionWorkerThread() const {
  const TransactionManager* manager = _TransactionManager;
  return manager != nullptr && manager->GetThreadId() != 0 && manager->GetThreadId() == GetCurrentThreadId();
}

void CDeviceDtmBase::KeepFinishedRequest(std::unique_ptr<Request> request) {
  if (!request) return;
  std::vector<std::unique_ptr<Request>> freed;
  {
    std::lock_guard<std::mutex> lock(_RequestLock);
    _PendingReadObjects.push_back(std::move(request));
    // Every request the worker is done with leaves the list.
    auto kept = std::stable_partition(_PendingReadObjects.begin(), _PendingReadObjects.end(),
                                      [](const std::unique_ptr<Request>& r) { return !r->IsFinished(); });
    std::move(kept, _PendingReadObjects.end(), std::back_inserter(freed));
    _PendingReadObjects.erase(kept, _PendingReadObjects.end());
  }
  // Deleted outside the lock.
}

void CDeviceDtmBase::AbandonSyncRequest(std::unique_ptr<Request> request) {
  if (!request) return;
  TransactionManager* manager = _TransactionManager;
  std::unique_ptr<Request> freed;
  {
    std::lock_guard<std::mutex> lock(_RequestLock);
    auto it = _RequestMap.find(com::BstrToWString(request->GetRequestId()));
    if (it != _RequestMap.end() && it->second == request.get()) _RequestMap.erase(it);
    if (manager != nullptr && manager->WithdrawRequest(request.get())) {
      freed = std::move(request);
    } else {
      // The worker took it (or the manager is gone and cannot tell): it may
      // still be in use, so it lives until the object is released.
      _PendingReadObjects.push_back(std::move(request));
    }
  }
}

// ---------------------------------------------------------------------------
// Waits
// ---------------------------------------------------------------------------

int CDeviceDtmBase::WaitWithMessageLoop(Request* request) {
  BlockEntryLog trace("CDeviceDtmBase::WaitWithMessageLoop");
  if (GetUiThread() != 0 && !IsUiThread()) DTM_LOG_ERROR("CDeviceDtmBase::WaitWithMessageLoop called from Non-UI Thread");
  const std::int64_t frequency = CounterFrequency(_PerformanceFrequency);
  LARGE_INTEGER start{};
  QueryPerformanceCounter(&start);
  if (request == nullptr) {
    DTM_LOG_ERROR("CDeviceDtmBase::WaitWithMessageLoop request is NULL");
    return 0;
  }
  // Taken before the state is looked at: a completion after the look sets it.
  HANDLE completion = request->CompletionSignal();
  try {
    for (;;) {
      if (request->GetState() == Request::kCompleted) return 1;
      MSG msg{};
      if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        const bool unicode = msg.hwnd == nullptr || IsWindowUnicode(msg.hwnd);
        const BOOL got = unicode ? GetMessageW(&msg, nullptr, 0, 0) : GetMessageA(&msg, nullptr, 0, 0);
        if (got > 0) {
          TranslateMessage(&msg);
          if (unicode) {
            DispatchMessageW(&msg);
          } else {
            DispatchMessageA(&msg);
          }
        } else if (got == 0) {
          // The thread's quit belongs to its own message loop: put it back
          // and give up, or the loop that owns it would never end.
          PostQuitMessage(static_cast<int>(msg.wParam));
          DTM_LOG_ERROR("CDeviceDtmBase::WaitWithMessageLoop ended by WM_QUIT");
          return 0;
        }
        if (_DtmState == Zombie) {
          DTM_LOG_ERROR("CDeviceDtmBase::WaitWithMessageLoop DTM state machine went to Zombie");
          return 0;
        }
        continue;
      }
      // Nothing queued: serve the calls other apartments make into this
      // thread until the request completes or a message comes, for as long
      // as the request may still wait.
      const DWORD wait = WaitLeft(*request, start, frequency);
      if (wait == 0) return 0;
      if (completion != nullptr) {
        MsgWaitForMultipleObjects(1, &completion, FALSE, wait, QS_ALLINPUT);
      } else {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);  // no signal could be made
      }
    }
  } catch (...) {
    DTM_LOG_ERROR("CDeviceDtmBase::WaitWithMessageLoop Unknown exception occured");
  }
  return 0;
}

int CDeviceDtmBase::WaitWithoutMessageLoop(Request* request) {
  BlockEntryLog trace("CDeviceDtmBase::WaitWithoutMessageLoop");
  const std::int64_t frequency = CounterFrequency(_PerformanceFrequency);
  LARGE_INTEGER start{};
  QueryPerformanceCounter(&start);
  if (request == nullptr) {
    DTM_LOG_ERROR("CDeviceDtmBase::WaitWithoutMessageLoop request Null");
    return 0;
  }
  // Taken before the state is looked at: a completion after the look sets it.
  HANDLE completion = request->CompletionSignal();
  for (;;) {
    if (request->GetState() == Request::kCompleted) return 1;
    if (_DtmState == Zombie) {
      DTM_LOG_ERROR("CDeviceDtmBase::WaitWithoutMessageLoop DTM state machine went to Zombie");
      return 0;
    }
    const DWORD wait = WaitLeft(*request, start, frequency);
    if (wait == 0) return 0;
    if (completion != nullptr) {
      WaitForSingleObject(completion, wait);
    } else {
      Sleep(10);  // no signal could be made
    }
  }
}

void CDeviceDtmBase::WakeSyncWaiters() {
  std::lock_guard<std::mutex> lock(_RequestLock);
  for (const auto& [id, request] : _RequestMap)
    if (request != nullptr && request->IsSynchronous()) request->Wake();
}

// ---------------------------------------------------------------------------
// Reads
// ---------------------------------------------------------------------------

StatusCode CDeviceDtmBase::ReadItemsQueued(const ItemCollection& items, ItemValueResultCollection& results,
                                           bool pumpMessages) {
  const char* name = pumpMessages ? "CDeviceDtmBase::ReadItems" : "CDeviceDtmBase::ReadItemsWithoutMessageQueue";
  if (_TransactionManager == nullptr) {
    DTM_LOG_ERROR(name << " Transaction manager is NULL so read request rejected...DtmState = "
                       << static_cast<LONG>(_DtmState));
    return Status::kDtmReleased;
  }
  if (IsTransactionWorkerThread()) {
    DTM_LOG_ERROR(name << " called on the transaction worker, which alone could complete it: request rejected");
    return Status::kGeneralFailure;
  }
  com::ComPtr<ITypeInfoProvider> provider;
  if (!_GenericDtm || FAILED(_GenericDtm->QueryInterface(uuidof<ITypeInfoProvider>(), provider.OutVoid())) ||
      !provider) {
    throw com::ComError(E_POINTER);
  }
  if (items.empty()) return Status::kGeneralFailure;

  auto request = std::make_unique<DtmReadRequest>();
  request->SetRequestId(CreateGuidBstr().get());
  request->SetPriority(2);
  request->SetSynchronous(TRUE);
  request->SetOwner(this);
  request->Items() = items;
  if (!PutRequestInQueue(request.get())) return static_cast<StatusCode>(E_FAIL);

  const int done = pumpMessages ? WaitWithMessageLoop(request.get()) : WaitWithoutMessageLoop(request.get());
  if (done == 0) {
    if (pumpMessages) {
      DTM_LOG_ERROR("CDeviceDtmBase::ReadItems WaitWithMessageLoop timeout!!!");
    } else {
      DTM_LOG_ERROR("CDeviceDtmBase::ReadItemsWithoutMessageQueue WaitWithoutMessageLoop timeout!!!");
    }
    AbandonSyncRequest(std::move(request));
    return Status::kTimeout;
  }
  TakeRequest(com::BstrToWString(request->GetRequestId()), request.get());
  const StatusCode status = request->GetStatusCode();
  if (pumpMessages || IsGoodStatus(status)) {
    results = request->Results();
  } else {
    DTM_LOG_ERROR("CDeviceDtmBase::ReadItemsWithoutMessageQueue Read Failed ");
  }
  KeepFinishedRequest(std::move(request));
  return status;
}

StatusCode CDeviceDtmBase::ReadItems(const ItemCollection& items, ItemValueResultCollection& results) {
  return ReadItemsQueued(items, results, true);
}

StatusCode CDeviceDtmBase::ReadItemsWithoutMessageQueue(const ItemCollection& items,
                                                        ItemValueResultCollection& results) {
  BlockEntryLog trace("CDeviceDtmBase::ReadItemsWithoutMessageQueue 2");
  return ReadItemsQueued(items, results, false);
}

StatusCode CDeviceDtmBase::ReadItemWithoutMessageQueue(const Item& item, ItemValueResult& result) {
  BlockEntryLog trace("CDeviceDtmBase::ReadItemWithoutMessageQueue");
  ItemCollection items;
  items.Add(item);
  ItemValueResultCollection results;
  const StatusCode status = ReadItemsWithoutMessageQueue(items, results);
  if (!results.empty()) result = results.at(0);
  return status;
}

HRESULT CDeviceDtmBase::ReadSync(SAFEARRAY* items, SAFEARRAY** results, ULONG* status) {
  BlockEntryLog trace("CDeviceDtmBase::ReadSync");
  if (status == nullptr) return E_POINTER;
  if (_TransactionManager == nullptr || _DtmState == Zombie) {
    DTM_LOG_ERROR("CDeviceDtmBase::ReadSync eighter Dtm state is Zombie OR Transaction manager is NULL so read "
                  "request rejected...DtmState = "
                  << static_cast<LONG>(_DtmState));
    *status = static_cast<ULONG>(Status::kDtmReleased);
    return S_FALSE;
  }
  ItemCollection collection;
  if (FAILED(ItemCollection::FromSafeArray(items, collection))) collection = ItemCollection();
  ItemValueResultCollection readResults;
  StatusCode read = Status::kGeneralFailure;
  try {
    read = ReadItems(collection, readResults);
  } catch (const com::ComError& error) {
    // No type information behind the object's own interface.
    DTM_LOG_ERROR("CDeviceDtmBase::ReadSync ReadItems failed hr = " << error.Error());
    *status = static_cast<ULONG>(Status::kGeneralFailure);
    return error.Error();
  }
  *status = static_cast<ULONG>(read);
  if (read < 0) return E_FAIL;
  com::ComPtr<IRecordInfo> record;
  GetRecordInfo(com::Bstr(L"DataItemValueResult").get(), record.Out());
  if (!record) {
    DTM_LOG_ERROR("CDeviceDtmBase::ReadSync pRecInfo null");
    *status = static_cast<ULONG>(Status::kRecordInfoMissing);
    return E_FAIL;
  }
  if (results != nullptr) *results = ItemValueResultCollection::ToSafeArray(readResults, record.get());
  return S_OK;
}

HRESULT CDeviceDtmBase::ReadSyncWithoutMessage(SAFEARRAY*, SAFEARRAY**, ULONG*) {
  BlockEntryLog trace("CDeviceDtmBase::ReadSyncWithoutMessage");
  return E_NOTIMPL;
}

StatusCode CDeviceDtmBase::ReadOffLineItems(const ItemCollection& items, ItemValueResultCollection& results) {
  BlockEntryLog trace("CDeviceDtmBase::ReadOffLineItems");
  com::ComPtr<ITypeInfoProvider> provider;
  if (!_GenericDtm || FAILED(_GenericDtm->QueryInterface(uuidof<ITypeInfoProvider>(), provider.OutVoid())) ||
      !provider) {
    DTM_LOG_ERROR("CDeviceDtmBase::ReadOffLineItems typeInfoProvider null");
    return Status::kGeneralFailure;
  }
  com::ComPtr<IRecordInfo> record;
  provider->GetRecordInfo(com::Bstr(L"DataItem").get(), record.Out());
  if (items.empty()) {
    DTM_LOG_ERROR("CDeviceDtmBase::ReadOffLineItems itemsToRead null");
    return Status::kGeneralFailure;
  }
  if (!record) {
    DTM_LOG_ERROR("CDeviceDtmBase::ReadOffLineItems pRecInfo null");
    return Status::kGeneralFailure;
  }
  com::SafeArray toRead(ItemCollection::ToSafeArray(items, record.get()));
  com::SafeArray read;
  if (_GenericDtm->ReadOffLineItems(toRead.get(), read.Out()) != S_OK) return Status::kGeneralFailure;
  ItemValueResultCollection::FromSafeArray(read.get(), results);
  return Status::kSuccess;
}

StatusCode CDeviceDtmBase::ReadOffLineItem(const Item& item, ItemValueResult& result) {
  BlockEntryLog trace("CDeviceDtmBase::ReadOffLineItem");
  ItemCollection items;
  items.Add(item);
  ItemValueResultCollection results;
  const StatusCode status = ReadOffLineItems(items, results);
  if (!results.empty()) result = results.at(0);
  return status;
}

// ---------------------------------------------------------------------------
// Writes
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::WriteSyncQueued(SAFEARRAY* items, SAFEARRAY** results, ULONG* status, bool pumpMessages,
                                        ChangeUndo undo) {
  if (status == nullptr) return E_POINTER;
  if (_TransactionManager == nullptr || _DtmState == Zombie) {
    DTM_LOG_ERROR("CDeviceDtmBase::WriteSync eighter Dtm state is Zombie OR Transaction manager is NULL so read "
                  "request rejected...DtmState = "
                  << static_cast<LONG>(_DtmState));
    *status = static_cast<ULONG>(Status::kDtmReleased);
    return S_FALSE;
  }
  if (IsTransactionWorkerThread()) {
    DTM_LOG_ERROR("CDeviceDtmBase::WriteSync called on the transaction worker, which alone could complete it: "
                  "request rejected");
    *status = static_cast<ULONG>(Status::kGeneralFailure);
    return E_FAIL;
  }
  auto request = std::make_unique<DtmWriteRequest>();
  // An empty or unreadable array is still written (no values).
  if (FAILED(ItemValueCollection::FromSafeArray(items, request->Values()))) request->Values() = ItemValueCollection();
  request->SetRequestId(CreateGuidBstr().get());
  request->SetPriority(2);
  request->SetSynchronous(TRUE);
  request->SetOwner(this);
  request->SetUndo(undo);

  DataSetLockScope dataSet(*this, _DataSetHandler.get());
  if (!dataSet.Acquire()) {
    ReportErrorToFrame(L"Frame application denied write access. Data exchange impossible!!!");
    DTM_LOG_ERROR("CDeviceDtmBase::WriteSync lock dataset failed");
    *status = static_cast<ULONG>(Status::kDataSetNotLocked);
    // Every value the caller asked for carries the refusal, so that no item
    // reads as written.
    com::ComPtr<IRecordInfo> record;
    GetRecordInfo(com::Bstr(L"DataItemResult").get(), record.Out());
    if (results != nullptr && record) {
      ItemResultCollection refused;
      for (const ItemValue& value : request->Values())
        refused.Add(ItemResult(value.GetName(), Status::kDataSetNotLocked));
      *results = ItemResultCollection::ToSafeArray(refused, record.get());
    }
    return S_FALSE;
  }
  if (!PutRequestInQueue(request.get())) return E_FAIL;  // the scope unlocks

  const int done = pumpMessages ? WaitWithMessageLoop(request.get()) : WaitWithoutMessageLoop(request.get());
  if (done == 0) {
    DTM_LOG_DEBUG("CDeviceDtmBase::WriteSync WaitWithMessageLoop function timed out");
    *status = static_cast<ULONG>(Status::kTimeout);
    AbandonSyncRequest(std::move(request));
    return S_FALSE;  // the scope unlocks
  }
  _StorageState = L"transient";
  com::ComPtr<IRecordInfo> record;
  GetRecordInfo(com::Bstr(L"DataItemResult").get(), record.Out());
  dataSet.Release();
  TakeRequest(com::BstrToWString(request->GetRequestId()), request.get());
  if (!record) {
    DTM_LOG_ERROR("CDeviceDtmBase::WriteSync pRecInfo null");
    *status = static_cast<ULONG>(Status::kRecordInfoMissing);
    KeepFinishedRequest(std::move(request));
    return S_FALSE;
  }
  if (results != nullptr) *results = ItemResultCollection::ToSafeArray(request->Results(), record.get());
  *status = static_cast<ULONG>(request->GetStatusCode());
  KeepFinishedRequest(std::move(request));
  return S_OK;
}

HRESULT CDeviceDtmBase::WriteSync(SAFEARRAY* items, SAFEARRAY** results, ULONG* status) {
  BlockEntryLog trace("CDeviceDtmBase::WriteSync");
  return WriteSyncQueued(items, results, status, true);
}

HRESULT CDeviceDtmBase::WriteSyncWithoutMessageLoop(SAFEARRAY* items, SAFEARRAY** results, ULONG* status) {
  BlockEntryLog trace("CDeviceDtmBase::WriteSync");
  return WriteSyncQueued(items, results, status, false);
}

StatusCode CDeviceDtmBase::WriteItems(const ItemValueCollection& values, ItemResultCollection& results) {
  BlockEntryLog trace("CDeviceDtmBase::WriteItems");
  return WriteItemRecords(values, results, true);
}

StatusCode CDeviceDtmBase::WriteItemsWithoutMessageLoop(const ItemValueCollection& values,
                                                        ItemResultCollection& results, ChangeUndo undo) {
  BlockEntryLog trace("CDeviceDtmBase::WriteItems");
  return WriteItemRecords(values, results, false, undo);
}

// The values as DataItemValue records, written through IGenericDtm::WriteSync
// (the frame thread's wait) or WriteSyncWithoutMessageLoop (a worker's).
StatusCode CDeviceDtmBase::WriteItemRecords(const ItemValueCollection& values, ItemResultCollection& results,
                                            bool withMessageLoop, ChangeUndo undo) {
  com::ComPtr<ITypeInfoProvider> provider;
  if (!_GenericDtm || FAILED(_GenericDtm->QueryInterface(uuidof<ITypeInfoProvider>(), provider.OutVoid())) ||
      !provider) {
    throw com::ComError(E_POINTER);
  }
  com::ComPtr<IRecordInfo> record;
  provider->GetRecordInfo(com::Bstr(L"DataItemValue").get(), record.Out());
  com::SafeArray toWrite(record ? ItemValueCollection::ToSafeArray(values, record.get()) : nullptr);
  com::SafeArray written;
  ULONG status = static_cast<ULONG>(Status::kGeneralFailure);
  const HRESULT hr = withMessageLoop ? _GenericDtm->WriteSync(toWrite.get(), written.Out(), &status)
                                     : WriteSyncQueued(toWrite.get(), written.Out(), &status, false, undo);
  // Per-item results also come back from a refused write (the data set
  // could not be locked): the caller sees why each item was not written.
  if (written.get() != nullptr) ItemResultCollection::FromSafeArray(written.get(), results);
  return hr == S_OK ? static_cast<StatusCode>(status) : Status::kGeneralFailure;
}

StatusCode CDeviceDtmBase::WriteItem(const ItemValue& value, ItemResult& result) {
  BlockEntryLog trace("CDeviceDtmBase::WriteItem");
  ItemValueCollection values;
  values.Add(value);
  ItemResultCollection results;
  const StatusCode status = WriteItems(values, results);
  if (!results.empty()) result = results.at(0);
  return status;
}

}  // namespace DtmLib
