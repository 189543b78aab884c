// The DTM object's request server. It owns the request queue and a worker
// thread with its own single-threaded apartment; the worker takes one request
// at a time (the highest priority first), switches to the data source chosen
// for the DTM's current mode (online or offline) and lets that data source
// process the request. An upload's batch (ReadBatchRequest) is served as a
// run of single reads, one per item, with the requests queued meanwhile
// served between two items.
//
// When a data source needs the device, its command hands a communication
// request to ExecuteCommand (on the worker), which passes it to the frame's
// IFdtCommunication::TransactionRequest and waits until the frame's answer
// arrives through OnTransactionResponse (on the frame's thread), until the
// worker is told to stop, or until the transaction time-out passes.
//
// At shut-down the worker waits (at most 9 s) for the open user interfaces to
// close, clears the queue and tells the DTM object that it may be released.
//
// Threads: the frame's thread calls every public operation except those
// marked "worker". Interfaces reach the worker only through the Global
// Interface Table (the DTM object's IGenericDtm, the frame's
// IFdtCommunication). One re-entrant lock guards the queue and every field
// that both threads touch; no wait and no outside call is made while it is
// held. The two manual-reset events (response, stop) hand a waiting
// transaction its outcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "CoreLib/DtmLib/PriorityQueue.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Thread.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/git.h"
#include "platform/com/unknown.h"
#include "platform/fdt/FdtFrame.h"
#include "platform/win/quiet.h"
#include "platform/win/sync.h"
#include "platform/win/types.h"

namespace DtmLib {

class DataSource;
class ReadBatchRequest;

// Which data source the worker uses.
enum DatasourceStatus : LONG {
  DatasourceStatus_NotConfigured = 0,  // nothing chosen yet
  DatasourceStatus_Configured = 1,     // the chosen source is in use
  DatasourceStatus_Online = 2,         // switch to the online source
  DatasourceStatus_Offline = 3,        // switch to the offline source
};

// The state of the frame's communication channel as the manager sees it.
enum CommunicationStatus : LONG {
  CommunicationStatus_NotConnected = 0,
  CommunicationStatus_Connected = 1,
  CommunicationStatus_Aborted = 2,
};

class TransactionManager : public CThread {
 public:
  // The transaction time-out the DTM object passes unless it was changed.
  static constexpr DWORD kDefaultTimeout = 15000;
  // How long a waiting transaction sleeps before it looks at the
  // communication status and the time-out again.
  static constexpr DWORD kWaitSlice = 1000;
  // How long an idle worker sleeps before it looks at its queue again when
  // it has no queued event to wait for (one could not be made); otherwise it
  // waits for the event alone, which a new request and the stop both set.
  static constexpr DWORD kIdlePoll = 10;
  // Shut-down: sleeps of kWaitSlice while user interfaces are still open.
  static constexpr int kMaxControlWaits = 9;

  TransactionManager();
  // Closes both events and releases the remaining interface references and
  // the queue (never the requests in it).
  ~TransactionManager() override;

  // Worker: COM, then the DTM object's IGenericDtm from the table and its
  // ITypeInfoProvider. Failures are logged and the worker runs on.
  void ThreadEntry() override;
  // Worker: releases the interfaces and uninitialises COM.
  void ThreadExit() override;
  // Worker: serves the queue until StopThread, then shuts down.
  void Run() override;
  // Ends the worker after the current request; wakes a waiting transaction.
  void Stop() override { StopThread(); }
  void StopThread();
  // Worker (from a command inside a data source's Process): one transaction
  // with the frame. 0 and the answer in `response` (the caller owns it), or a
  // failure without an answer: 0x80000000 (stopping, no event, stop event),
  // 0x80000027 (communication aborted or not connected), 0x80000010 (no
  // communication interface), 0x80000004 (the frame refused), 0x80000016
  // (time-out).
  virtual StatusCode ExecuteCommand(BSTR invokeId, BSTR request, BSTR* response);

  // Set by the DTM object before the worker starts.
  void SetGlobalInterfaceTable(IGlobalInterfaceTable* git);
  void SetGenericDtmCookie(DWORD cookie);
  void SetTimeout(DWORD milliseconds);
  DWORD GetTimeout() const;

  // Queues the request (it then belongs to the queue until it completes).
  // False, with the request left to the caller, once the worker was stopped.
  bool AddRequestToQueue(Request* request);
  // Takes the queued requests of a closing user interface out of the queue
  // (they are not deleted).
  void RemoveRequestsByInvokeId(const std::wstring& invokeId);
  void RemoveRequestByRequestId(const std::wstring& requestId);
  // Under the lock: takes this very request out of the queue. True when the
  // worker never took it (it was still queued, or the queue was emptied at
  // shut-down while it waited), so that the caller may free it; false when
  // the worker has taken it (the worker completes it).
  bool WithdrawRequest(Request* request);
  std::size_t GetQueueSize() const;

  void SetCommunicationCookie(DWORD cookie);
  // Cookie 0; the worker drops its communication interface before its next request.
  void ClearCommunicationCookie();
  void SetOnlineDataSource(DataSource* dataSource);
  void SetOfflineDataSource(DataSource* dataSource);
  // Records the switch; the worker applies it before its next request.
  void SwitchDatasource(DatasourceStatus status);
  void SetCommunicationStatus(CommunicationStatus status);
  CommunicationStatus GetCommunicationStatus() const;
  // Communication status aborted; a waiting transaction ends at once.
  void AbortCommunication();
  // Wakes a waiting transaction without an answer.
  void SignalAbort();
  // The frame's answer to a transaction: S_OK when it belongs to the
  // transaction being waited for (which then ends), S_FALSE otherwise.
  HRESULT OnTransactionResponse(BSTR invokeId, BSTR response);

  // Expire the current data source's value cache (entirely / one block).
  void ExpireAllItemsCache();
  void ExpireBlockItemsCache(const std::wstring& blockName);
  // The data source the worker uses now (null before the first switch).
  DataSource* GetCurrentDataSource() const;

  // Worker: the number of open user interfaces, from the DTM object's
  // application data "ACTIVE_ACTIVEX_COUNT"; 0 when it cannot be read.
  int GetActiveControlsCount();

 protected:
  // Worker: the next request to serve, taken out of the queue under the lock
  // and marked taken unless it was cancelled (`cancelled` tells which, as
  // decided under the lock); null when the queue is empty.
  Request* GetNextRequest(bool& cancelled);
  // Worker: applies a recorded data-source switch.
  void ChangeDatasource();

 private:
  void ServeRequest(Request* request);
  // A request taken from the queue: a batch item by item, any other as it is.
  void ServeTaken(Request* request);
  // The batch's items one after the other, each as a read request of its
  // own; the batch's observer is told before and after each and may end it;
  // a stop ends it before the next item (status kDtmReleased). Completes it.
  void ServeBatch(ReadBatchRequest* batch);
  // Between two items of a batch: serves the requests queued meanwhile.
  void ServeQueuedBetweenItems();
  void ShutDown();
  // Worker: the request taken by GetNextRequest has been served (completed).
  void EndServing();
  // Under lock_: the answers owed are the requests queued and those being served.
  void NoteOwedLocked() { owed_.Set(queue_.size() + serving_); }

  mutable platform::win::CriticalSection lock_;
  DWORD genericDtmCookie_ = 0;
  DWORD communicationCookie_ = 0;
  // The worker apartment's interfaces (used on the worker only).
  com::ComPtr<IGenericDtm> genericDtm_;
  com::ComPtr<ITypeInfoProvider> typeInfoProvider_;
  com::ComPtr<IFdtCommunication> communication_;
  com::ComPtr<IGlobalInterfaceTable> git_;
  DataSource* currentDataSource_ = nullptr;
  DataSource* onlineDataSource_ = nullptr;
  DataSource* offlineDataSource_ = nullptr;
  DatasourceStatus datasourceStatus_ = DatasourceStatus_NotConfigured;
  PriorityQueue queue_;
  // Set under lock_ when the worker empties the queue for good: nothing
  // queued later would ever be served.
  bool queueClosed_ = false;
  // Under lock_: the requests taken from the queue and not completed yet (a
  // batch's item serves the requests queued meanwhile, so more than one).
  std::size_t serving_ = 0;
  // What the queue owes its requesters (a frame settles only when nothing is).
  platform::win::OwedAnswers owed_;
  platform::win::UniqueHandle responseEvent_;
  platform::win::UniqueHandle stopEvent_;
  // Set when a request is queued and when the worker is told to stop
  // (auto-reset): an idle worker waits for it, without a time-out.
  platform::win::UniqueHandle queuedEvent_;
  com::Bstr pendingResponse_;
  std::wstring pendingInvokeId_;
  // Set with pendingResponse_ (or by an abort) before responseEvent_ is set.
  bool responseSignalled_ = false;
  CommunicationStatus communicationStatus_ = CommunicationStatus_NotConnected;
  DWORD timeout_ = kDefaultTimeout;
  bool dropCommunication_ = false;
  bool comInitialized_ = false;  // worker only
};

}  // namespace DtmLib
