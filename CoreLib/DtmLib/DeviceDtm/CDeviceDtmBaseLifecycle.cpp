// CDeviceDtmBase: the IDtm lifecycle - Environment, InitNew, PrepareToDelete,
// PrepareToRelease and the worker's NotifyPreparedToRelease - and the
// notification of open user interfaces.
#include <exception>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DataSetHandler.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/com/git.h"
#include "platform/win/sync.h"
#include "xmldocs/generic/DeviceType.h"

namespace DtmLib {

// Success is reported through result: a null result pointer gives E_POINTER, while every other
// refusal returns S_OK with VARIANT_FALSE, so callers must look at both. The interfaces and the
// schema path are gathered in locals and become members once the required ones are there. Until
// then a failed call has changed _SystemTag and nothing else of the members assigned here.
HRESULT CDeviceDtmBase::Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::Environment");
  if (result == nullptr) return E_POINTER;
  *result = VARIANT_FALSE;
  if (!CheckDtmState(DtmOperation::Environment, _DtmState)) return S_OK;

  _SystemTag = com::Bstr(static_cast<const wchar_t*>(systemTag));
  DTM_LOG_INFO("System Tag: " << Narrow(_SystemTag.str()));

  // Starts as a failure so that a null container, which skips the query, ends in the same branch
  // as a failed query.
  HRESULT hr = E_POINTER;
  com::ComPtr<IFdtContainer> fdtContainer;
  if (container != nullptr) hr = container->QueryInterface(uuidof<IFdtContainer>(), fdtContainer.OutVoid());
  if (FAILED(hr) || !fdtContainer) {
    DTM_LOG_ERROR("CDeviceDtmBase::Environment : _FdtContainer is Null hr = " << hr);
    return S_OK;
  }
  com::ComPtr<IDtmEvents> events;
  hr = fdtContainer->QueryInterface(uuidof<IDtmEvents>(), events.OutVoid());
  if (FAILED(hr) || !events) {
    DTM_LOG_ERROR("CDeviceDtmBase::Environment: Query Interface failed for is DtmEvents hr = " << hr);
    return S_OK;
  }
  // The dialog interface is optional: without it the error is logged and the call goes on with a
  // null _FdtDialog, whereas a missing container or event interface ends the call.
  com::ComPtr<IFdtDialog> dialog;
  hr = fdtContainer->QueryInterface(uuidof<IFdtDialog>(), dialog.OutVoid());
  if (FAILED(hr) || !dialog) {
    dialog = nullptr;
    DTM_LOG_ERROR("CDeviceDtmBase::Environment: Query Interface failed for is IFdtDialog hr = " << hr);
  }
  // From a successful registration on, this cookie has to be revoked: below if the schema path
  // cannot be read, otherwise in NotifyPreparedToRelease, where 0 means that nothing is
  // registered.
  DWORD cookie = 0;
  hr = _GIT ? _GIT->RegisterInterfaceInGlobal(fdtContainer.get(), uuidof<IFdtContainer>(), &cookie) : E_POINTER;
  if (FAILED(hr)) {
    DTM_LOG_ERROR("CDeviceDtmBase::Environment RegisterInterfaceInGlobal fialed for FdtContainer, hr = " << hr);
    return S_OK;
  }
  com::Bstr schemaPath;
  hr = fdtContainer->GetXmlSchemaPath(schemaPath.Out());
  if (FAILED(hr)) {
    // Nothing of this call stays behind: the frame may call again.
    _GIT->RevokeInterfaceFromGlobal(cookie);
    DTM_LOG_ERROR("CDeviceDtmBase::Environment : Could not get Schema path from frame. Error Code: " << hr);
    return S_OK;
  }
  _FdtContainer = fdtContainer;
  _DtmEventsPtr = events;
  _FdtDialog = dialog;
  _FdtContainerCookie = cookie;
  _XmlSchemaPath = schemaPath.str();
  if (!_XmlSchemaPath.empty() && _XmlSchemaPath.back() == L'\\') _XmlSchemaPath.pop_back();
  DTM_LOG_INFO("XmlSchema Path: " << Narrow(_XmlSchemaPath));

  com::ComPtr<IUnknown> schemaCache;
  hr = CreateSchemaCache(schemaCache.Out());
  if (SUCCEEDED(hr) && schemaCache) hr = _DocumentServices.SetSchemaCache(schemaCache.get());
  // A missing schema cache does not fail the call. InitializeSchemaCache is skipped unless the
  // cache was both created and accepted by _DocumentServices.
  if (SUCCEEDED(hr) && schemaCache) {
    InitializeSchemaCache(_XmlSchemaPath);
  } else {
    DTM_LOG_ERROR("CDeviceDtmBase::Environment: _pSchemaCache creation failed hr = " << hr);
  }

  // Takes the cookie and the system tag, so both members must have been set by now.
  _DataSetHandler = std::make_unique<DataSetHandler>(_GIT, _FdtContainerCookie, _GenericDtm, _SystemTag.get());
  // The state on entry picks the next one: DtmStatePersistInitialized leads to
  // DtmStateEnvironmentNew, and any other state that CheckDtmState let through leads to
  // DtmStateInitialized.
  SetDtmState(_DtmState == DtmStatePersistInitialized ? DtmStateEnvironmentNew : DtmStateInitialized);
  InitializeDtmInformation();

  _TransactionManager = CreateTransactionManager();
  if (_TransactionManager != nullptr) {
    // The manager is fully set up before its thread starts, so the worker never sees half of the
    // settings. It gets a raw pointer to _OffLineDataStore, which stays owned here and must
    // outlive the worker's use of it.
    _TransactionManager->SetGlobalInterfaceTable(_GIT.get());
    _TransactionManager->SetGenericDtmCookie(_GenericDtmCookie);
    _TransactionManager->SetOfflineDataSource(_OffLineDataStore.get());
    _TransactionManager->SetTimeout(static_cast<DWORD>(_TransactionTimeOut));
    SwitchDatasource(kDataSourceOffline);  // the manager applies it before its first request
    _TransactionManager->SetAutoDelete(true);
    // Without a running worker nothing would trigger the manager's self-deletion, so it is deleted
    // by hand. Environment still succeeds; PrepareToRelease later finds the null pointer and does
    // the final notification itself.
    if (!CreateNewThread(_TransactionManager)) {
      DTM_LOG_ERROR("CDeviceDtmBase::Environment transaction manager thread could not be started");
      delete _TransactionManager;
      _TransactionManager = nullptr;
    }
  }

  LoadDtmInformation();
  LoadLocalizationStrings(1033);
  _MutexName = L"Global\\" + CreateGuidString();
  // TRUE makes the calling thread the owner of the mutex from the start. GetMeta passes the name
  // on to method hosts as DtmMutexName, and the new GUID keeps it distinct for each DTM object.
  _DtmMutex = CreateMutexW(nullptr, TRUE, _MutexName.c_str());
  UpdateFDTVersion();
  *result = VARIANT_TRUE;
  StartFeaturesRead();
  return S_OK;
}

// Accepts or refuses the device type document handed in by the frame. Nothing from it is stored
// here: the one lasting effect of this method's own code is the move to DtmStateInitialized, and a
// refusal leaves the state as it was.
HRESULT CDeviceDtmBase::InitNew(BSTR deviceTypeXml, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::InitNew");
  if (result == nullptr) return E_POINTER;
  *result = VARIANT_FALSE;
  if (!CheckDtmState(DtmOperation::InitNew, _DtmState)) return S_OK;

  com::ComPtr<IXmlObject> object;
  HRESULT hr = Parse(com::Bstr(L"GenericVarnP.DeviceType").get(), deviceTypeXml, object.Out());
  if (FAILED(hr) || !object) {
    DTM_LOG_ERROR("CDeviceDtmBase::InitNew failed to create pxmlObject hr = " << hr);
    return S_OK;
  }
  com::ComPtr<_DeviceType> deviceType;
  // The HRESULT is not needed, since a failed query leaves deviceType null and the next test
  // catches that.
  object->QueryInterface(uuidof<_DeviceType>(), deviceType.OutVoid());
  if (!deviceType) {
    DTM_LOG_ERROR("CDeviceDtmBase::InitNew pDeviceType Null");
    return S_OK;
  }
  SAFEARRAY* raw = nullptr;
  hr = deviceType->get_BusCategory(&raw);
  com::SafeArray categories(raw);
  if (FAILED(hr) || !categories) {
    DTM_LOG_ERROR("CDeviceDtmBase::InitNew get_BusCategory failed hr =" << hr);
    return S_OK;
  }
  std::vector<std::wstring> protocolIds;
  SafeArrayToUpperStringVector(categories.get(), protocolIds);
  if (protocolIds.empty()) {
    DTM_LOG_ERROR("CDeviceDtmBase::InitNew protocol id not given by frame application. invalid configuration");
    return S_OK;
  }
  // The first protocol id alone decides: for a list A, B where just B is supported, the call is
  // refused.
  if (!IsFdtDeviceTypeSupported(protocolIds.front())) {
    DTM_LOG_ERROR("CDeviceDtmBase::InitNew Porotocol id " << Narrow(protocolIds.front())
                                                          << " Not supported by this DTM");
    return S_OK;
  }
  SetDtmState(DtmStateInitialized);
  *result = VARIANT_TRUE;
  return S_OK;
}

HRESULT CDeviceDtmBase::PrepareToDelete(VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::PrepareToDelete");
  if (result == nullptr) return E_POINTER;
  *result = VARIANT_FALSE;
  if (!CheckDtmState(DtmOperation::PrepareToDelete, _DtmState)) return S_OK;
  // Hosts whose process has gone are dropped first, together with their _ContainerMap entries, so
  // a dead host neither gets asked to close nor blocks the deletion below.
  PollDtmMethodHostAndRemove();
  CloseMethodHostsForDelete();
  // Tested after the hosts had their chance to close, because closing can empty this map. On
  // refusal the schema cache, the definitions and the state are still untouched, so the DTM
  // remains usable.
  if (!_ContainerMap.empty()) {
    DTM_LOG_ERROR("CDeviceDtmBase::PrepareToDelete dtm activex control(s) currently opened");
    return S_OK;
  }
  // Documents parsed from here on (the worker runs until PrepareToRelease;
  // its calls come through IGenericDtm on this thread) load without schema
  // validation, as without a schema collection.
  ReleaseSchemaCache("CDeviceDtmBase::PrepareToDelete failed to remove ");
  _ConfigurationHelper.ReleaseDefinitions();
  SetDtmState(DtmStatePreparedToDelete);
  // Only the data stage says zombie at this point; _DtmState becomes Zombie later, in
  // PrepareToRelease.
  _DataStage = L"zombie";
  *result = VARIANT_TRUE;
  return S_OK;
}

HRESULT CDeviceDtmBase::PrepareToRelease(VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::PrepareToRelease");
  if (result == nullptr) return E_POINTER;
  *result = VARIANT_FALSE;
  // Runs ahead of the state check, so dead hosts are dropped even when the call is then refused.
  PollDtmMethodHostAndRemove();
  if (!CheckDtmState(DtmOperation::PrepareToRelease, _DtmState)) return S_OK;
  CloseAllActiveXControls();
  ReleaseLeftoverContainers();
  bool notifyHere = false;
  if (_TransactionManager != nullptr) {
    // The manager deletes itself when its worker ends; the worker calls
    // NotifyPreparedToRelease through IGenericDtm before it ends.
    _TransactionManager->StopThread();
    // Cleared without delete: after StopThread the manager may vanish at any moment, so the
    // pointer must not be used again.
    _TransactionManager = nullptr;
  } else {
    DTM_LOG_ERROR("CDeviceDtmBase::PrepareToRelease Transaction Manager Null");
    notifyHere = true;
  }
  HandlePrepareToRelease();
  SetDtmState(Zombie);
  // Without a worker nobody else would make this call. It waits until the state is Zombie, which
  // AbandonQueuedRequests relies on to make waiting callers give up.
  if (notifyHere) NotifyPreparedToRelease();
  if (_DtmMutex != nullptr) {
    // Windows lets only the owning thread release a mutex, so this has to run on the thread that
    // called Environment.
    ReleaseMutex(_DtmMutex);
    CloseHandle(_DtmMutex);
    _DtmMutex = nullptr;
  }
  *result = VARIANT_TRUE;
  return S_OK;
}

void CDeviceDtmBase::ReleaseLeftoverContainers() {
  // A user interface that never released itself (it refused its release, or
  // the frame dropped it) keeps its registration: the DTM object lets go of
  // it here, or the two would keep each other alive.
  if (_ContainerMap.empty()) return;
  DTM_LOG_WARN("CDeviceDtmBase::PrepareToRelease releasing " << _ContainerMap.size()
                                                              << " user interface(s) that did not close");
  std::map<std::wstring, com::ComPtr<IDtmContainerControl>> leftovers;
  // The map is emptied before any control is released. A control that calls back during its
  // release then finds an empty map instead of one in the middle of being cleared.
  leftovers.swap(_ContainerMap);
  _OpenContainerMap.clear();
  leftovers.clear();
}

// Final teardown, reached from the worker or directly from PrepareToRelease. An exception is
// logged and skips the steps that remain, yet the caller still gets S_OK.
HRESULT CDeviceDtmBase::NotifyPreparedToRelease() {
  BlockEntryLog trace("ICDeviceDtmBase::NotifyPreparedToRelease");
  try {
    // Done before the state check, so pending reads are given up even if the rest is refused.
    DeletePendingReadObjects();
    if (!CheckDtmState(DtmOperation::NotifyPreparedToRelease, _DtmState)) return S_OK;
    AbandonQueuedRequests();
    if (_GIT) {
      if (_GenericDtmCookie != 0) {
        HRESULT hr = _GIT->RevokeInterfaceFromGlobal(_GenericDtmCookie);
        if (FAILED(hr)) {
          DTM_LOG_ERROR("CDeviceDtmBase::NotifyPreparedToRelease: RevokeInterfaceFromGlobal failed for "
                        "_GenericDtmCookie while removing comm interface from GIT hr = "
                        << hr);
        }
        // Zeroed even after a failed revoke, so a second pass does not try the same cookie again.
        _GenericDtmCookie = 0;
      }
      if (_FdtContainerCookie != 0) {
        HRESULT hr = _GIT->RevokeInterfaceFromGlobal(_FdtContainerCookie);
        if (FAILED(hr)) {
          DTM_LOG_ERROR("CDeviceDtmBase::NotifyPreparedToRelease: RevokeInterfaceFromGlobal failed for "
                        "_FdtContainerCookie while removing comm interface from GIT hr = "
                        << hr);
        }
        _FdtContainerCookie = 0;
      }
    }
    _DataSetHandler.reset();
    _AuditTrail = nullptr;
    if (_DtmEventsPtr) {
      // The frame is told while _SystemTag can still identify this DTM. Dropping the pointer
      // afterwards prevents a second notification; a failure is logged and teardown continues.
      HRESULT hr = _DtmEventsPtr->OnPreparedToRelease(_SystemTag.get());
      if (FAILED(hr)) DTM_LOG_ERROR("PrepareToRelease OnPrepareToRelease failed hr = " << hr);
      _DtmEventsPtr = nullptr;
    }
    // PrepareToDelete also releases the schema cache and the definitions, so both releases have to
    // tolerate being repeated.
    ReleaseSchemaCache("CDeviceDtmBase::NotifyPreparedToRelease: OnPrepareToRelease failed to remove ");
    _DtmUser.reset();
    {
      // The inner block keeps the lock to the two resets, so it is not held while the COM
      // references below are released.
      std::unique_lock dataSources(_DataSourceLock);
      _OffLineDataStore.reset();
      _OnlineDataSource.reset();
    }
    _GenericDtm = nullptr;
    _FdtContainer = nullptr;
    _FdtDialog = nullptr;
    ReleaseLocalization();
    _ConfigurationHelper.ReleaseDefinitions();
  } catch (...) {
    DTM_LOG_ERROR(" ---------------------- CDeviceDtmBase::NotifyPreparedToRelease Exception ------------------");
  }
  return S_OK;
}

// An unknown invoke id or an empty entry is ignored silently, and an exception from the control is
// logged rather than passed on to the caller.
void CDeviceDtmBase::NotifyActiveX(const std::wstring& invokeId, LONG code) {
  BlockEntryLog trace("CDeviceDtmBase::NotifyActiveX");
  try {
    auto it = _ContainerMap.find(invokeId);
    if (it != _ContainerMap.end() && it->second) it->second->Notify(code);
  } catch (...) {
    DTM_LOG_ERROR("SetCommunication IsDirty failed");
  }
}

void CDeviceDtmBase::ReleaseSchemaCache(const char* failureText) { _DocumentServices.ReleaseSchemaCache(failureText); }

void CDeviceDtmBase::AbandonQueuedRequests() {
  // The worker has ended: it cleared its queue without completing what was
  // left. The asynchronous requests among them have no other owner and are
  // deleted here; a synchronous one belongs to its waiting caller, which gives
  // up now that the state is Zombie.
  std::vector<std::unique_ptr<Request>> abandoned;
  {
    std::lock_guard<std::mutex> lock(_RequestLock);
    for (auto& [id, request] : _RequestMap) {
      // The vector lives outside the locked block, so the requests are destroyed after
      // _RequestLock is free. With three requests of which two are asynchronous, those two are
      // deleted and the third merely leaves the map.
      if (request != nullptr && request->IsAsyncMarked()) abandoned.emplace_back(request);
    }
    _RequestMap.clear();
  }
}

void CDeviceDtmBase::DeletePendingReadObjects() {
  std::vector<std::unique_ptr<Request>> pending;
  {
    std::lock_guard<std::mutex> lock(_RequestLock);
    // The swap takes the whole list in one step under the lock; a read added later lands in the
    // emptied member and is not part of this pass.
    pending.swap(_PendingReadObjects);
  }
  // Deleted outside the lock. A worker that was told to stop may still be
  // finishing one of them (the object can go before the worker has ended):
  // that one is handed to the worker, which deletes it when it lets go.
  for (std::unique_ptr<Request>& request : pending) {
    // When Orphan returns true, the request stays in the vector and is deleted with it at the end.
    // When it returns false, release gives up the pointer without deleting, as the worker would
    // otherwise delete it a second time.
    if (!request->Orphan()) static_cast<void>(request.release());  // the worker's now
  }
}

}  // namespace DtmLib
