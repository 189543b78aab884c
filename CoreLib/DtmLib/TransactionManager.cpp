#include "CoreLib/DtmLib/TransactionManager.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/CriticalSectionLock.h"
#include "CoreLib/DtmLib/DataSource.h"
#include "CoreLib/DtmLib/Proxies/GenericDtmProxies.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/UploadDownload/ReadBatch.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr_view.h"
#include "platform/com/variant.h"
#include "platform/fdt/FdtProxies.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"

namespace DtmLib {

namespace {

// A copy of the whole text (embedded NULs included); null stays null.
com::Bstr CopyBstr(BSTR text) {
  if (text == nullptr) return {};
  com::Bstr copy = com::Bstr::Attach(SysAllocStringLen(text, SysStringLen(text)));
  if (copy.is_null()) throw com::ComError(E_OUTOFMEMORY);
  return copy;
}

// Whole milliseconds of clock time since `start`.
std::int64_t ElapsedMs(platform::Clock::Duration start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(platform::Clock::Now() - start).count();
}

}  // namespace

TransactionManager::TransactionManager() {
  // The worker takes these interfaces out of the Global Interface Table.
  RegisterGenericDtmProxies();
  fdt::FrameProxiesRegistered();
  responseEvent_.Reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  if (!responseEvent_) DTM_LOG_ERROR("TransactionRequest::TransactionManager CreateEvent failed ");
  stopEvent_.Reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  if (stopEvent_) ResetEvent(stopEvent_.get());
  queuedEvent_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
}

TransactionManager::~TransactionManager() {
  communication_.Reset();
  typeInfoProvider_.Reset();
  genericDtm_.Reset();
  git_.Reset();
}

void TransactionManager::SetGlobalInterfaceTable(IGlobalInterfaceTable* git) {
  CriticalSectionLock lock(lock_);
  git_ = git;
}

void TransactionManager::SetGenericDtmCookie(DWORD cookie) {
  CriticalSectionLock lock(lock_);
  genericDtmCookie_ = cookie;
}

void TransactionManager::SetTimeout(DWORD milliseconds) {
  CriticalSectionLock lock(lock_);
  timeout_ = milliseconds;
}

DWORD TransactionManager::GetTimeout() const {
  CriticalSectionLock lock(lock_);
  return timeout_;
}

void TransactionManager::ThreadEntry() {
  HRESULT hr = CoInitialize(nullptr);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("TransactionManager::ThreadEntry CoInitialize failed hr = " << hr);
  } else {
    comInitialized_ = true;
  }

  genericDtm_.Reset();
  com::ComPtr<IGlobalInterfaceTable> git;
  DWORD cookie = 0;
  {
    CriticalSectionLock lock(lock_);
    git = git_;
    cookie = genericDtmCookie_;
  }
  hr = git ? git->GetInterfaceFromGlobal(cookie, uuidof<IGenericDtm>(), genericDtm_.OutVoid()) : E_POINTER;
  if (FAILED(hr) || !genericDtm_) {
    DTM_LOG_ERROR("TransactionManager::ThreadEntry getting Generic dtm interface from GIT failed hr = " << hr);
    genericDtm_.Reset();
    return;
  }
  hr = genericDtm_.As(&typeInfoProvider_);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("TransactionManager::ThreadEntry QueryInterface filed to get TypeInfoProvider interface hr = " << hr);
  }
}

void TransactionManager::ThreadExit() {
  BlockEntryLog trace(" TransactionManager::ThreadExit");
  try {
    genericDtm_.Reset();
    typeInfoProvider_.Reset();
    communication_.Reset();
    if (comInitialized_) {
      comInitialized_ = false;
      CoUninitialize();
    }
  } catch (...) {
    // The worker is ending; nothing is left to report to.
  }
  CThread::ThreadExit();
}

void TransactionManager::Run() {
  for (;;) {
    if (IsStopped()) {
      ShutDown();
      return;
    }
    const std::size_t size = GetQueueSize();
    if (size == 0) {
      if (queuedEvent_) {
        // Nothing timed: an idle worker gives the clock no tick of its own.
        WaitForSingleObject(queuedEvent_.get(), INFINITE);
      } else {
        Sleep(kIdlePoll);
      }
      continue;
    }
    DTM_LOG_DEBUG("TransactionManager::Run() queue size = " << size);
    bool cancelled = false;
    Request* request = GetNextRequest(cancelled);
    if (!request) {
      DTM_LOG_DEBUG("TransactionManager::Run request null continuing ....");
      continue;
    }
    if (cancelled) {
      DTM_LOG_DEBUG("TransactionManager::Run request cancelled continuing ....");
      if (request->IsSynchronous()) Request::EndWorkerUse(request);
      continue;
    }
    ServeTaken(request);
    EndServing();
  }
}

void TransactionManager::ServeTaken(Request* request) {
  if (auto* batch = dynamic_cast<ReadBatchRequest*>(request)) {
    ServeBatch(batch);
  } else {
    ServeRequest(request);
  }
}

void TransactionManager::ServeBatch(ReadBatchRequest* batch) {
  StatusCode status = Status::kSuccess;
  const ItemCollection& items = batch->Items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // What was queued while the last item was read goes first, as it would
    // between the reads of single requests.
    if (i > 0) ServeQueuedBetweenItems();
    if (IsStopped()) {
      DTM_LOG_DEBUG("TransactionManager::ServeBatch worker stopping, batch ended before item " << i);
      status = Status::kDtmReleased;
      break;
    }
    if (!batch->BeforeItem(i)) break;
    // Each item is a read of its own, served as a single request is.
    DtmReadRequest read;
    read.SetRequestId(batch->GetRequestId());
    read.SetPriority(batch->GetPriority());
    read.SetSynchronous(TRUE);
    read.SetOwner(batch->GetOwner());
    read.Items().Add(items.at(i));
    read.SetState(Request::kTaken);
    ServeRequest(&read);
    // A failed read hands back no result, as a single synchronous read does.
    const StatusCode readStatus = read.GetStatusCode();
    const bool hasResult = IsGoodStatus(readStatus) && !read.Results().empty();
    if (!batch->AfterItem(i, readStatus, hasResult ? read.Results().at(0) : ItemValueResult())) break;
  }
  batch->SetStatusCode(status);
  batch->Complete();  // the batch may be gone from here on
}

void TransactionManager::ServeQueuedBetweenItems() {
  while (!IsStopped()) {
    bool cancelled = false;
    Request* request = GetNextRequest(cancelled);
    if (!request) return;
    if (cancelled) {
      if (request->IsSynchronous()) Request::EndWorkerUse(request);
      continue;
    }
    ServeTaken(request);
    EndServing();
  }
}

void TransactionManager::ServeRequest(Request* request) {
  // One look under the lock: a recorded data-source switch is applied (the
  // lock is re-entrant), the data source to use and a dropped communication
  // interface are taken.
  bool dropCommunication = false;
  DataSource* dataSource = nullptr;
  {
    CriticalSectionLock lock(lock_);
    if (datasourceStatus_ != DatasourceStatus_Configured) ChangeDatasource();
    std::swap(dropCommunication, dropCommunication_);
    dataSource = currentDataSource_;
  }
  if (dropCommunication) communication_.Reset();

  com::ComPtr<IDtmDataExchange> requester;
  if (!request->IsSynchronous() && genericDtm_) {
    const HRESULT hr = genericDtm_->GetDtmDataExchangeCallback(request->GetInvokeId(), requester.Out());
    if (SUCCEEDED(hr) && requester) request->SetRequester(requester.get());
  }

  if (!dataSource) {
    // No data source was ever chosen: the request fails, but it is completed
    // so that its requester or waiting caller is not left waiting.
    DTM_LOG_ERROR("TransactionManager::Run no data source, request failed");
    request->SetStatusCode(Status::kGeneralFailure);
  } else {
    try {
      dataSource->Process(request);
    } catch (const std::exception& error) {
      DTM_LOG_ERROR("TransactionManager::Run data source failed: " << error.what());
      request->SetStatusCode(Status::kGeneralFailure);
    } catch (...) {
      DTM_LOG_ERROR("TransactionManager::Run data source failed");
      request->SetStatusCode(Status::kGeneralFailure);
    }
  }
  // An asynchronous request is handed to its owner, which deletes it.
  request->Complete();
  requester.Reset();
}

void TransactionManager::ShutDown() {
  DTM_LOG_DEBUG("TransactionManager::Run : Waiting for opened activex controls to close");
  int waits = 0;
  while (GetActiveControlsCount() > 0) {
    Sleep(kWaitSlice);
    if (++waits >= kMaxControlWaits) {
      DTM_LOG_ERROR("TransactionManager::Run : Waiting for opened activex controls to close, timeout occurred");
      break;
    }
  }
  DTM_LOG_DEBUG("All opened controls are closed");
  // The synchronous requests left in the queue are never served now; their
  // owners may free them (one whose owner has gone is freed here). The
  // asynchronous ones are the DTM object's to free.
  std::vector<Request*> dropped;
  {
    CriticalSectionLock lock(lock_);
    dropped = queue_.Entries();
    queue_.Clear();
    queueClosed_ = true;
    NoteOwedLocked();
  }
  for (Request* request : dropped) {
    if (request != nullptr && request->IsSynchronous()) Request::EndWorkerUse(request);
  }
  DTM_LOG_DEBUG("TransactionManager::Run : NotifyPreparedToRelease  Calling....");
  if (genericDtm_) {
    genericDtm_->NotifyPreparedToRelease();
  } else {
    DTM_LOG_ERROR("TransactionManager::Run : NotifyPreparedToRelease not called, no Generic dtm interface");
  }
}

Request* TransactionManager::GetNextRequest(bool& cancelled) {
  cancelled = false;
  CriticalSectionLock lock(lock_);
  if (queue_.empty()) return nullptr;
  Request* request = queue_.top();
  queue_.pop();
  if (!request) {
    NoteOwedLocked();
    return nullptr;
  }
  if (request->GetState() == Request::kCancelled) {
    cancelled = true;
  } else {
    request->SetState(Request::kTaken);
    ++serving_;
  }
  NoteOwedLocked();
  return request;
}

void TransactionManager::EndServing() {
  CriticalSectionLock lock(lock_);
  --serving_;
  NoteOwedLocked();
}

void TransactionManager::ChangeDatasource() {
  CriticalSectionLock lock(lock_);
  switch (datasourceStatus_) {
    case DatasourceStatus_NotConfigured:
      DTM_LOG_ERROR("TransactionManager::ChangeDatasource _DatasourceStatus is configured");
      break;
    case DatasourceStatus_Configured:
      DTM_LOG_WARN("TransactionManager::ChangeDatasource _DatasourceStatus not changed");
      break;
    case DatasourceStatus_Online:
      currentDataSource_ = onlineDataSource_;
      datasourceStatus_ = DatasourceStatus_Configured;
      break;
    case DatasourceStatus_Offline:
      currentDataSource_ = offlineDataSource_;
      datasourceStatus_ = DatasourceStatus_Configured;
      break;
  }
}

void TransactionManager::StopThread() {
  BlockEntryLog trace("TransactionManager::StopThread");
  CThread::Stop();
  if (stopEvent_) SetEvent(stopEvent_.get());
  if (queuedEvent_) SetEvent(queuedEvent_.get());
}

StatusCode TransactionManager::ExecuteCommand(BSTR invokeId, BSTR request, BSTR* response) {
  BlockEntryLog trace("TransactionManager::ExecuteCommand");
  if (response) *response = nullptr;
  if (IsStopped()) {
    DTM_LOG_ERROR("TransactionManager::ExecuteCommand Commmunication m_bStop fag is set, returning");
    return Status::kGeneralFailure;
  }
  // An aborted communication is refused before anything else; with the
  // interface at hand, the status is looked at with the hand-over's set-up.
  auto refuseAborted = [](CommunicationStatus status) {
    if (status != CommunicationStatus_Aborted) return false;
    DTM_LOG_ERROR(
        "TransactionManager::ExecuteCommand Commmunication Aborted in TransactionManager ExecuteCommand STATUS = "
        << status);
    return true;
  };
  if (!communication_ && refuseAborted(GetCommunicationStatus())) return Status::kNotConnected;
  if (!responseEvent_ || !stopEvent_) {
    DTM_LOG_DEBUG("TransactionManager::ExecuteCommand hEvent Null ");
    return Status::kGeneralFailure;
  }
  if (!communication_) {
    com::ComPtr<IGlobalInterfaceTable> git;
    DWORD cookie = 0;
    {
      CriticalSectionLock lock(lock_);
      git = git_;
      cookie = communicationCookie_;
    }
    const HRESULT hr =
        git ? git->GetInterfaceFromGlobal(cookie, uuidof<IFdtCommunication>(), communication_.OutVoid()) : E_POINTER;
    if (FAILED(hr)) {
      communication_.Reset();
      DTM_LOG_ERROR("TransactionManager::ExecuteCommand getting Communication dtm interface from GIT failed hr = "
                    << hr);
      return Status::kNoCommunicationInterface;
    }
    if (!communication_) {
      DTM_LOG_ERROR(
          "TransactionManager::ExecuteCommand getting Communication dtm interface from GIT failed Communication DTM "
          "Object null ");
      return Status::kNoCommunicationInterface;
    }
  }

  // Set up the hand-over under the lock: the frame's answer is matched against
  // the pending invoke id on the frame's thread. The id's text keeps its room
  // from one transaction to the next.
  DWORD timeout = 0;
  {
    CriticalSectionLock lock(lock_);
    if (refuseAborted(communicationStatus_)) return Status::kNotConnected;
    ResetEvent(responseEvent_.get());
    if (invokeId != nullptr) {
      // Invoke ids are mostly of one length (GUID text): copied over the last.
      const UINT length = SysStringLen(invokeId);
      if (pendingInvokeId_.size() == length) {
        std::wstring::traits_type::copy(pendingInvokeId_.data(), invokeId, length);
      } else {
        pendingInvokeId_.assign(invokeId, length);
      }
    } else {
      pendingInvokeId_.clear();
    }
    pendingResponse_ = com::Bstr();  // a late answer to an earlier transaction
    responseSignalled_ = false;
    timeout = timeout_;
  }

  DTM_LOG_DEBUG("TransactionManager::ExecuteCommand Request Data");
  DTM_LOG_DEBUG(Narrow(com::BstrView(request)));

  // The time-out counts from the request (and so does the hold on the
  // frame's return, from the same reading of the clock).
  const platform::Clock::Duration start = platform::Clock::Now();
  const HANDLE events[2] = {responseEvent_.get(), stopEvent_.get()};

  VARIANT_BOOL accepted = VARIANT_FALSE;
  HRESULT hr = E_FAIL;
  {
    // The answer is waited for right after the frame has taken the request:
    // the frame's return of an accepted request does not wake this thread by
    // itself, the answer (or the stop, or the end of the first wait slice)
    // does. The request is still handed over and returned synchronously.
    const platform::win::CallReturnHold hold(events, 2, start + std::chrono::milliseconds(std::min(timeout, kWaitSlice)),
                                             [&accepted] { return accepted != VARIANT_FALSE; });
    hr = communication_->TransactionRequest(invokeId, request, &accepted);
  }
  if (FAILED(hr) || accepted == VARIANT_FALSE) {
    DTM_LOG_ERROR("TransactionManager::ExecuteCommand TransactionRequest Failed hr = " << hr
                                                                                       << ", result = " << accepted);
    return Status::kFrameRefused;
  }

  enum class Outcome { kResponse, kStop, kTimedOut, kOther };
  Outcome outcome = Outcome::kOther;
  // The status after the wait and, for an answer, the answer: one look under
  // the lock (for an answer, the look that finds it marked).
  CommunicationStatus after = CommunicationStatus_NotConnected;
  com::Bstr answer;
  bool looked = false;
  // Lock held: takes the marked answer (or abort) with the status it came with.
  auto takeMarked = [&] {
    if (!responseSignalled_) return false;
    outcome = Outcome::kResponse;
    after = communicationStatus_;
    answer = std::move(pendingResponse_);
    looked = true;
    return true;
  };
  // The frame's return was held until the answer came (or its first slice
  // ended): an answer already marked is taken without a wait. It is marked
  // before its event is set, and an answer wins over a stop, as in the wait.
  {
    CriticalSectionLock lock(lock_);
    takeMarked();
  }
  try {
    while (!looked) {
      // Slices of at most kWaitSlice; never past the time-out.
      const std::int64_t elapsed = ElapsedMs(start);
      const std::int64_t remaining = static_cast<std::int64_t>(timeout) - elapsed;
      const DWORD slice = static_cast<DWORD>(remaining <= 0 ? 0 : std::min<std::int64_t>(remaining, kWaitSlice));
      const DWORD waited = WaitForMultipleObjects(2, events, FALSE, slice);
      if (waited == WAIT_OBJECT_0) {
        // The answer (or an abort) is marked under the lock before the event
        // is set; an event without the mark is a late signal that belonged to
        // an earlier transaction.
        CriticalSectionLock lock(lock_);
        if (takeMarked()) break;
        ResetEvent(responseEvent_.get());
        continue;
      }
      if (waited == WAIT_OBJECT_0 + 1) {
        outcome = Outcome::kStop;
        break;
      }
      if (GetCommunicationStatus() != CommunicationStatus_Connected) break;
      if (waited != WAIT_TIMEOUT) break;  // a failed wait: neither answer nor time-out
      if (ElapsedMs(start) >= static_cast<std::int64_t>(timeout)) {
        outcome = Outcome::kTimedOut;
        break;
      }
    }
  } catch (...) {
    outcome = Outcome::kTimedOut;
  }

  if (!looked) {
    CriticalSectionLock lock(lock_);
    after = communicationStatus_;
    if (after != CommunicationStatus_Connected) answer = std::move(pendingResponse_);
  }
  if (after != CommunicationStatus_Connected) {
    DTM_LOG_ERROR("Commmunication not connected in TransactionManager::ExecuteCommand " << after);
    return Status::kNotConnected;
  }
  switch (outcome) {
    case Outcome::kResponse:
      if (response) *response = answer.Detach();
      return Status::kSuccess;
    case Outcome::kStop:
      DTM_LOG_DEBUG("TransactionManager::ExecuteCommand : TransactionRequest stop thread event fired");
      return Status::kGeneralFailure;
    case Outcome::kTimedOut:
      DTM_LOG_ERROR("TransactionManager::ExecuteCommand : TransactionRequest Time out occured");
      return Status::kTimeout;
    case Outcome::kOther:
      break;
  }
  return Status::kGeneralFailure;
}

HRESULT TransactionManager::OnTransactionResponse(BSTR invokeId, BSTR response) {
  BlockEntryLog trace(" TransactionManager::OnTransactionResponse");
  {
    CriticalSectionLock lock(lock_);
    DTM_LOG_DEBUG(Narrow(com::BstrView(response)));
    if (SysStringLen(response) == 0) {
      DTM_LOG_ERROR("TransactionManager::OnTransactionResponse response received but either NULL or empty");
    }
    // An answer without an invoke id belongs to no transaction (the pending id
    // is empty while none was ever sent).
    const UINT length = SysStringLen(invokeId);
    if (length == 0 || pendingInvokeId_.compare(0, std::wstring::npos, invokeId, length) != 0) {
      DTM_LOG_ERROR("TransactionManager::OnTransactionResponse Response not match with Request");
      return S_FALSE;
    }
    pendingResponse_ = CopyBstr(response);
    responseSignalled_ = true;
  }
  // Signalled after the lock is left: the woken worker takes the same lock
  // first thing, and would otherwise wake only to wait for it.
  if (responseEvent_) SetEvent(responseEvent_.get());
  return S_OK;
}

bool TransactionManager::AddRequestToQueue(Request* request) {
  if (IsStopped()) {
    DTM_LOG_WARN("TransactionManager::AddRequestToQueue m_bStop fag is set, returning");
    return false;
  }
  if (!request) return false;
  {
    CriticalSectionLock lock(lock_);
    if (queueClosed_) return false;
    queue_.push(request);
    NoteOwedLocked();
  }
  if (queuedEvent_) SetEvent(queuedEvent_.get());
  return true;
}

void TransactionManager::RemoveRequestsByInvokeId(const std::wstring& invokeId) {
  CriticalSectionLock lock(lock_);
  queue_.RemoveByInvokeId(invokeId);
  NoteOwedLocked();
}

void TransactionManager::RemoveRequestByRequestId(const std::wstring& requestId) {
  CriticalSectionLock lock(lock_);
  queue_.RemoveByRequestId(requestId);
  NoteOwedLocked();
}

bool TransactionManager::WithdrawRequest(Request* request) {
  if (!request) return false;
  CriticalSectionLock lock(lock_);
  const std::vector<Request*>& entries = queue_.Entries();
  if (std::find(entries.begin(), entries.end(), request) != entries.end()) {
    // The queue erases by id only, and another queued request may carry the
    // same id: rebuild it without this one (equal priorities keep no order).
    std::vector<Request*> others;
    others.reserve(entries.size());
    for (Request* entry : entries)
      if (entry != request) others.push_back(entry);
    queue_.Clear();
    for (Request* entry : others) queue_.push(entry);
    NoteOwedLocked();
    return true;
  }
  // Taken requests are marked under this lock as they leave the queue.
  return request->GetState() == Request::kQueued;
}

std::size_t TransactionManager::GetQueueSize() const {
  CriticalSectionLock lock(lock_);
  return queue_.size();
}

void TransactionManager::SetCommunicationCookie(DWORD cookie) {
  CriticalSectionLock lock(lock_);
  communicationCookie_ = cookie;
}

void TransactionManager::ClearCommunicationCookie() {
  CriticalSectionLock lock(lock_);
  communicationCookie_ = 0;
  dropCommunication_ = true;
}

void TransactionManager::SetOnlineDataSource(DataSource* dataSource) {
  CriticalSectionLock lock(lock_);
  onlineDataSource_ = dataSource;
}

void TransactionManager::SetOfflineDataSource(DataSource* dataSource) {
  CriticalSectionLock lock(lock_);
  offlineDataSource_ = dataSource;
}

void TransactionManager::SwitchDatasource(DatasourceStatus status) {
  CriticalSectionLock lock(lock_);
  DTM_LOG_DEBUG("TransactionManager::SwitchDatasource data source switched to " << status);
  datasourceStatus_ = status;
}

void TransactionManager::SetCommunicationStatus(CommunicationStatus status) {
  CriticalSectionLock lock(lock_);
  DTM_LOG_DEBUG("TransactionManager::SetCommunicationStatus Connection status set to " << status);
  communicationStatus_ = status;
}

CommunicationStatus TransactionManager::GetCommunicationStatus() const {
  CriticalSectionLock lock(lock_);
  return communicationStatus_;
}

void TransactionManager::AbortCommunication() {
  CriticalSectionLock lock(lock_);
  BlockEntryLog trace(" TransactionManager::AbortCommunication");
  communicationStatus_ = CommunicationStatus_Aborted;
  SignalAbort();
}

void TransactionManager::SignalAbort() {
  CriticalSectionLock lock(lock_);
  pendingResponse_ = com::Bstr();
  responseSignalled_ = true;
  if (responseEvent_) SetEvent(responseEvent_.get());
}

DataSource* TransactionManager::GetCurrentDataSource() const {
  CriticalSectionLock lock(lock_);
  return currentDataSource_;
}

void TransactionManager::ExpireAllItemsCache() {
  DataSource* dataSource = GetCurrentDataSource();
  if (!dataSource) {
    DTM_LOG_ERROR("TransactionManager::ExpireAllItemsCache DataSource null ");
    return;
  }
  dataSource->ExpireAllCache();
}

void TransactionManager::ExpireBlockItemsCache(const std::wstring& blockName) {
  DataSource* dataSource = GetCurrentDataSource();
  if (dataSource) dataSource->ExpireBlockItemsCache(blockName);
}

int TransactionManager::GetActiveControlsCount() {
  BlockEntryLog trace("TransactionManager::GetActiveControlsCount");
  HRESULT hr = E_POINTER;
  VARIANT_BOOL found = VARIANT_FALSE;
  if (genericDtm_) {
    com::Variant value;
    hr = genericDtm_->GetApplicationData(com::Bstr(L"ACTIVE_ACTIVEX_COUNT").get(), value.get(), &found);
    if (SUCCEEDED(hr) && found == VARIANT_TRUE) {
      // The count as an integer whatever numeric type carries it.
      if (SUCCEEDED(value.ChangeType(VT_I4))) return static_cast<int>(value.raw().lVal);
    }
  }
  DTM_LOG_ERROR("TransactionManager::GetActiveControlsCount GetParameterData call failed hr = " << hr << ", result = "
                                                                                                 << found);
  return 0;
}

}  // namespace DtmLib
