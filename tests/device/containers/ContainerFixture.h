// The container tests' world: a DTM object that serves the containers'
// fixture configuration (tests/data/containers) and queues their requests,
// completed on demand from a worker thread through the container's
// IDtmDataExchange out of the Global Interface Table (as the transaction
// manager does); a frame (container, events, ActiveX requests); a site that
// records the position the container asks for; a host window the container
// is activated in.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <deque>
#include <map>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmPropertySheet.h"
#include "CoreLib/DtmLib/Proxies/GenericDtmProxies.h"
#include "CoreLib/DtmLib/Shell/CHiddenWindow.h"
#include "device/containers/CDtmGuiContainer.h"
#include "interfaces/XmlObject.h"
#include "platform/com/apartment.h"
#include "platform/com/git.h"
#include "platform/ui/render.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "tests/CoreLib/DtmLib/sheet/SheetFixture.h"
#include "tests/support/FakePageHost.h"
#include "xmldocs/generic/DTMFunctionCall.h"

namespace container_test {

inline constexpr wchar_t kInvokeId[] = L"{5C0E7A10-0000-4000-8000-00000000C0DE}";

// Dispatches this thread's messages until `done` or a minute has passed.
template <class Done>
bool PumpUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  MSG msg;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The function-call document: the function id is the number in its text.
class FakeFunctionCall : public test_support::DispatchObject<IXmlObject, _DTMFunctionCall> {
 public:
  explicit FakeFunctionCall(SHORT id) : id_(id) {}
  HRESULT Init(IGenericDtm*, IUnknown*) override { return S_OK; }
  HRESULT get_functionID(SHORT* value) override {
    *value = id_;
    return S_OK;
  }
  HRESULT put_functionID(SHORT value) override {
    id_ = value;
    return S_OK;
  }

 private:
  SHORT id_;
};

// The frame: data-set container (SaveRequest), DTM events and ActiveX requests.
class FakeFrame : public test_support::DispatchObject<IFdtContainer, IDtmEvents, IFdtActiveX> {
 public:
  HRESULT SaveRequest(BSTR systemTag, VARIANT_BOOL* result) override {
    saveRequests.push_back(com::BstrToWString(systemTag));
    *result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT GetXmlSchemaPath(BSTR*) override { return E_NOTIMPL; }
  HRESULT LockDataSet(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT UnlockDataSet(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT OnParameterChanged(BSTR, BSTR) override { return S_OK; }
  HRESULT OnErrorMessage(BSTR, BSTR) override { return S_OK; }
  HRESULT OnProgress(BSTR, BSTR, SHORT, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnUploadFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnDownloadFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnFunctionChanged(BSTR) override { return S_OK; }
  HRESULT OnOnlineStateChanged(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnApplicationClosed(BSTR invokeId) override {
    closedApplications.push_back(com::BstrToWString(invokeId));
    return S_OK;
  }
  HRESULT OnInvokedFunctionFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnPreparedToRelease(BSTR) override { return S_OK; }
  HRESULT OnPreparedToReleaseCommunication(BSTR) override { return S_OK; }
  HRESULT OpenActiveXControlRequest(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT CloseActiveXControlRequest(BSTR invokeId, VARIANT_BOOL* result) override {
    closeRequests.push_back(com::BstrToWString(invokeId));
    *result = closeAnswer;
    return S_OK;
  }

  std::vector<std::wstring> saveRequests;
  std::vector<std::wstring> closedApplications;
  std::vector<std::wstring> closeRequests;
  VARIANT_BOOL closeAnswer = VARIANT_TRUE;
};

// The in-place site: records the rectangles the container asks for.
class FakeSite : public com::ComObject<IOleClientSite, IOleInPlaceSite> {
 public:
  HRESULT SaveObject() override { return S_OK; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT GetContainer(IOleContainer**) override { return E_NOTIMPL; }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  HRESULT RequestNewObjectLayout() override { return S_OK; }
  HRESULT GetWindow(HWND*) override { return E_NOTIMPL; }
  HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
  HRESULT CanInPlaceActivate() override { return S_OK; }
  HRESULT OnInPlaceActivate() override { return S_OK; }
  HRESULT OnUIActivate() override { return S_OK; }
  HRESULT GetWindowContext(IOleInPlaceFrame**, IOleInPlaceUIWindow**, LPRECT, LPRECT, OLEINPLACEFRAMEINFO*) override {
    return E_NOTIMPL;
  }
  HRESULT Scroll(SIZE) override { return S_OK; }
  HRESULT OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT OnInPlaceDeactivate() override { return S_OK; }
  HRESULT DiscardUndoState() override { return S_OK; }
  HRESULT DeactivateAndUndo() override { return S_OK; }
  HRESULT OnPosRectChange(LPCRECT position) override {
    positions.push_back(*position);
    return S_OK;
  }
  std::vector<RECT> positions;
};

// The DTM object's request queue: requests wait until the test completes them.
class QueueOfRequests : public page_test::FakeRequestQueue {
 public:
  struct Request {
    bool write;
    std::wstring invokeId;
    std::wstring requestId;
    std::vector<std::wstring> items;
    int priority;
  };
  HRESULT ReadAsync2(SAFEARRAY* items, BSTR invokeId, BSTR requestId, INT priority) override {
    DtmLib::ItemCollection names;
    DtmLib::ItemCollection::FromSafeArray(items, names);
    Request request{false, com::BstrToWString(invokeId), com::BstrToWString(requestId), {}, priority};
    for (const DtmLib::Item& item : names) request.items.push_back(item.GetName());
    requests.push_back(request);
    if (onRead) onRead(request);
    return S_OK;
  }
  HRESULT WriteAsync2(SAFEARRAY* values, BSTR invokeId, BSTR requestId, INT priority) override {
    DtmLib::ItemValueCollection collection;
    DtmLib::ItemValueCollection::FromSafeArray(values, collection);
    Request request{true, com::BstrToWString(invokeId), com::BstrToWString(requestId), {}, priority};
    for (const DtmLib::ItemValue& value : collection) request.items.push_back(value.GetName());
    requests.push_back(request);
    if (onWrite) onWrite(request);
    return S_OK;
  }
  HRESULT LockDataSet(VARIANT_BOOL* result) override {
    *result = VARIANT_TRUE;
    return S_OK;
  }
  std::vector<Request> requests;
  std::function<void(const Request&)> onRead;
  std::function<void(const Request&)> onWrite;
};

class FakeAudit : public test_support::DispatchObject<IGenericAuditTrail> {
 public:
  HRESULT StartAuditSequence(VARIANT_BOOL* result) override {
    ++started;
    *result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT EndAuditSequence(VARIANT_BOOL* result) override {
    ++ended;
    *result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT AuditTrailEvent(BSTR) override { return S_OK; }
  int started = 0;
  int ended = 0;
};

// The DTM object's interface toward method hosts: it answers, so a method
// container inside the host finds the DTM object alive.
class FakeExternal : public test_support::DispatchObject<IGenericDtmExternal> {
 public:
  HRESULT GetFunctionCallDocument(INT, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetMeta(INT, BSTR*) override { return E_NOTIMPL; }
  HRESULT RegisterMethodHost(IUnknown*, BSTR, INT) override { return E_NOTIMPL; }
  HRESULT UnRegisterMethodHost(BSTR) override { return E_NOTIMPL; }
  HRESULT GetMethodHostByFunctionId(INT, IUnknown**) override { return E_NOTIMPL; }
  HRESULT IsPrivateDialogEnabled(VARIANT_BOOL* enabled) override {
    ++checks;
    *enabled = VARIANT_FALSE;
    return S_OK;
  }
  int checks = 0;
};

// The DTM object as a container sees it.
class ContainerDtm : public page_test::FakePageDtm, public IMessageHandler {
 public:
  explicit ContainerDtm(DtmLib::DtmConfigurationPtr configuration) : FakePageDtm(std::move(configuration)) {
    queue = requestQueue;
    useCases = {{L"7", L"Settings"}, {L"8", L"Plain"}, {L"9", L"Unknown"}, {L"10", L"Missing"}};
    strings = {{L"INFORMATION", L"Information"},
               {L"DIRTY_ITEM_WARNING", L"Save the changed values?"},
               {L"IO_IN_PROGRESS_TITLE", L"Busy"},
               {L"IO_IN_PROGRESS_MESSAGE", L"Device communication is in progress."},
               {L"PROCESS_TITLE", L"Process"},
               {L"SETUP_TITLE", L"Setup"}};
  }

  HRESULT GetAppDataPath(BSTR* path) override {
    *path = com::AllocBstr(platform::Widen(DTM_SOURCE_DIR "/tests/data/containers/"));
    return S_OK;
  }
  HRESULT GetUseCaseNameByID(BSTR id, BSTR* name) override {
    auto found = useCases.find(com::BstrToWString(id));
    if (found == useCases.end()) return E_FAIL;
    *name = com::AllocBstr(found->second);
    return S_OK;
  }
  HRESULT GetUserLevel(BSTR* level) override {
    *level = com::AllocBstr(L"maintenance");
    return S_OK;
  }
  HRESULT GetSystemTag(BSTR* tag) override {
    *tag = com::AllocBstr(L"TT-101");
    return S_OK;
  }
  HRESULT GetFrameApplication(IUnknown** out) override {
    *out = static_cast<IFdtContainer*>(frame.get());
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT GetCommunicationDtm(IUnknown** out) override {
    *out = nullptr;
    return S_FALSE;
  }
  HRESULT Parse(BSTR progId, BSTR xml, IXmlObject** object) override {
    parsed.push_back(com::BstrToWString(progId));
    auto call = com::MakeObject<FakeFunctionCall>(static_cast<SHORT>(std::wcstol(com::Bstr(xml).c_str(), nullptr, 10)));
    *object = static_cast<IXmlObject*>(call.get());
    (*object)->AddRef();
    return S_OK;
  }
  // Keeps the container's completion interface in the Global Interface Table
  // for the worker thread.
  HRESULT RegisterActiveX(IDispatch* container, BSTR invokeId) override {
    registered.push_back(com::BstrToWString(invokeId));
    com::ComPtr<IDtmDataExchange> exchange;
    if (container != nullptr) container->QueryInterface(uuidof<IDtmDataExchange>(), exchange.OutVoid());
    if (exchange) {
      com::GetGlobalInterfaceTable()->RegisterInterfaceInGlobal(exchange.get(), uuidof<IDtmDataExchange>(),
                                                                 &exchangeCookie);
    }
    return S_OK;
  }
  HRESULT ReleaseActiveX(BSTR invokeId) override {
    released.push_back(com::BstrToWString(invokeId));
    if (exchangeCookie != 0) com::GetGlobalInterfaceTable()->RevokeInterfaceFromGlobal(exchangeCookie);
    exchangeCookie = 0;
    return S_OK;
  }
  // As the DTM object does: the close runs from its hidden window's message
  // 2259 after this call has returned; here it asks the container to release.
  HRESULT CloseActiveXByInvokeID(BSTR invokeId) override {
    closeRequests.push_back(com::BstrToWString(invokeId));
    if (!hiddenWindow) {
      hiddenWindow = std::make_unique<CHiddenWindow>();
      hiddenWindow->SetMessageHandler(this);
    }
    PostMessageW(hiddenWindow->GetHwnd(), kHiddenWindowCloseMessage, kHiddenWindowCloseMessage,
                 reinterpret_cast<LPARAM>(new std::wstring(com::BstrToWString(invokeId))));
    return S_OK;
  }
  void HandleMessage(WPARAM, LPARAM argument) override {
    std::unique_ptr<std::wstring> invokeId(reinterpret_cast<std::wstring*>(argument));
    if (onDeferredClose) onDeferredClose(*invokeId);
  }
  HRESULT ShowUserDialog(BSTR icon, BSTR buttons, BSTR, BSTR title, BSTR text, BSTR* pressed) override {
    boxes.push_back({com::BstrToWString(icon), com::BstrToWString(buttons), com::BstrToWString(title),
                     com::BstrToWString(text)});
    if (answers.empty()) return E_FAIL;  // nobody answers
    const std::wstring answer = answers.front();
    answers.pop_front();
    *pressed = com::AllocBstr(answer);
    return S_OK;
  }
  HRESULT SetApplicationData(BSTR key, VARIANT value, VARIANT_BOOL* result) override {
    appData.emplace_back(com::BstrToWString(key), com::Variant(value));
    if (result != nullptr) *result = VARIANT_TRUE;
    return S_OK;
  }

  struct Box {
    std::wstring icon, buttons, title, text;
  };
  std::map<std::wstring, std::wstring> useCases;
  std::vector<std::wstring> parsed;
  std::vector<std::wstring> registered;
  std::vector<std::wstring> released;
  std::vector<std::wstring> closeRequests;
  std::vector<Box> boxes;
  std::deque<std::wstring> answers;
  std::vector<std::pair<std::wstring, com::Variant>> appData;
  std::function<void(const std::wstring&)> onDeferredClose;
  DWORD exchangeCookie = 0;
  com::ComPtr<QueueOfRequests> requestQueue = com::MakeObject<QueueOfRequests>();
  com::ComPtr<FakeFrame> frame = com::MakeObject<FakeFrame>();
  com::ComPtr<FakeAudit> audit = com::MakeObject<FakeAudit>();
  com::ComPtr<FakeExternal> external = com::MakeObject<FakeExternal>();
  std::unique_ptr<CHiddenWindow> hiddenWindow;

 protected:
  bool QueryExtraInterface(REFIID riid, void** object) override {
    if (riid == uuidof<IGenericAuditTrail>()) {
      *object = static_cast<IGenericAuditTrail*>(audit.get());
      return true;
    }
    if (riid == uuidof<IGenericDtmExternal>()) {
      *object = static_cast<IGenericDtmExternal*>(external.get());
      return true;
    }
    return FakePageDtm::QueryExtraInterface(riid, object);
  }
};

class ContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::win::EnsureMessageQueue();
    // The DTM object registers the proxies of the in-house interfaces.
    DtmLib::RegisterGenericDtmProxies();
    auto configuration = std::make_shared<DtmLib::DtmConfiguration>();
    configuration->InitializeElementMap();
    ASSERT_EQ(configuration->LoadConfiguration(platform::Widen(DTM_SOURCE_DIR "/tests/data/containers/DtmConfiguration.xml")),
              S_OK);
    dtm_ = com::MakeObject<ContainerDtm>(configuration);
    sheet_test::SheetPlaces().clear();
    host_ = std::make_unique<CWnd>();
    ASSERT_TRUE(host_->CreateEx(0, L"Static", L"frame", WS_POPUP | WS_VISIBLE, RECT{0, 0, 700, 460}, nullptr, 0));
    site_ = com::MakeObject<FakeSite>();
  }
  void TearDown() override {
    JoinWorkers();
    if (container_) {
      VARIANT_BOOL released = VARIANT_FALSE;
      container_->PrepareToRelease(&released);
      container_->Close(0);
      container_.Reset();
    }
    platform::win::PumpPendingMessages();
    dtm_->hiddenWindow.reset();
    host_.reset();
    sheet_test::SheetPlaces().clear();
    platform::win::PumpPendingMessages();
  }

  // Creates the container of class T, activates it in the host window and
  // calls Init for the function id. Returns Init's result.
  template <class T = dtmvarn::CDtmGuiContainer>
  VARIANT_BOOL Open(int functionId, bool activate = true) {
    com::ComPtr<T> object = com::MakeObject<T>();
    container_ = com::ComPtr<DtmLib::DtmGuiContainerBase>(object.get());
    container_->SetClientSite(site_.get());
    if (activate) {
      RECT rect{0, 0, 680, 440};
      EXPECT_EQ(container_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_.get(), 0, host_->m_hWnd, &rect), S_OK);
    }
    VARIANT_BOOL result = VARIANT_FALSE;
    // Init only asks the DTM object for its interfaces.
    EXPECT_EQ(container_->Init(com::Bstr(kInvokeId).get(), com::Bstr(std::to_wstring(functionId)).get(),
                               reinterpret_cast<IDtm*>(static_cast<IGenericDtm*>(dtm_.get())), &result),
              S_OK);
    return result;
  }
  // Handles the container window's pending messages (the deferred start-up).
  void Pump() { platform::win::PumpPendingMessages(); }

  // The results of a request as the DTM object's worker hands them over:
  // each item with its value from `values` (empty when absent), status 0.
  SAFEARRAY* ResultArray(const QueueOfRequests::Request& request, const std::map<std::wstring, com::Variant>& values) {
    com::ComPtr<IRecordInfo> record;
    dtm_->provider->GetRecordInfo(com::Bstr(request.write ? L"DataItemResult" : L"DataItemValueResult").get(),
                                  record.Out());
    if (!record) return nullptr;
    if (request.write) {
      DtmLib::ItemResultCollection results;
      for (const std::wstring& name : request.items) results.Add(DtmLib::ItemResult(name, 0));
      return DtmLib::ItemResultCollection::ToSafeArray(results, record.get());
    }
    DtmLib::ItemValueResultCollection results;
    for (const std::wstring& name : request.items) {
      auto value = values.find(name);
      results.Add(DtmLib::ItemValueResult(name, value != values.end() ? value->second.raw() : com::Variant().raw(), 0));
    }
    return DtmLib::ItemValueResultCollection::ToSafeArray(results, record.get());
  }

  // Starts a worker thread that completes `request` through the container's
  // interface out of the Global Interface Table (the call runs on this thread
  // while it dispatches messages). `done` is set when the call has returned.
  void CompleteLater(const QueueOfRequests::Request& request, const std::map<std::wstring, com::Variant>& values = {}) {
    SAFEARRAY* array = ResultArray(request, values);
    ASSERT_NE(array, nullptr);
    const DWORD cookie = dtm_->exchangeCookie;
    workerDone_ = false;
    ++workersRunning_;
    workers_.emplace_back([this, request, array, cookie] {
      com::ScopedCoInit init;
      com::ComPtr<IDtmDataExchange> exchange;
      HRESULT hr = com::GetGlobalInterfaceTable()->GetInterfaceFromGlobal(cookie, uuidof<IDtmDataExchange>(),
                                                                          exchange.OutVoid());
      if (SUCCEEDED(hr)) {
        hr = request.write ? exchange->WriteAsyncCallback(array, com::Bstr(request.requestId).get(), 0)
                           : exchange->ReadAsyncCallback(array, com::Bstr(request.requestId).get(), 0);
      }
      exchange.Reset();
      SafeArrayDestroy(array);
      workerAnswer_ = hr;
      workerDone_ = true;
      --workersRunning_;
    });
  }
  // Completes the pending request `index` from a worker thread and handles
  // the completion message posted to the container window.
  void CompleteFromWorker(std::size_t index, const std::map<std::wstring, com::Variant>& values = {}) {
    ASSERT_LT(index, dtm_->requestQueue->requests.size());
    CompleteLater(dtm_->requestQueue->requests[index], values);
    JoinWorkers();
    ASSERT_EQ(workerAnswer_.load(), S_OK);
    Pump();
  }
  // Waits for every worker, dispatching messages meanwhile: a worker's calls,
  // and its release of the proxy, run on this thread.
  void JoinWorkers() {
    EXPECT_TRUE(PumpUntil([&] { return workersRunning_.load() == 0; }));
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }

  DtmLib::DtmPropertySheet* Sheet() const {
    return container_ ? dynamic_cast<DtmLib::DtmPropertySheet*>(container_->_Window) : nullptr;
  }

  // This thread is the frame's user-interface thread: a single-threaded apartment.
  com::ScopedCoInit coInit_;
  com::ComPtr<ContainerDtm> dtm_;
  std::unique_ptr<CWnd> host_;
  com::ComPtr<FakeSite> site_;
  com::ComPtr<DtmLib::DtmGuiContainerBase> container_;
  std::vector<std::thread> workers_;
  std::atomic<bool> workerDone_{false};
  std::atomic<int> workersRunning_{0};
  std::atomic<HRESULT> workerAnswer_{E_FAIL};
};

inline std::string PicturePath(const std::string& name) {
  std::filesystem::create_directories(DTM_CONTAINER_PICTURE_DIR);
  return std::string(DTM_CONTAINER_PICTURE_DIR) + "/" + name;
}

}  // namespace container_test
