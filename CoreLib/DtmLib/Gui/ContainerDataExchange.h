// ContainerDataExchange: the reads and writes of one user-interface container.
//
// Every read and write of device values that a container's pages, wizard pages
// or the container itself make goes through this object: it turns item
// collections into record arrays, keeps one Callback per request under its
// request id, queues the request at the DTM object (IGenericDtm2::ReadAsync2 /
// WriteAsync2 with the container's invoke id) and receives the completion
// through the container's IDtmDataExchange. A completion is never handed to its
// callback inside that incoming call: it is posted to the container window
// (kAsyncReadCallbackMessage / kAsyncWriteCallbackMessage, wParam 0, lParam the
// callback) and completed when the window handles the message, so a page's
// completion handler always runs from an ordinary window message.
//
// The container template owns one instance, gives it what it needs of the
// container (the DTM object, the invoke id, its window, its class name for the
// log and its own start-up completion target) and forwards its DtmGui data
// operations, its IDtmDataExchange methods and the two window messages to it.
// The nesting counters and in-progress marks are the container's own DtmGui
// members, which this object keeps up to date.
//
// Ownership of callbacks: the request table and whoever waits on a request
// share the callback (std::shared_ptr). `Read` and `Write` adopt a callback
// passed as a raw pointer; it is freed when the last of these lets go of it. A
// table entry is removed when its completion has been delivered, when it is
// cancelled, when a synchronous wait ends without a completion, and when the
// request could not be queued. A completion that arrives later finds no entry
// and is dropped.
//
// Home thread: the container's user-interface thread. The two IDtmDataExchange
// methods reach it through the container's marshalled interface; the request
// table has a lock of its own all the same, so a completion delivered on
// another thread cannot corrupt it.
#pragma once

#include <log4cxx/level.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "CoreLib/DtmLib/Callback.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/ReadWrite.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "platform/win/types.h"

namespace DtmLib {

class DtmGui;

// The container window's completion messages.
inline constexpr UINT kAsyncReadCallbackMessage = WM_USER + 0x70;
inline constexpr UINT kAsyncWriteCallbackMessage = WM_USER + 0x71;

// Priorities of queued requests: a waiting user is served before the periodic
// refresh reads.
inline constexpr int kSynchronousRequestPriority = 2;
inline constexpr int kRefreshReadPriority = 0;

// The default time-out of synchronous requests, in milliseconds.
inline constexpr DWORD kDefaultTransactionTimeOutMs = 180000;

// What a synchronous read answers when no completion came: the wait timed out,
// or it was aborted or cancelled. Both are failures (negative).
inline constexpr HRESULT kSyncRequestTimedOut = MakeHresult(0x800705B4u);  // the Win32 time-out code
inline constexpr HRESULT kSyncRequestAborted = E_ABORT;

class ContainerDataExchange {
 public:
  // `gui` is the owning container: its _ReadCounter, _WriteCounter,
  // _ReadInProgress and _WriteInProgress are kept here. It must outlive this
  // object. `className` is the container's class name; every log entry of this
  // object carries it in its function signature.
  ContainerDataExchange(DtmGui& gui, std::string className);
  ~ContainerDataExchange();

  ContainerDataExchange(const ContainerDataExchange&) = delete;
  ContainerDataExchange& operator=(const ContainerDataExchange&) = delete;

  // --- what the container gives ---------------------------------------------
  // The DTM object; IGenericDtm2 is queried from it (null: reads and writes
  // raise com::ComError(E_POINTER)). Either may be reset to null.
  void SetGenericDtm(IGenericDtm* genericDtm);
  void SetInvokeId(std::wstring invokeId) { _InvokeId = std::move(invokeId); }
  const std::wstring& GetInvokeId() const { return _InvokeId; }
  // The window that receives the two completion messages.
  void SetContainerWindow(HWND window) { _ContainerWnd = window; }
  HWND GetContainerWindow() const { return _ContainerWnd; }
  // The target of the container's own start-up reads (AsyncReadItemsLocal).
  void SetStartupTarget(ReadWriteCallbackInterface* target) { _StartupTarget = target; }
  void SetTransactionTimeOut(DWORD milliseconds) { _TransactionTimeOut = milliseconds; }
  DWORD GetTransactionTimeOut() const { return _TransactionTimeOut; }
  const std::string& GetClassName() const { return _ClassName; }

  // --- state the closing paths read -------------------------------------------
  // True from construction until CloseDataExchange; never true again.
  bool IsIOAcceptable() const { return _IOAcceptable.load(); }
  // Closes data exchange: later Read/Write calls cancel their callback and
  // answer S_FALSE, later completions only cancel theirs.
  void CloseDataExchange() { _IOAcceptable.store(false); }
  // Completions being handed to a callback right now (a page handler runs).
  int GetIOCallbackCounter() const { return _IOCallbackCounter; }
  // Requests in the table (registered and not yet completed or cancelled).
  size_t GetPendingRequestCount();
  bool HasPendingRequest(const std::wstring& requestId);

  // --- DtmGui data operations --------------------------------------------------
  // Registers the callback under the request id, queues the read and waits on
  // the callback (a synchronous one pumps messages until its completion). The
  // raw-pointer form adopts the callback. Answers the ReadAsync2 result, or
  // S_FALSE once data exchange is closed (the callback is then cancelled).
  HRESULT Read(SAFEARRAY* items, std::wstring requestId, Callback* callback, int priority);
  HRESULT Read(SAFEARRAY* items, std::wstring requestId, std::shared_ptr<Callback> callback, int priority);
  // The same for a write, after the DTM object has locked the data set. A
  // refused lock leaves kDataSetNotLocked in the callback and queues nothing.
  HRESULT Write(SAFEARRAY* values, std::wstring requestId, Callback* callback, int priority);
  HRESULT Write(SAFEARRAY* values, std::wstring requestId, std::shared_ptr<Callback> callback, int priority);
  // Cancels the callback of the request and forgets it; a later completion is
  // dropped. The request stays in the DTM object's queue.
  void CancelCallback(std::wstring requestId);
  // Cancels every callback, withdraws each request from the DTM object's
  // queue and empties the table.
  void CancelAllCallbacks();

  // Synchronous reads (priority 2, the container's time-out). Negative when
  // the read could not be made or brought no completion (kSyncRequestTimedOut,
  // kSyncRequestAborted); the results are then left as they were.
  HRESULT ReadItems(std::wstring requestId, ItemCollection& items, ItemValueResultCollection& results);
  HRESULT ReadItems(ItemCollection& items, ItemValueResultCollection& results);
  // The IReadWrite form: Status::kSuccess when ReadItems answered 0 or more,
  // else Status::kGeneralFailure.
  StatusCode ReadItemsStatus(const ItemCollection& items, ItemValueResultCollection& results);
  HRESULT ReadItem(std::wstring requestId, const Item& item, ItemValueResult& result);
  HRESULT ReadItem(const Item& item, ItemValueResult& result);

  // Synchronous writes (priority 2). Always S_OK: the callers judge a write by
  // the status of each result. A refused data-set lock gives one result per
  // value with kDataSetNotLocked; a write that brought no completion gives each
  // value without a result Status::kTimeout (timed out) or
  // Status::kGeneralFailure (aborted, cancelled).
  HRESULT WriteItems(ItemValueCollection& values, ItemResultCollection& results);
  HRESULT WriteItem(ItemValue& value, ItemResult& result);
  // Queues a write (priority 2) and returns S_OK; the results reach the
  // target's WriteCallbackFunc from a window message, also when the frame
  // refused the data-set lock (then one kDataSetNotLocked result per value).
  // `results` is not touched.
  HRESULT WriteItemsAsync(ItemValueCollection& values, ItemResultCollection& results,
                          ReadWriteCallbackInterface* target);

  // Asynchronous read (priority 0) whose completion goes to `target`; nothing
  // is queued for an empty collection.
  void AsyncReadItems(std::wstring requestId, ItemCollection& items, ReadWriteCallbackInterface* target);
  // The same for the container's own start-up target, under the request id
  // "<trimmed context>::<GUID>" (the GUID text alone for an empty context).
  void AsyncReadItemsLocal(std::wstring context, ItemCollection& items);

  // The request table. AddCallback replaces an entry of the same id;
  // GetAndRemoveCallback finds the callback of an id (null when unknown) and
  // leaves the entry in place until its completion has been delivered.
  void AddCallback(std::wstring requestId, std::shared_ptr<Callback> callback);
  std::shared_ptr<Callback> GetAndRemoveCallback(std::wstring requestId);

  // --- IDtmDataExchange (the container's COM methods forward here) -------------
  // Fill the request's callback and post the completion message; S_OK always.
  HRESULT ReadAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status);
  HRESULT WriteAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status);

  // --- the container window's completion messages ----------------------------
  // Deliver a posted completion to its callback; 0 always, `handled` set.
  LRESULT OnAsyncReadCallback(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnAsyncWriteCallback(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);

 private:
  enum class Operation : int;
  enum class Completion : int { Read, Write };

  // Logging with the container's function signature of `operation`.
  // The caller's place is taken by the compiler's built-ins, which every
  // compiler we build with has (std::source_location is not in all of them).
  void Log(const log4cxx::LevelPtr& level, Operation operation, const std::string& text,
           const char* file = __builtin_FILE(), int line = __builtin_LINE(),
           const char* function = __builtin_FUNCTION()) const;

  com::ComPtr<ITypeInfoProvider> QueryTypeInfoProvider() const;
  // The shared first half of ReadAsyncCallback and WriteAsyncCallback.
  HRESULT AcceptCompletion(Completion kind, SAFEARRAY* results, BSTR requestId, ULONG status);
  // The shared second half: deliver the posted callback.
  LRESULT DeliverCompletion(Completion kind, LPARAM lParam);
  // Posts the callback to the container window and keeps it alive until the
  // message is handled. Call with _CallbackLock held.
  void PostCompletion(Completion kind, const std::shared_ptr<Callback>& callback);
  // Takes a posted callback back (null when the message is unknown).
  std::shared_ptr<Callback> TakePosted(LPARAM lParam);
  // Registers the callback, queues the request at the DTM object and waits
  // on the callback; a request that could not be queued is forgotten.
  HRESULT QueueAndWait(Completion kind, SAFEARRAY* array, const std::wstring& requestId,
                       const std::shared_ptr<Callback>& callback, int priority);
  // After a synchronous wait: a callback that is not completed is cancelled,
  // its entry removed and its request withdrawn from the DTM object's queue.
  void EndWait(const std::wstring& requestId, const std::shared_ptr<Callback>& callback, SyncWaitOperation outcome);
  // Removes the entry of `requestId` when it still holds `callback`; true when
  // it did.
  bool RemoveEntry(const std::wstring& requestId, const Callback* callback);
  void WithdrawRequest(const std::wstring& requestId);
  // Completes an asynchronous write that was never queued with one result of
  // `status` per value, through the completion message.
  void CompleteUnqueuedWrite(const std::wstring& requestId, const std::shared_ptr<Callback>& callback,
                             const ItemValueCollection& values, StatusCode status);

  DtmGui& _Gui;
  std::string _ClassName;
  std::map<int, std::string> _Signatures;  // log signatures by operation, made once

  com::ComPtr<IGenericDtm> _GenericDtmPtr;
  com::ComPtr<IGenericDtm2> _GenericDtm2Ptr;
  std::wstring _InvokeId;
  HWND _ContainerWnd = nullptr;
  ReadWriteCallbackInterface* _StartupTarget = nullptr;

  platform::win::CriticalSection _CallbackLock;
  std::map<std::wstring, std::shared_ptr<Callback>> _CallbackMap;
  // Callbacks whose completion message is on its way, by the lParam it
  // carries; each posted message holds one reference.
  std::multimap<const Callback*, std::shared_ptr<Callback>> _PostedCallbacks;

  std::atomic<bool> _IOAcceptable{true};
  int _IOCallbackCounter = 0;
  DWORD _TransactionTimeOut = kDefaultTransactionTimeOutMs;
};

}  // namespace DtmLib
