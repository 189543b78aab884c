// Test doubles around a container's data exchange: a DTM object whose request
// queue records what is queued (and can answer it at once through a reaction),
// a container (DtmGui) that owns one ContainerDataExchange and routes its
// window's two completion messages to it, the container's IDtmDataExchange as
// a COM object, and a page target that records its completions.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Callback.h"
#include "CoreLib/DtmLib/Gui/ContainerDataExchange.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "platform/com/apartment.h"
#include "platform/com/recordinfo.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "tests/support/DtmLogCapture.h"
#include "tests/support/FakeGenericDtm.h"

namespace container_data_test {

using DtmLib::ContainerDataExchange;

// The result of the load is not passed on: a failed load shows as a null pointer. SetUp asserts on
// the provider's library for that reason, before a test body reaches the array builders, which use
// the pointer unchecked.
inline com::ComPtr<ITypeLib> LoadGenericDtmLibrary() {
  com::ComPtr<ITypeLib> library;
  const std::wstring tlb = platform::GetProgramFolder() + L"GenericDtm.tlb";
  LoadTypeLib(tlb.c_str(), library.Out());
  return library;
}

// Hands out the record descriptions and counts every request for one.
class CountingTypeInfoProvider : public test_support::DispatchObject<ITypeInfoProvider> {
 public:
  HRESULT GetRecordInfo(BSTR name, IRecordInfo** info) override {
    // Noted before the failure check, so a refused request counts as well and a test can tell
    // "asked and refused" from "never asked".
    asked.push_back(com::BstrToWString(name));
    if (!library || failRecords) return TYPE_E_ELEMENTNOTFOUND;
    return library->GetRecordInfoByName(com::BstrToWString(name).c_str(), info);
  }
  com::ComPtr<ITypeLib> library = LoadGenericDtmLibrary();
  std::vector<std::wstring> asked;
  // Makes the record lookup fail while the service itself is still offered, a different case from
  // QueueingDtm's offerProvider.
  bool failRecords = false;
};

// One request as the DTM object's queue received it.
struct QueuedRequest {
  // The fields are filled by position in WriteAsync2 and ReadAsync2, so their order here must
  // match the braces there.
  bool write = false;
  std::vector<std::wstring> names;  // item names, in order
  std::wstring invokeId;
  std::wstring requestId;
  // Starts at a value that no test expects as a priority, so a request that never had one set
  // stands out.
  int priority = -1;
};

// IGenericDtm2 of the fake DTM: records queued requests, lock requests,
// frame messages and withdrawals. `onQueued` runs inside ReadAsync2 /
// WriteAsync2 after the request is recorded.
class RecordingQueue : public test_support::DispatchObject<IGenericDtm2> {
 public:
  HRESULT RemoveRequestFromQueueByRequestID(BSTR id) override {
    withdrawn.push_back(com::BstrToWString(id));
    return S_OK;
  }
  HRESULT ReportErrorMessageToFrame(BSTR message) override {
    frameMessages.push_back(com::BstrToWString(message));
    return S_OK;
  }
  HRESULT FdtDeviceTypeSupported(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT IsLanguageSupported(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT WriteAsync2(SAFEARRAY* items, BSTR invokeId, BSTR requestId, INT priority) override {
    // The request is recorded even when the array is null or does not convert; its names then stay
    // empty.
    QueuedRequest request{true, {}, com::BstrToWString(invokeId), com::BstrToWString(requestId), priority};
    DtmLib::ItemValueCollection values;
    if (items != nullptr && SUCCEEDED(DtmLib::ItemValueCollection::FromSafeArray(items, values))) {
      for (const auto& value : values) request.names.push_back(value.GetName());
    }
    return Queue(std::move(request));
  }
  HRESULT ReadAsync2(SAFEARRAY* items, BSTR invokeId, BSTR requestId, INT priority) override {
    QueuedRequest request{false, {}, com::BstrToWString(invokeId), com::BstrToWString(requestId), priority};
    DtmLib::ItemCollection names;
    if (items != nullptr && SUCCEEDED(DtmLib::ItemCollection::FromSafeArray(items, names))) {
      for (const auto& item : names) request.names.push_back(item.GetName());
    }
    return Queue(std::move(request));
  }
  HRESULT LockDataSet(VARIANT_BOOL* result) override {
    // Counted before the result is chosen, so lockRequests also includes calls that fail.
    ++lockRequests;
    // A failing call leaves the out parameter unwritten. With lockResult E_FAIL and lockGranted
    // true, the caller must therefore judge by the HRESULT and not by the flag.
    if (FAILED(lockResult)) return lockResult;
    *result = lockGranted ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT UnlockDataSet(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT IsDataSetLocked(VARIANT_BOOL*) override { return E_NOTIMPL; }

  std::vector<QueuedRequest> queued;
  std::vector<std::wstring> withdrawn;
  std::vector<std::wstring> frameMessages;
  int lockRequests = 0;
  bool lockGranted = true;
  HRESULT lockResult = S_OK;
  HRESULT queueResult = S_OK;  // what ReadAsync2 / WriteAsync2 answer
  // A reaction can answer at once, hand the request on, or just note its id. Left empty, the
  // request stays unanswered, which the time-out and cancel tests rely on.
  std::function<void(const QueuedRequest&)> onQueued;

 private:
  // Records first and reacts second, so a reaction already finds its request in `queued`. It is
  // given the local copy, not the vector's element, because a nested request may grow the vector
  // and move its elements. With a queueResult other than S_OK the request stays recorded but the
  // reaction does not run.
  HRESULT Queue(QueuedRequest request) {
    queued.push_back(request);
    if (queueResult == S_OK && onQueued) onQueued(request);
    return queueResult;
  }
};

class QueueingDtm : public FakeGenericDtm {
 public:
  com::ComPtr<CountingTypeInfoProvider> provider = com::MakeObject<CountingTypeInfoProvider>();
  com::ComPtr<RecordingQueue> queue = com::MakeObject<RecordingQueue>();
  // The two switches take an interface away without touching the object behind it, so a test can
  // turn one off and on again within its run.
  bool offerProvider = true;
  bool offerQueue = true;

 protected:
  // Adds the two services to the fake DTM. Each pointer is cast to the interface asked for before
  // it is stored as void, since the object's own address need not be that of the interface.
  bool QueryExtraInterface(REFIID riid, void** object) override {
    if (offerProvider && riid == uuidof<ITypeInfoProvider>()) {
      *object = static_cast<ITypeInfoProvider*>(provider.get());
      return true;
    }
    if (offerQueue && riid == uuidof<IGenericDtm2>()) {
      *object = static_cast<IGenericDtm2*>(queue.get());
      return true;
    }
    return false;
  }
};

// A page's completion target: records every completion.
class RecordingTarget : public DtmLib::ReadWriteCallbackInterface {
 public:
  // `names` and `statuses` run in parallel: the entry at one index in both belongs to the same
  // item.
  struct Completion {
    std::wstring context;
    DtmLib::StatusCode status = 0;
    std::vector<std::wstring> names;
    std::vector<DtmLib::StatusCode> statuses;
  };
  void ReadCallbackFunc(DtmLib::ItemValueResultCollection& results, std::wstring& context,
                        DtmLib::StatusCode status) override {
    Completion done{context, status, {}, {}};
    for (const auto& result : results) {
      done.names.push_back(result.GetName());
      done.statuses.push_back(result.GetStatus());
    }
    reads.push_back(std::move(done));
    // Runs after the completion is stored, so a reaction that throws still leaves its record in
    // `reads`.
    if (onRead) onRead();
  }
  void WriteCallbackFunc(DtmLib::ItemResultCollection& results, std::wstring context,
                         DtmLib::StatusCode status) override {
    Completion done{context, status, {}, {}};
    for (const auto& result : results) {
      done.names.push_back(result.GetName());
      done.statuses.push_back(result.GetStatus());
    }
    writes.push_back(std::move(done));
  }
  std::vector<Completion> reads;
  std::vector<Completion> writes;
  std::function<void()> onRead;
};

// The container as the pages see it: its data operations forward to the
// exchange; the rest is not used here.
class TestContainer : public DtmLib::DtmGui, public RecordingTarget {
 public:
  // The exchange receives a reference to a container whose own members are still being built; the
  // base classes are complete by then. The text is the class name that the log signatures carry.
  TestContainer() : exchange(*this, "CTestContainer") {}

  void Close() override {}
  void Launch() override {}
  long Read(SAFEARRAY* items, std::wstring requestId, DtmLib::Callback* callback, int priority) override {
    return exchange.Read(items, std::move(requestId), callback, priority);
  }
  long Write(SAFEARRAY* values, std::wstring requestId, DtmLib::Callback* callback, int priority) override {
    return exchange.Write(values, std::move(requestId), callback, priority);
  }
  void CancelCallback(std::wstring requestId) override { exchange.CancelCallback(std::move(requestId)); }
  void ShowUserDialog(BSTR, BSTR, BSTR, BSTR, BSTR, BSTR*) override {}
  long WriteItemsAsync(DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection& results,
                       DtmLib::ReadWriteCallbackInterface* callback) override {
    return exchange.WriteItemsAsync(values, results, callback);
  }
  long ReadItem(std::wstring requestId, DtmLib::Item& item, DtmLib::ItemValueResult& result) override {
    return exchange.ReadItem(std::move(requestId), item, result);
  }
  long ReadItem(DtmLib::Item& item, DtmLib::ItemValueResult& result) override {
    return exchange.ReadItem(item, result);
  }
  long ReadItems(std::wstring requestId, DtmLib::ItemCollection& items,
                 DtmLib::ItemValueResultCollection& results) override {
    return exchange.ReadItems(std::move(requestId), items, results);
  }
  long ReadItems(DtmLib::ItemCollection& items, DtmLib::ItemValueResultCollection& results) override {
    return exchange.ReadItems(items, results);
  }
  // Chosen over the ReadItems above by the const collection alone, and it answers a status code
  // instead of an HRESULT. A caller with a non-const collection has to cast to get here.
  DtmLib::StatusCode ReadItems(const DtmLib::ItemCollection& items,
                               DtmLib::ItemValueResultCollection& results) override {
    return exchange.ReadItemsStatus(items, results);
  }
  long WriteItem(DtmLib::ItemValue& value, DtmLib::ItemResult& result) override {
    return exchange.WriteItem(value, result);
  }
  long WriteItems(DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection& results) override {
    return exchange.WriteItems(values, results);
  }
  DtmLib::ItemCollection GetFeatureRelationItems(std::vector<std::wstring>&) override { return {}; }
  DtmLib::ItemCollection GetFeatureRelationItems(std::wstring) override { return {}; }
  int CheckConnection() override { return 0; }
  bool IsDeviceConnected() override { return true; }
  DtmLib::StatusCode ReadDataFromCache(const DtmLib::ItemCollection&, DtmLib::ItemValueResultCollection&) override {
    return DtmLib::Status::kNotInCache;
  }
  DtmLib::StatusCode WriteDataToCache(DtmLib::ItemValueCollection) override { return DtmLib::Status::kGeneralFailure; }

  ContainerDataExchange exchange;
};

// The container's IDtmDataExchange, as the DTM object's worker calls it.
class DataExchangeObject : public test_support::DispatchObject<IDtmDataExchange> {
 public:
  // Keeps a plain pointer and does not own the exchange, so the container must outlive this
  // object; the fixture's member order sees to that.
  explicit DataExchangeObject(ContainerDataExchange* exchange) : exchange_(exchange) {}
  HRESULT ReadAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) override {
    // Noted before forwarding, so the thread is on record even when the exchange drops the
    // completion.
    callThreads.push_back(GetCurrentThreadId());
    return exchange_->ReadAsyncCallback(results, requestId, status);
  }
  HRESULT WriteAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) override {
    callThreads.push_back(GetCurrentThreadId());
    return exchange_->WriteAsyncCallback(results, requestId, status);
  }
  std::vector<DWORD> callThreads;  // written on the container's thread only

 private:
  ContainerDataExchange* exchange_;
};

// The container window's handler: the two completion messages go to the
// exchange; every message number is recorded.
class ContainerWindowHandler : public WindowHandler {
 public:
  explicit ContainerWindowHandler(ContainerDataExchange* exchange) : exchange_(exchange) {}
  LRESULT OnMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) override {
    // Recorded before the message is routed, so a completion message that the exchange refuses or
    // finds cancelled still counts.
    messages.push_back(message);
    BOOL handled = FALSE;
    if (message == DtmLib::kAsyncReadCallbackMessage)
      return exchange_->OnAsyncReadCallback(message, wParam, lParam, handled);
    if (message == DtmLib::kAsyncWriteCallbackMessage)
      return exchange_->OnAsyncWriteCallback(message, wParam, lParam, handled);
    // Receives just what is neither of the two completion messages, so a test's own message number
    // must differ from both.
    if (onOther) onOther(message);
    return 0;
  }
  std::vector<UINT> messages;
  std::function<void(UINT)> onOther;

 private:
  ContainerDataExchange* exchange_;
};

// Builds a "DataItemValueResult" array: every name with status `status`
// and the value 42.
inline SAFEARRAY* ReadResultArray(const std::vector<std::wstring>& names, DtmLib::StatusCode status) {
  // The caller owns the returned array; the tests put it into a com::SafeArray, which frees it.
  com::ComPtr<IRecordInfo> record;
  LoadGenericDtmLibrary()->GetRecordInfoByName(L"DataItemValueResult", record.Out());
  DtmLib::ItemValueResultCollection results;
  // The temporary variant lives until the end of the whole statement, long enough for the result
  // to be built from it.
  for (const auto& name : names) results.Add(DtmLib::ItemValueResult(name, *com::Variant::I4(42).get(), status));
  return DtmLib::ItemValueResultCollection::ToSafeArray(results, record.get());
}

// Builds a "DataItemResult" array: every name with status `status`.
inline SAFEARRAY* WriteResultArray(const std::vector<std::wstring>& names, DtmLib::StatusCode status) {
  com::ComPtr<IRecordInfo> record;
  LoadGenericDtmLibrary()->GetRecordInfoByName(L"DataItemResult", record.Out());
  DtmLib::ItemResultCollection results;
  for (const auto& name : names) results.Add(DtmLib::ItemResult(name, status));
  return DtmLib::ItemResultCollection::ToSafeArray(results, record.get());
}

// Dispatches every message waiting in the calling thread's queue.
inline void PumpMessages() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

inline DtmLib::ItemCollection Items(std::initializer_list<const wchar_t*> names) {
  DtmLib::ItemCollection items;
  for (const wchar_t* name : names) items.Add(DtmLib::Item(name));
  return items;
}

inline DtmLib::ItemValueCollection Values(std::initializer_list<const wchar_t*> names) {
  DtmLib::ItemValueCollection values;
  // Numbers the values from 1 in the order given: Values({L"Z", L"X", L"Y"}) gives Z the value 1,
  // X 2 and Y 3.
  LONG n = 1;
  for (const wchar_t* name : names) values.Add(DtmLib::ItemValue(name, *com::Variant::I4(n++).get()));
  return values;
}

// A container on the test thread (its user-interface thread) with its DTM
// object, its window and its IDtmDataExchange object.
class ContainerDataTest : public ::testing::Test {
 protected:
  // The handler exists before the window that calls it, and the exchange knows its DTM object,
  // invoke id, window and start-up target before a test makes its first request.
  void SetUp() override {
    dtm = com::MakeObject<QueueingDtm>();
    ASSERT_TRUE(dtm->provider->library) << "GenericDtm.tlb not found in the program folder";
    handler = std::make_unique<ContainerWindowHandler>(&container.exchange);
    window = platform::win::CreateWindowWithHandler(handler.get());
    ASSERT_NE(window, nullptr);
    exchange().SetGenericDtm(dtm.get());
    exchange().SetInvokeId(L"invoke-7");
    exchange().SetContainerWindow(window);
    exchange().SetStartupTarget(&container);
    dataExchange = com::MakeObject<DataExchangeObject>(&container.exchange);
  }
  void TearDown() override {
    // Pumped while the window still exists, because destroying it would discard completion
    // messages still posted to it, and the exchange would never see them.
    PumpMessages();
    DestroyWindow(window);
  }

  ContainerDataExchange& exchange() { return container.exchange; }
  RecordingQueue& queue() { return *dtm->queue; }
  // The DTM object answers every queued read at once (still inside
  // ReadAsync2, the completion only posted) with these results.
  void AnswerReadsWith(DtmLib::StatusCode itemStatus, ULONG requestStatus = 0) {
    // Serves writes as well as reads. itemStatus goes into each result, requestStatus is the
    // status of the request as a whole. Both are captured by value because the reaction runs long
    // after this method has returned.
    queue().onQueued = [this, itemStatus, requestStatus](const QueuedRequest& request) {
      // The array is freed when the reaction returns, before the posted completion is delivered,
      // so the exchange must have taken the results over by then.
      com::SafeArray results(request.write ? WriteResultArray(request.names, itemStatus)
                                           : ReadResultArray(request.names, itemStatus));
      com::Bstr id(request.requestId);
      if (request.write) {
        dataExchange->WriteAsyncCallback(results.get(), id.get(), requestStatus);
      } else {
        dataExchange->ReadAsyncCallback(results.get(), id.get(), requestStatus);
      }
    };
  }
  // Counts messages that have reached the window; one that is posted but not yet pumped is not
  // included.
  size_t Count(UINT message) const {
    size_t n = 0;
    for (UINT m : handler->messages) n += m == message ? 1 : 0;
    return n;
  }

  // Declared first and so destroyed last: COM stays initialised until the interface pointers below
  // are released. For the same reason the container stands before the handler and dataExchange,
  // which point into it.
  com::ScopedCoInit com_;
  com::ComPtr<QueueingDtm> dtm;
  TestContainer container;
  std::unique_ptr<ContainerWindowHandler> handler;
  HWND window = nullptr;
  com::ComPtr<DataExchangeObject> dataExchange;
  DtmLogCapture log;
};

}  // namespace container_data_test
