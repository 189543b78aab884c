// CDeviceDtmBase: the request map and the asynchronous item requests.
//
// The request map is shared with the transaction manager's worker: a request
// is entered before it is queued (so a completion that runs at once finds
// it), and the worker's completion removes it. Both sides go through one lock;
// the lock is never held while a request is queued, completed or delivered.
//
// Who frees a request: the worker's completion frees an asynchronous request
// it took; a cancellation frees one the worker never took. The cancellation
// decides which under the map's lock and, inside it, the manager's lock
// (WithdrawRequest), the order every path takes the two locks in; the
// completion takes the map entry out under the map's lock before it frees the
// request, so a request the cancellation found stays alive until it is done.
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/TransactionManager.h"

namespace DtmLib {

void CDeviceDtmBase::EnterRequest(Request* request) {
  std::lock_guard<std::mutex> lock(_RequestLock);
  _RequestMap[com::BstrToWString(request->GetRequestId())] = request;
}

Request* CDeviceDtmBase::TakeRequest(const std::wstring& requestId, const Request* expected) {
  std::lock_guard<std::mutex> lock(_RequestLock);
  auto it = _RequestMap.find(requestId);
  if (it == _RequestMap.end()) return nullptr;
  if (expected != nullptr && it->second != expected) return nullptr;  // a later request under that id
  Request* request = it->second;
  _RequestMap.erase(it);
  return request;
}

std::size_t CDeviceDtmBase::GetPendingRequestCount() const {
  std::lock_guard<std::mutex> lock(_RequestLock);
  return _RequestMap.size();
}

bool CDeviceDtmBase::PutRequestInQueue(Request* request) {
  BlockEntryLog trace("CDeviceDtmBase::PutRequestInQueue");
  TransactionManager* manager = _TransactionManager;
  if (request == nullptr || manager == nullptr) return false;
  EnterRequest(request);
  if (manager->AddRequestToQueue(request)) return true;
  TakeRequest(com::BstrToWString(request->GetRequestId()), request);
  return false;
}

void CDeviceDtmBase::SwitchDatasource(LONG kind) {
  if (_TransactionManager != nullptr) _TransactionManager->SwitchDatasource(static_cast<DatasourceStatus>(kind));
  _DataSourceKind = kind;
}

HRESULT CDeviceDtmBase::ReadAsync(SAFEARRAY* items, BSTR invokeId, BSTR requestId) {
  BlockEntryLog trace("CDeviceDtmBase::ReadAsync");
  return ReadAsync2(items, invokeId, requestId, 1);
}

HRESULT CDeviceDtmBase::ReadAsync2(SAFEARRAY* items, BSTR invokeId, BSTR requestId, INT priority) {
  BlockEntryLog trace("CDeviceDtmBase::ReadAsync2");
  if (_DtmState == Zombie || _TransactionManager == nullptr) {
    DTM_LOG_ERROR("CDeviceDtmBase::ReadAsync2 eighter Dtm state is Zombie OR Transaction manager is NULL so read "
                  "request rejected...DtmState = "
                  << static_cast<LONG>(_DtmState));
    return E_FAIL;
  }
  if (items == nullptr) {
    DTM_LOG_ERROR("CDeviceDtmBase::ReadAsync2 itemCollection NULL");
    return E_FAIL;
  }
  auto request = std::make_unique<ReadAsyncRequest>();
  HRESULT hr = ItemCollection::FromSafeArray(items, request->Items());
  if (FAILED(hr)) {
    DTM_LOG_ERROR("CDeviceDtmBase::ReadAsync2 ItemCollection::FromSafeArray failed hr = " << hr);
    return hr;
  }
  request->SetRequestId(requestId);
  request->SetInvokeId(invokeId);
  request->SetPriority(priority);
  request->SetOwner(this);
  request->SetAsyncMarked(true);
  if (!PutRequestInQueue(request.get())) return E_FAIL;
  request.release();  // the queue's until it completes
  return S_OK;
}

HRESULT CDeviceDtmBase::WriteAsync2(SAFEARRAY* items, BSTR invokeId, BSTR requestId, INT priority) {
  BlockEntryLog trace("CDeviceDtmBase::WriteAsync2");
  if (_DtmState == Zombie || _TransactionManager == nullptr) {
    DTM_LOG_ERROR("CDeviceDtmBase::WriteAsync2 : eighter Dtm state is Zombie OR Transaction manager is NULL so read "
                  "request rejected...DtmState = "
                  << static_cast<LONG>(_DtmState));
    return S_FALSE;
  }
  auto request = std::make_unique<WriteAsyncRequest>();
  // A null or unreadable array gives a write without values; it is still
  // carried out (and completed to the requester).
  if (FAILED(ItemValueCollection::FromSafeArray(items, request->Values()))) request->Values() = ItemValueCollection();
  request->SetRequestId(requestId);
  request->SetInvokeId(invokeId);
  request->SetPriority(priority);
  request->SetOwner(this);
  request->SetAsyncMarked(true);
  if (!PutRequestInQueue(request.get())) return E_FAIL;
  request.release();
  return S_OK;
}

// Results that could not be delivered to a method host of this DTM's own mean
// the host is gone: its references are dropped (queued for the frame thread).
void CDeviceDtmBase::ForgetUnreachableHost(BSTR invokeId) {
  if (invokeId != nullptr && IsDtmOwnHostInvokeId(com::BstrToWString(invokeId))) RemoveActiveXHostReferences(invokeId);
}

LONG CDeviceDtmBase::ReadAsyncCallback(DtmReadRequest* request) {
  std::unique_ptr<DtmReadRequest> owned(request);
  const std::wstring requestId = com::BstrToWString(request->GetRequestId());
  com::ComPtr<IRecordInfo> record;
  GetRecordInfo(com::Bstr(L"DataItemValueResult").get(), record.Out());
  if (!record) DTM_LOG_ERROR("CDeviceDtmBase::ReadAsyncCallback pRecInfo null, results not converted");
  com::SafeArray results(record ? ItemValueResultCollection::ToSafeArray(request->Results(), record.get()) : nullptr);
  if (IDtmDataExchange* requester = request->GetRequester()) {
    HRESULT hr = E_FAIL;
    try {
      hr = requester->ReadAsyncCallback(results.get(), request->GetRequestId(),
                                        static_cast<ULONG>(request->GetStatusCode()));
    } catch (...) {
      hr = E_FAIL;
    }
    if (FAILED(hr)) {
      DTM_LOG_ERROR("Failed dataExchange->ReadAsyncCallback, may be the method host or active-x no longer available");
      ForgetUnreachableHost(request->GetInvokeId());
    }
  } else {
    OnInternalReadCompleted(results.get(), request->GetRequestId(), static_cast<ULONG>(request->GetStatusCode()));
  }
  TakeRequest(requestId, request);
  return 0;
}

LONG CDeviceDtmBase::WriteAsyncCallback(DtmWriteRequest* request) {
  std::unique_ptr<DtmWriteRequest> owned(request);
  const std::wstring requestId = com::BstrToWString(request->GetRequestId());
  com::ComPtr<IRecordInfo> record;
  GetRecordInfo(com::Bstr(L"DataItemResult").get(), record.Out());
  if (!record) DTM_LOG_ERROR("CDeviceDtmBase::WriteAsyncCallback pRecInfo null, results not converted");
  com::SafeArray results(record ? ItemResultCollection::ToSafeArray(request->Results(), record.get()) : nullptr);
  if (IDtmDataExchange* requester = request->GetRequester()) {
    HRESULT hr = E_FAIL;
    try {
      hr = requester->WriteAsyncCallback(results.get(), request->GetRequestId(),
                                         static_cast<ULONG>(request->GetStatusCode()));
    } catch (...) {
      hr = E_FAIL;
    }
    if (FAILED(hr)) {
      DTM_LOG_ERROR(
          "Failed dataExchange->WriteAsyncCallback, may be the method host or active-x no longer available");
      ForgetUnreachableHost(request->GetInvokeId());
    }
  } else {
    DTM_LOG_ERROR("CDeviceDtmBase::WriteAsyncCallback dataExchange is NULL");
  }
  TakeRequest(requestId, request);
  return 0;
}

HRESULT CDeviceDtmBase::RemoveRequestFromQueueByRequestID(BSTR requestId) {
  BlockEntryLog trace("CDeviceDtmBase::RemoveRequestFromQueueByRequestID");
  const std::wstring id = com::BstrToWString(requestId);
  TransactionManager* manager = _TransactionManager;
  std::unique_ptr<Request> withdrawn;
  {
    std::lock_guard<std::mutex> lock(_RequestLock);
    auto it = _RequestMap.find(id);
    if (it == _RequestMap.end()) return S_OK;
    Request* request = it->second;
    _RequestMap.erase(it);
    // Withdrawn from the queue under the manager's lock: the worker can no
    // longer take it. Otherwise the worker has it (or its completion is about
    // to free it, which waits for this lock to remove the map entry first).
    const bool neverTaken = manager != nullptr && manager->WithdrawRequest(request);
    if (neverTaken && request->IsAsyncMarked()) {
      withdrawn.reset(request);  // nobody else completes it: freed, no callback
    } else if (request->GetState() != Request::kCompleted) {
      // Taken: the worker finishes it and its completion still delivers. A
      // withdrawn synchronous request stays its waiting caller's.
      request->SetState(Request::kCancelled);
    }
  }
  return S_OK;
}

HRESULT CDeviceDtmBase::GetDtmDataExchangeCallback(BSTR invokeId, IDtmDataExchange** callback) {
  BlockEntryLog trace("CDeviceDtmBase::GetDtmDataExchangeCallback");
  if (callback == nullptr) return E_POINTER;
  *callback = nullptr;
  const std::wstring id = com::BstrToWString(invokeId);
  auto it = _ContainerMap.find(id);
  if (it != _ContainerMap.end() && it->second) {
    HRESULT hr = it->second->QueryInterface(uuidof<IDtmDataExchange>(), reinterpret_cast<void**>(callback));
    if (FAILED(hr)) {
      DTM_LOG_ERROR("CDeviceDtmBase::GetDtmDataExchangeCallback QueryInterface failed for IID_IDtmDataExchange hr = "
                    << hr);
    }
    return hr;
  }
  if (id == kDeviceValidationId || id == kFeaturesReadId) {
    HRESULT hr = _GenericDtm ? _GenericDtm->QueryInterface(uuidof<IDtmDataExchange>(), reinterpret_cast<void**>(callback))
                             : E_NOINTERFACE;
    if (FAILED(hr)) {
      DTM_LOG_ERROR("CDeviceDtmBase::GetDtmDataExchangeCallback QueryInterface(DEVICE_VALIDATION_CALLBACK) failed for "
                    "IID_IDtmDataExchange hr = "
                    << hr);
    }
    return hr;
  }
  DTM_LOG_ERROR("CDeviceDtmBase::GetDtmDataExchangeCallback unable to find DataExchange callback for given id = "
                << Narrow(id));
  return E_FAIL;
}

HRESULT CDeviceDtmBase::GetDtmContainerControl(BSTR invokeId, IDtmContainerControl** container) {
  BlockEntryLog trace("CDeviceDtmBase::GetDtmContainerControl");
  if (container == nullptr) return E_POINTER;
  const std::wstring id = com::BstrToWString(invokeId);
  auto it = _ContainerMap.find(id);
  if (it == _ContainerMap.end() || !it->second) {
    DTM_LOG_WARN("CDeviceDtmBase::GetDtmContainerControl _ContainerMap not having container prt for given invokeID = "
                 << Narrow(id));
    return S_FALSE;
  }
  *container = com::ComPtr<IDtmContainerControl>(it->second).Detach();
  return S_OK;
}

}  // namespace DtmLib
