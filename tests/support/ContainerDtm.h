// The DTM object and frame as a user-interface container sees them: a DTM
// object over a fixture configuration that queues the container's read and
// write requests for whoever serves them (a test completing them from a
// worker thread, a benchmark through the fieldbus stack), answers its
// dialogs from a list, keeps the container's completion interface in the
// Global Interface Table and closes through its hidden window; a frame that
// records save, close and application-closed calls; an in-place site that
// records the rectangles asked for.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Shell/CHiddenWindow.h"
#include "interfaces/XmlObject.h"
#include "platform/com/git.h"
#include "platform/win/module.h"
#include "tests/support/FakeFrame.h"
#include "tests/support/FakeFunctionCall.h"
#include "tests/support/FakePageHost.h"
#include "xmldocs/generic/DTMFunctionCall.h"

namespace container_test {

using test_support::FakeFunctionCall;

using test_support::FakeFrame;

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
    *path = com::AllocBstr(appDataPath);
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
  // The DTM object's check of a page's change: it takes every change and
  // counts the checks, as a page writes only what the check took.
  HRESULT ValidateChange(SAFEARRAY*, SAFEARRAY** refusals, VARIANT_BOOL* ok) override {
    ++changeChecks;
    if (refusals != nullptr) *refusals = nullptr;
    if (ok != nullptr) *ok = VARIANT_TRUE;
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
  // The data folder the DTM object names (where the navigation icons are).
  std::wstring appDataPath = platform::Widen(DTM_SOURCE_DIR "/tests/data/containers/");
  std::map<std::wstring, std::wstring> useCases;
  std::vector<std::wstring> parsed;
  std::vector<std::wstring> registered;
  std::vector<std::wstring> released;
  std::vector<std::wstring> closeRequests;
  std::vector<Box> boxes;
  std::deque<std::wstring> answers;
  int changeChecks = 0;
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

// The results of `request` as the DTM object's worker hands them over: each
// item with its value from `values` (empty when absent), status 0; null when
// the DTM object has no record description.
inline SAFEARRAY* ContainerResultArray(ContainerDtm& dtm, const QueueOfRequests::Request& request,
                                       const std::map<std::wstring, com::Variant>& values) {
  com::ComPtr<IRecordInfo> record;
  dtm.provider->GetRecordInfo(com::Bstr(request.write ? L"DataItemResult" : L"DataItemValueResult").get(),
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

}  // namespace container_test
