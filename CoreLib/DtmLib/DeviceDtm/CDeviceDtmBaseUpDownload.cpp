// CDeviceDtmBase: the online upload and download of the whole data set
// (IDtmOnlineParameter::UploadRequest / DownloadRequest), the factory of the
// download worker, and the two copies between the offline data set and the
// online value cache that frame a transfer.
//
// Each transfer has its own cancel event. The object keeps one handle in
// _EventCancelUpdownloadOperation (signalled and closed by CancelAction, or
// closed when the next transfer starts or the object goes); the worker gets a
// second handle of its own to the same event and closes that one when its
// thread ends. So neither side ever uses a handle the other has closed.
//
// _UpDownloadRunning is the hand-over between the worker's end and the
// frame's cancel: each takes it down with one exchange, and only the side
// that finds it still up ends the transfer (CancelAction accepts, or the
// worker reports its end). A cancel that comes after the worker's end is
// refused; a worker that loses ends as a cancelled transfer.
#include <algorithm>
#include <chrono>
#include <cwctype>
#include <mutex>
#include <set>
#include <utility>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DataSetHandler.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/DeviceDtm/ResultFlag.h"
#include "CoreLib/DtmLib/DtmUser.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/OffLineDataSource.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "CoreLib/DtmLib/UploadDownload/DownloadHandler.h"
#include "CoreLib/DtmLib/UploadDownload/ReadBatch.h"
#include "CoreLib/DtmLib/UploadDownload/TransferCancelEvent.h"
#include "CoreLib/DtmLib/UploadDownload/UploadHandler.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/DtmLib/Wait.h"
#include "platform/com/guid.h"
#include "platform/win/clock.h"
#include "platform/win/sync.h"

namespace DtmLib {

// The transfer workers' view of the DTM object. The frame's facts are taken
// when the transfer starts (on the frame's thread), so the worker never reads
// members the frame's thread may change meanwhile.
class DeviceTransferDtm final : public TransferDtm {
 public:
  explicit DeviceTransferDtm(CDeviceDtmBase& dtm)
      : dtm_(dtm),
        schemaPath_(dtm._XmlSchemaPath),
        downloadItems_(dtm._DownloadItems),
        frameRelease_(dtm._FrameReleaseVersion),
        inspector_(dtm.IsDtmInspectorFrame()) {}

  StatusCode ReadItemWithoutMessageQueue(const Item& item, ItemValueResult& result) override {
    return dtm_.ReadItemWithoutMessageQueue(item, result);
  }
  // The items as one batch for the transaction worker (ReadBatchRequest),
  // waited for without a message loop, as a single read is waited for.
  StatusCode ReadItemsInBatch(const ItemCollection& items, ReadBatchObserver& observer) override;
  StatusCode ReadDeviceItem(const Item& item, ItemValueResult& result) override {
    {
      std::shared_lock lock(dtm_._DataSourceLock);
      if (dtm_._OnlineDataSource) {
        // Read once for the change: the value its reading holds already.
        if (std::optional<com::Variant> read = dtm_._OnlineDataSource->ChangeReadValue(item.GetName())) {
          result = ItemValueResult(item.GetName(), read->raw(), Status::kSuccess);
          return Status::kSuccess;
        }
        dtm_._OnlineDataSource->ExpireCache(item.GetName());
      }
    }
    return dtm_.ReadItemWithoutMessageQueue(item, result);
  }
  void OpenChangeReading(const ItemValueCollection& change) override { dtm_.OpenChangeReading(change); }
  void CloseChangeReading() override { dtm_.CloseChangeReading(); }
  // From the offline data source itself, so that an item the set lacks
  // comes with its own status (not in the offline data set).
  StatusCode ReadOffLineItem(const Item& item, ItemValueResult& result) override {
    std::shared_lock lock(dtm_._DataSourceLock);
    if (!dtm_._OffLineDataStore) return Status::kGeneralFailure;
    ItemCollection items;
    items.Add(item);
    ItemValueResultCollection results;
    const StatusCode status = dtm_._OffLineDataStore->Read(items, results);
    if (!results.empty()) result = results.at(0);
    return status;
  }
  // Judged against the device: what it holds of the items the change lacks.
  std::vector<TransferItemNote> ChangeRefusals(const ItemValueCollection& change) override {
    return Refusals(change);
  }
  // The device's values judged as the state it holds: a choice its own
  // other values rule out is named as a page's Apply would name it.
  std::vector<TransferItemNote> HeldStateRefusals(const ItemValueCollection& held) override {
    return Refusals(held);
  }
  std::vector<TransferItemNote> Refusals(const ItemValueCollection& change) {
    // A device value that cannot be read is no value here: the transfer's
    // own reads and writes of that device fail and are named (a lost link as
    // one), so the check does not refuse in their place.
    const CDeviceDtmBase::HeldState device = [this](const std::wstring& name) -> CDeviceDtmBase::HeldValue {
      ItemValueResult result;
      const StatusCode status = ReadDeviceItem(Item(name), result);
      const VARTYPE type = result.Value().vt;
      if (IsFailedStatus(status) || !IsGoodStatus(result.GetStatus()) || type == VT_EMPTY || type == VT_NULL) return {};
      return {result.GetValue()};
    };
    std::vector<TransferItemNote> refused;
    for (CDeviceDtmBase::ChangeRefusal& refusal : dtm_.ChangeRefusals(change, device, nullptr))
      refused.push_back({std::move(refusal.item), std::move(refusal.reason), refusal.ofValue});
    return refused;
  }
  std::vector<std::wstring> RelatedItems(const std::wstring& itemName) override { return dtm_.RelatedItems(itemName); }
  std::wstring WriteLockItem() override { return dtm_.WriteLockItem(); }
  bool LocksWrites(const VARIANT& value) override { return dtm_.LocksWrites(value); }
  std::wstring ComparedText(DataItemType type, const ItemValue& value) override {
    return dtm_.ComparedText(type, value);
  }
  bool OffLineItemHoldsNoValue(const std::wstring& name) override {
    std::shared_lock lock(dtm_._DataSourceLock);
    const auto* offline = dynamic_cast<const OffLineDataSource*>(dtm_._OffLineDataStore.get());
    return offline != nullptr && offline->HoldsNoValue(name);
  }
  bool OffLineItemChanged(const std::wstring& name) override {
    std::shared_lock lock(dtm_._DataSourceLock);
    const auto* offline = dynamic_cast<const OffLineDataSource*>(dtm_._OffLineDataStore.get());
    return offline == nullptr || offline->IsChanged(name);
  }
  void MarkOffLineItemsAsDeviceValues(const std::vector<std::wstring>& names) override {
    std::shared_lock lock(dtm_._DataSourceLock);
    if (auto* offline = dynamic_cast<OffLineDataSource*>(dtm_._OffLineDataStore.get()))
      offline->MarkAsDeviceValues(names);
  }
  StatusCode WriteItems(const ItemValueCollection& values, ItemResultCollection& results) override {
    return dtm_.WriteItemsWithoutMessageLoop(values, results);
  }
  StatusCode WriteChange(const ItemValueCollection& values, ItemResultCollection& results, ChangeUndo undo) override {
    return dtm_.WriteItemsWithoutMessageLoop(values, results, undo);
  }
  StatusCode WriteItem(const ItemValue& value, ItemResult& result) override { return dtm_.WriteItem(value, result); }
  std::wstring XmlSchemaPath() override { return schemaPath_; }
  std::vector<std::wstring> DownloadItems() override { return downloadItems_; }
  SHORT FrameReleaseVersion() override { return frameRelease_; }
  bool IsDtmInspectorFrame() override { return inspector_; }
  std::wstring GetLocalizedString(const std::wstring& key) override { return dtm_.GetLocalizedString(key); }
  bool TransferEnded() override { return dtm_._UpDownloadRunning.exchange(false); }
  void SetUploadedItems(std::vector<std::wstring> names) override {
    std::lock_guard lock(dtm_._UploadedItemsLock);
    dtm_._UploadedItems = std::move(names);
  }
  std::vector<std::wstring> TakeItemsNotKept() override {
    std::lock_guard lock(dtm_._UploadedItemsLock);
    return std::exchange(dtm_._ItemsNotKept, {});
  }
  void SetItemsNotWritten(std::vector<TransferItemNote> items) override {
    auto notes = Pairs(std::move(items));
    std::lock_guard lock(dtm_._UploadedItemsLock);
    dtm_._ItemsNotWritten = std::move(notes);
  }
  void SetItemsLeft(std::vector<TransferItemNote> items) override {
    auto notes = Pairs(std::move(items));
    std::lock_guard lock(dtm_._UploadedItemsLock);
    dtm_._ItemsLeft = std::move(notes);
  }
  void SetTransferNotes(std::vector<TransferItemNote> items) override {
    auto notes = Pairs(std::move(items));
    std::lock_guard lock(dtm_._UploadedItemsLock);
    dtm_._TransferNotes = std::move(notes);
  }

 private:
  // The notes as the DTM object keeps them: name and reason.
  static std::vector<std::pair<std::wstring, std::wstring>> Pairs(std::vector<TransferItemNote> items) {
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    for (TransferItemNote& item : items) pairs.emplace_back(std::move(item.name), std::move(item.reason));
    return pairs;
  }

  CDeviceDtmBase& dtm_;
  const std::wstring schemaPath_;
  const std::vector<std::wstring> downloadItems_;
  const SHORT frameRelease_;
  const bool inspector_;
};

namespace {

constexpr DWORD kConnectionWaitMs = 20000;

}  // namespace

StatusCode DeviceTransferDtm::ReadItemsInBatch(const ItemCollection& items, ReadBatchObserver& observer) {
  BlockEntryLog trace("DeviceTransferDtm::ReadItemsInBatch");
  if (dtm_._TransactionManager == nullptr) {
    DTM_LOG_ERROR("DeviceTransferDtm::ReadItemsInBatch Transaction manager is NULL so the batch is rejected");
    return Status::kDtmReleased;
  }
  if (dtm_.IsTransactionWorkerThread()) {
    DTM_LOG_ERROR("DeviceTransferDtm::ReadItemsInBatch called on the transaction worker, which alone could "
                  "complete it");
    return Status::kGeneralFailure;
  }
  if (items.empty()) return Status::kGeneralFailure;

  auto request = std::make_unique<ReadBatchRequest>(&observer);
  request->SetRequestId(CreateGuidBstr().get());
  request->SetPriority(2);
  request->SetSynchronous(TRUE);
  request->SetOwner(&dtm_);
  request->Items() = items;
  if (!dtm_.PutRequestInQueue(request.get())) return static_cast<StatusCode>(E_FAIL);

  // One wait for the whole batch. It gives up as a single read's wait does:
  // the object released (which wakes it), or the batch still queued after
  // the limit; it waits for the completion itself, never in polls.
  const platform::Clock::Duration start = platform::Clock::Now();
  const auto limit = std::chrono::milliseconds(CDeviceDtmBase::kSyncQueueTimeoutMs);
  std::optional<std::chrono::milliseconds> wait = limit + std::chrono::milliseconds(1);
  bool completed = false;
  while (!(completed = request->WaitCompleted(wait))) {
    if (dtm_._DtmState == Zombie) break;
    const LONG state = request->GetState();
    const bool mayGiveUp = state == Request::kQueued || state == Request::kCancelled;
    const platform::Clock::Duration waited = platform::Clock::Now() - start;
    if (mayGiveUp && waited > limit) break;
    wait.reset();
    if (mayGiveUp)
      wait = std::chrono::ceil<std::chrono::milliseconds>(limit - waited) + std::chrono::milliseconds(1);
  }
  if (!completed) {
    DTM_LOG_ERROR("DeviceTransferDtm::ReadItemsInBatch the wait for the batch ended before the batch");
    // The worker may still hold the batch: from here on it no longer calls
    // the observer, which goes with the caller.
    request->Detach();
    dtm_.AbandonSyncRequest(std::move(request));
    return Status::kTimeout;
  }
  dtm_.TakeRequest(com::BstrToWString(request->GetRequestId()), request.get());
  const StatusCode status = request->GetStatusCode();
  dtm_.KeepFinishedRequest(std::move(request));
  return status;
}


std::unique_ptr<DownloadHandler> CDeviceDtmBase::CreateDownloadHandler() { return std::make_unique<DownloadHandler>(); }

bool CDeviceDtmBase::WaitForTransferConnection(const char* caller, bool newRequestAfterPending) {
  if (_ConnectionStatus == kConnectionConnected) return true;
  bool waited = false;
  if (_ConnectPending) {
    if (_EventOnline != nullptr) DtmLib::WaitWithMessageLoop(_EventOnline, kConnectionWaitMs);
    waited = true;
    if (!newRequestAfterPending) _ConnectPending = false;
  }
  if (_ConnectionStatus != kConnectionConnected && (!waited || newRequestAfterPending)) {
    if (!newRequestAfterPending) {
      DTM_LOG_DEBUG(caller << " communication not initialized, present CONNECTION STATUS = " << _ConnectionStatus);
    }
    DTM_LOG_DEBUG(caller << " _EventOnline Reseted");
    if (_EventOnline != nullptr) ResetEvent(_EventOnline);
    InitializeCommunication();
    if (_EventOnline != nullptr) DtmLib::WaitWithMessageLoop(_EventOnline, kConnectionWaitMs);
    _ConnectPending = false;
  }
  return _ConnectionStatus == kConnectionConnected;
}

bool CDeviceDtmBase::StartTransfer(std::unique_ptr<UploadDownloadBase> worker, const std::wstring& invokeId) {
  // One transfer at a time: a worker still ending (a cancelled one finishes
  // the item it reads) ends before the next starts, so that its end cannot
  // take down the running flag of the next one. The messages it needs are
  // served meanwhile.
  if (_UpDownloadThread != nullptr) DtmLib::WaitWithMessageLoop(_UpDownloadThread, INFINITE);
  TransferCancelHandles cancel;
  if (!CreateTransferCancelEvent(&cancel)) DTM_LOG_ERROR("CDeviceDtmBase: the transfer's cancel event was not created");
  if (_EventCancelUpdownloadOperation != nullptr) CloseHandle(_EventCancelUpdownloadOperation);
  _EventCancelUpdownloadOperation = cancel.owner;

  worker->SetDtm(std::make_unique<DeviceTransferDtm>(*this));
  worker->SetInvokeId(invokeId);
  worker->SetSystemTag(_SystemTag.str());
  worker->SetGlobalInterfaceTable(_GIT.get());
  worker->SetGenericDtmCookie(_GenericDtmCookie);
  worker->SetFdtContainerCookie(_FdtContainerCookie);
  worker->SetConfigurationHelper(&_ConfigurationHelper);
  worker->SetCancelEvent(cancel.worker);
  worker->SetAutoDelete(true);
  {
    std::lock_guard lock(_UploadedItemsLock);
    _UploadedItems.reset();
    _ItemsNotWritten.reset();
    _ItemsLeft.clear();
    _ItemsNotKept.clear();
    _TransferNotes.clear();
  }

  HANDLE thread = nullptr;
  UploadDownloadBase* started = worker.get();
  _UpDownloadRunning = true;  // before the start: the worker may end at once and clear it
  if (!CreateNewThread(started, &thread)) {
    _UpDownloadRunning = false;
    // The worker never ran: it is freed here with its handle; the object's
    // handle goes as well, nothing can be cancelled.
    if (_EventCancelUpdownloadOperation != nullptr) CloseHandle(_EventCancelUpdownloadOperation);
    _EventCancelUpdownloadOperation = nullptr;
    return false;
  }
  worker.release();  // the thread deletes it when it ends
  // The release of the communication waits for this thread.
  if (_UpDownloadThread != nullptr) CloseHandle(_UpDownloadThread);
  _UpDownloadThread = thread;
  // The data set is about to match the device again (either way round).
  _ModifiedInDevice = VARIANT_FALSE;
  return true;
}

HRESULT CDeviceDtmBase::DownloadRequest(BSTR invokeId, BSTR, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::DownloadRequest");
  try {
    SetFlag(result, false);
    if (!IsDtmStateAccepted(DtmOperation::DownloadRequest, _DtmState)) {
      ReportErrorToFrame(L" Dtm is not in Online state data exchange impossible!!!");
      CheckDtmState(DtmOperation::DownloadRequest, _DtmState);
      return S_OK;
    }
    if (!_DtmUser) {
      DTM_LOG_DEBUG("CDeviceDtmBase::DownloadRequest _DtmUser Null");
      return S_OK;
    }
    if (_DtmUser->IsUserLevel(L"observer") || _DtmUser->IsUserLevel(L"Operator")) {
      ReportErrorToFrame(L" Dtm User Level is Observer data exchange impossible!!!");
      DTM_LOG_DEBUG("CDeviceDtmBase::DownloadRequest User Level observer or Operator, rejecting parameter");
      return S_OK;
    }
    if (!WaitForTransferConnection("CDeviceDtmBase::DownloadRequest", true)) {
      DTM_LOG_ERROR("CDeviceDtmBase::DownloadRequest communication not estabilished, data exchange impossible!!!");
      ReportErrorToFrame(L"Communication state is not set data exchange impossible!!!");
      SetFlag(result, true);
      if (_DtmEventsPtr) _DtmEventsPtr->OnDownloadFinished(invokeId, VARIANT_FALSE);
      return S_OK;
    }
    UpdateCacheFromOfflineDataSource();
    std::unique_ptr<DownloadHandler> worker = CreateDownloadHandler();
    if (!worker) {
      DTM_LOG_ERROR("CDeviceDtmBase::DownloadRequest no download handler");
      return S_OK;
    }
    if (!StartTransfer(std::move(worker), com::BstrToWString(invokeId))) {
      DTM_LOG_ERROR("CDeviceDtmBase::DownloadRequest CreateNewThread failed ");
      return S_OK;
    }
    _DataStage = L"allDataLoaded";
    SetFlag(result, true);
  } catch (...) {
    DTM_LOG_ERROR("CDeviceDtmBase::DownloadRequest Unknown exception caught");
  }
  return S_OK;
}

HRESULT CDeviceDtmBase::UploadRequest(BSTR invokeId, BSTR, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::UploadRequest");
  try {
    SetFlag(result, false);
    if (!IsDtmStateAccepted(DtmOperation::UploadRequest, _DtmState)) {
      ReportErrorToFrame(L" Dtm is not in Online state data exchange impossible!!!");
      CheckDtmState(DtmOperation::UploadRequest, _DtmState);
      return S_OK;
    }
    if (!_Communication) {
      ReportErrorToFrame(L"UploadRequest: Communication is null exchange impossible!!!");
      DTM_LOG_ERROR("CDeviceDtmBase::UploadRequest Communication is null exchange impossible!!!");
      return S_OK;
    }
    if (!WaitForTransferConnection("CDeviceDtmBase::UploadRequest", false)) {
      DTM_LOG_ERROR("CDeviceDtmBase::UploadRequest communication not estabilished, data exchange impossible!!!");
      ReportErrorToFrame(L"Communication state is not set, data exchange impossible!!!");
      SetFlag(result, true);
      if (_DtmEventsPtr) _DtmEventsPtr->OnUploadFinished(invokeId, VARIANT_FALSE);
      return S_OK;
    }
    if (!_DataSetHandler || !_DataSetHandler->LockDataSet()) {
      DTM_LOG_ERROR("CDeviceDtmBase::UploadRequest Unable to lock dataset, data exchange impossible!!!");
      ReportErrorToFrame(L"Unable to lock dataset, data exchange impossible!!!");
      return S_OK;
    }
    DTM_LOG_INFO("CDeviceDtmBase::UploadRequest DataSet Locked ");
    // The upload reads from the device, not from values cached before.
    if (_TransactionManager != nullptr) _TransactionManager->ExpireAllItemsCache();
    if (!StartTransfer(std::make_unique<UploadHandler>(), com::BstrToWString(invokeId))) {
      DTM_LOG_ERROR("CDeviceDtmBase::UploadRequest CreateNewThread failed ");
      return S_OK;
    }
    SetFlag(result, true);
  } catch (...) {
    DTM_LOG_ERROR("IDtmOnlineParameter::UploadRequest Unknown exception caught");
  }
  return S_OK;
}

namespace {

void RemoveItemsNotUploaded(OffLineDataSource* offline, const ConfigurationElementList* section) {
  // An upload replaces what the project holds with the device's values: an
  // entry the upload does not read (a value kept beside the data set, of an
  // item the device is not asked for) is not the device's and goes.
  if (offline == nullptr || section == nullptr) return;
  std::set<std::wstring> configured;
  for (const ConfigurationElementDefinition* entry : *section)
    if (entry != nullptr) configured.insert(entry->GetName());
  for (const std::wstring& name :
       offline->RemoveItemsExcept([&configured](const std::wstring& name) { return configured.contains(name); }))
    DTM_LOG_INFO("CDeviceDtmBase::UpdateOfflineDataSourceFromCache removed " << Narrow(name)
                                                                             << ": the upload does not read it");
}

}  // namespace

void CDeviceDtmBase::UpdateCacheFromOfflineDataSource() {
  BlockEntryLog trace("CDeviceDtmBase::UpdateCacheFromOfflineDataSource");
  std::shared_lock lock(_DataSourceLock);
  auto* offline = dynamic_cast<OffLineDataSource*>(_OffLineDataStore.get());
  if (offline == nullptr || !_OnlineDataSource) return;
  ItemCollection items;
  offline->GetItemCollection(items);
  ItemValueResultCollection results;
  offline->Read(items, results);
  const CacheTime now = platform::Clock::Now();
  for (const ItemValueResult& entry : results) {
    _OnlineDataSource->UpdateCacheValue(entry.GetName(), now, entry.Value());
  }
}

void CDeviceDtmBase::UpdateOfflineDataSourceFromCache() {
  BlockEntryLog trace("CDeviceDtmBase::UpdateOfflineDataSourceFromCache");
  // After an upload worker's report only what that upload read: a cached
  // value of an item whose read failed is older than the upload and must not
  // enter the offline data set as if it had been uploaded. Reached without
  // such a report (a direct IGenericDtm::UploadFinished), the whole cache.
  std::optional<std::set<std::wstring>> uploaded;
  {
    std::lock_guard lock(_UploadedItemsLock);
    if (_UploadedItems) uploaded.emplace(_UploadedItems->begin(), _UploadedItems->end());
    _UploadedItems.reset();
  }
  std::shared_lock lock(_DataSourceLock);
  if (!_OnlineDataSource || !_OffLineDataStore) return;
  if (uploaded) RemoveItemsNotUploaded(dynamic_cast<OffLineDataSource*>(_OffLineDataStore.get()),
                                        _ConfigurationHelper.GetUploadSection());
  ItemValueCollection values;
  for (const std::wstring& name : _OnlineDataSource->GetCachedNames()) {
    if (uploaded && !uploaded->contains(name)) continue;
    // Read by this upload: its age (a short expiry passes during a long upload) does not matter.
    com::Variant value = _OnlineDataSource->GetCachedValueOfAnyAge(name);
    if (value.raw().vt == VT_EMPTY) continue;  // no value was ever read
    values.Add(ItemValue(name, value.raw()));
  }
  if (values.empty()) return;
  ItemResultCollection results;
  _OffLineDataStore->Write(values, results);
  // A value the set could not keep leaves the item's old value there: the
  // upload must not end as if the project held what the device does. Kept is
  // written as every writer judges it (a value taken with a remark is kept);
  // the values it kept are the device's, not changes made offline.
  std::vector<std::wstring> notKept;
  std::vector<std::wstring> kept;
  for (const ItemResult& result : results) {
    if (IsWrittenStatus(result.GetStatus())) {
      kept.push_back(result.GetName());
      continue;
    }
    DTM_LOG_ERROR("CDeviceDtmBase::UpdateOfflineDataSourceFromCache value not kept for item = "
                  << Narrow(result.GetName()) << ", StatusCode = " << result.GetStatus());
    notKept.push_back(result.GetName());
  }
  if (auto* offline = dynamic_cast<OffLineDataSource*>(_OffLineDataStore.get())) offline->MarkAsDeviceValues(kept);
  std::lock_guard notKeptLock(_UploadedItemsLock);
  _ItemsNotKept = std::move(notKept);
}

}  // namespace DtmLib
