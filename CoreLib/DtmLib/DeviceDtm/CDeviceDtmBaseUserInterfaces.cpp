// CDeviceDtmBase: the user interfaces the DTM has handed out - registration
// of containers by invoke id, closing one (at once or deferred through the
// hidden window) or all of them, release, the pop-up admission rule, and
// opening the screen of a function through the frame.
//
// Everything here runs on the DTM object's home thread (the frame's
// user-interface thread). The deferred close posts message 2259 to the hidden
// window, so the close runs from that thread's message loop after the caller
// (possibly the very user interface being closed) has returned.
#include <algorithm>
#include <cwctype>
#include <limits>
#include <memory>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Shell/CHiddenWindow.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "interfaces/ActiveXHost.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "xmldocs/generic/DTMFunctionCall.h"

namespace DtmLib {
namespace {

bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

std::wstring ToLower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

void RemoveFirst(std::vector<LONG>& ids, LONG id) {
  auto it = std::find(ids.begin(), ids.end(), id);
  if (it != ids.end()) ids.erase(it);
}

bool HasId(const std::vector<LONG>& ids, LONG id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Screens that exclude each other in pairs: the partner of a paired function
// id, or 0 for an unpaired one.
LONG PopupPartner(LONG functionId) {
  static constexpr LONG kPairs[][2] = {{318, 326}, {320, 328}, {322, 330}, {324, 332}};
  for (const auto& pair : kPairs) {
    if (functionId == pair[0]) return pair[1];
    if (functionId == pair[1]) return pair[0];
  }
  return 0;
}

// Asks an outside method host to close its window. A failure of the host is
// swallowed and logged.
void CloseMethodHostWindow(const MethodHostRecord& record, const char* caller) {
  if (!record.host) {
    DTM_LOG_ERROR(caller << " pUnknownInterface = extItr->second is NULL!!!");
    return;
  }
  com::ComPtr<IActiveXHost> host;
  HRESULT hr = record.host->QueryInterface(uuidof<IActiveXHost>(), host.OutVoid());
  if (FAILED(hr) || !host) {
    DTM_LOG_ERROR(caller << ": QueryInterface for IID_IActiveXHost failed... hr = " << hr);
    return;
  }
  VARIANT_BOOL result = VARIANT_FALSE;
  try {
    host->CloseActiveXHostWindow(0, &result);
  } catch (...) {
    DTM_LOG_ERROR(caller << " CloseActiveXHostWindow raised an exception");
  }
  DTM_LOG_DEBUG(caller << " CloseActiveXHostWindow result = " << (result == VARIANT_TRUE ? "true" : "false"));
}

}  // namespace

// ---------------------------------------------------------------------------
// Hidden window and deferred close
// ---------------------------------------------------------------------------

void HiddenWindowDeleter::operator()(CHiddenWindow* window) const {
  if (window == nullptr) return;
  // Closes still queued for the window own their invoke-id text: free them
  // with the window (only the window's thread can take them out).
  if (window->GetHwnd() != nullptr && window->GetThreadId() == GetCurrentThreadId()) {
    MSG msg{};
    while (PeekMessageW(&msg, window->GetHwnd(), kDeferredCloseMessage, kDeferredCloseMessage, PM_REMOVE)) {
      if (msg.wParam == kDeferredCloseMessage && msg.lParam != 0) delete reinterpret_cast<std::wstring*>(msg.lParam);
    }
  }
  window->SetMessageHandler(nullptr);
  delete window;
}

CHiddenWindow* CDeviceDtmBase::GetHiddenWindow() {
  if (!_HiddenWindow) {
    _HiddenWindow.reset(new CHiddenWindow());
    _HiddenWindow->SetMessageHandler(this);
  }
  return _HiddenWindow.get();
}

void CDeviceDtmBase::HandleMessage(WPARAM message, LPARAM argument) {
  if (message != kDeferredCloseMessage || argument == 0) return;
  std::unique_ptr<std::wstring> invokeId(reinterpret_cast<std::wstring*>(argument));
  // The close runs from a window message: nothing may escape into the loop.
  try {
    CloseActiveXByInvokeIDInternal(*invokeId);
  } catch (const com::ComError& e) {
    DTM_LOG_ERROR("CDeviceDtmBase::HandleMessage catch block hr = " << e.Error()
                                                                   << ", Description = " << Narrow(e.Description()));
  } catch (const std::exception& e) {
    DTM_LOG_ERROR("CDeviceDtmBase::HandleMessage exception " << e.what());
  } catch (...) {
    DTM_LOG_ERROR("CDeviceDtmBase::HandleMessage catch block unkown error");
  }
}

HRESULT CDeviceDtmBase::CloseActiveXByInvokeID(BSTR invokeId) {
  BlockEntryLog trace("CDeviceDtmBase::CloseActiveXByInvokeID");
  CHiddenWindow* window = GetHiddenWindow();
  auto copy = std::make_unique<std::wstring>(com::BstrToWString(invokeId));
  if (window == nullptr || window->GetHwnd() == nullptr ||
      !PostMessageW(window->GetHwnd(), kDeferredCloseMessage, kDeferredCloseMessage,
                    reinterpret_cast<LPARAM>(copy.get()))) {
    DTM_LOG_ERROR("CDeviceDtmBase::CloseActiveXByInvokeID PostMessage failed, invokeID = " << Narrow(*copy));
    return S_OK;
  }
  copy.release();  // the window's handler frees it
  return S_OK;
}

// ---------------------------------------------------------------------------
// Registration, close and release
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::RegisterActiveX(IDispatch* container, BSTR invokeId) {
  BlockEntryLog trace("CDeviceDtmBase::RegisterActiveX");
  const std::wstring id = com::BstrToWString(invokeId);
  com::ComPtr<IDtmContainerControl> control;
  HRESULT hr = container != nullptr ? container->QueryInterface(uuidof<IDtmContainerControl>(), control.OutVoid())
                                    : E_POINTER;
  if (FAILED(hr) || !control) {
    DTM_LOG_ERROR("CDeviceDtmBase::RegisterActiveX QueryInterface failed hr = " << hr);
    control = nullptr;
  }
  _ContainerMap[id] = control;
  if (!IsDtmOwnHostInvokeId(id)) _OpenContainerMap[id] = control.get();
  UpdateOnlineUiOpen();
  return S_OK;
}

void CDeviceDtmBase::ApplyUseCaseBookkeeping(IDtmContainerControl* container, const char* caller,
                                             std::wstring& mode) {
  INT functionId = 0;
  container->GetFunctionId(&functionId);
  const std::wstring name = _ConfigurationHelper.GetUseCaseNameByID(std::to_wstring(functionId));
  if (!name.empty()) {
    if (UseCaseDefinition* useCase = _ConfigurationHelper.GetUseCaseDefinition(name)) {
      _LastClosedProgId = useCase->GetProgId();
      mode = useCase->GetOperationalMode().empty() ? std::wstring(L"OfflineOnline") : useCase->GetOperationalMode();
      if (useCase->GetScreenKind() == 1) {
        _MethodCount = 0;
      } else if (Contains(_LastClosedProgId, L"DtmGuiContainer")) {
        RemoveFirst(mode == L"Online" ? _OnlinePopupIds : _OfflinePopupIds, functionId);
        // A screen that allows a pop-up on a pop-up was counted when it was
        // admitted, whichever list it went to; it is uncounted the same way,
        // or no such screen could ever open again after an offline one.
        if (useCase->IsPopupOnPopup() && _PopupOnPopupCount > 0) --_PopupOnPopupCount;
        if (_ScreenCount > 0) --_ScreenCount;
      }
    }
  }
  DTM_LOG_DEBUG(caller << " method count= " << static_cast<int>(_MethodCount));
  DTM_LOG_DEBUG(caller << " screen count= " << static_cast<int>(_ScreenCount));
}

void CDeviceDtmBase::UpdateOnlineUiOpen() {
  bool open = false;
  for (const auto& [id, container] : _OpenContainerMap) {
    if (container == nullptr) continue;
    INT functionId = 0;
    if (FAILED(container->GetFunctionId(&functionId))) continue;
    try {
      const std::wstring name = _ConfigurationHelper.GetUseCaseNameByID(std::to_wstring(functionId));
      if (name.empty()) continue;
      UseCaseDefinition* useCase = _ConfigurationHelper.GetUseCaseDefinition(name);
      if (useCase != nullptr && useCase->GetOperationalMode() == L"Online") {
        open = true;
        break;
      }
    } catch (const com::ComError& e) {
      DTM_LOG_ERROR("CDeviceDtmBase::UpdateOnlineUiOpen use case of " << functionId << " not found hr = " << e.Error());
    }
  }
  _OnlineNavigationOpen = open;
}

void CDeviceDtmBase::ApplyNavigationBookkeeping(bool closing, const std::wstring& mode) {
  if (!Contains(_LastClosedProgId, L"NavigationContainer")) return;
  if (closing) {
    _OfflineNavigationOpen = false;
    _OnlineNavigationOpen = false;
  }
  _CheckIsDirty = false;
  if (mode == L"Offline") {
    _OfflineUiHandle.clear();
  } else if (!mode.empty()) {
    _OnlineUiHandle.clear();
  }
  if (!closing) {
    if (_OfflineUiHandle.empty()) _OfflineNavigationOpen = false;
    if (_OnlineUiHandle.empty()) _OnlineNavigationOpen = false;
  }
}

LONG CDeviceDtmBase::CloseActiveXByInvokeIDInternal(const std::wstring& invokeId) {
  BlockEntryLog trace("CDeviceDtmBase::CloseActiveXByInvokeIDInternal");
  auto host = _DtmExternalHostMap.find(invokeId);
  if (host != _DtmExternalHostMap.end()) {
    // A method running in an outside host: the host closes its window, its
    // container releases itself later.
    CloseMethodHostWindow(host->second, "CDeviceDtmBase::CloseActiveXByInvokeID");
    return 0;
  }
  com::ComPtr<IFdtActiveX> activeX;
  if (_DtmEventsPtr) _DtmEventsPtr->QueryInterface(uuidof<IFdtActiveX>(), activeX.OutVoid());
  if (!activeX) {
    DTM_LOG_ERROR("CDeviceDtmBase::CloseActiveXByInvokeID activeXptr is NULL");
    return 0;
  }
  VARIANT_BOOL result = VARIANT_FALSE;
  HRESULT hr = activeX->CloseActiveXControlRequest(com::Bstr(invokeId).get(), &result);
  if (FAILED(hr) || result != VARIANT_TRUE) {
    DTM_LOG_ERROR("CDeviceDtmBase::CloseActiveXByInvokeID CloseActiveXControlRequest return valur hr = " << hr);
    return 1;
  }
  std::wstring mode;
  // Looked up after the request: the frame may have released the container
  // inside it, which already did the bookkeeping.
  auto open = _OpenContainerMap.find(invokeId);
  if (open != _OpenContainerMap.end()) {
    com::ComPtr<IDtmContainerControl> container(open->second);
    _OpenContainerMap.erase(open);
    if (container) ApplyUseCaseBookkeeping(container.get(), "CDeviceDtmBase::CloseActiveXByInvokeID", mode);
  }
  ApplyNavigationBookkeeping(true, mode);
  UpdateOnlineUiOpen();
  return 0;
}

HRESULT CDeviceDtmBase::CloseActiveX(IDtmContainerControl* container) {
  BlockEntryLog trace("CDeviceDtmBase::CloseActiveX");
  if (container == nullptr) return S_OK;
  try {
    com::Bstr invokeId;
    container->GetInvokeID(invokeId.Out());
    CloseActiveXByInvokeIDInternal(invokeId.str());
  } catch (...) {
    DTM_LOG_ERROR("CDeviceDtmBase::CloseActiveX exception block");
  }
  return S_OK;
}

HRESULT CDeviceDtmBase::ReleaseActiveX(BSTR invokeId) {
  BlockEntryLog trace("CDeviceDtmBase::ReleaseActiveX");
  const std::wstring id = com::BstrToWString(invokeId);
  _DtmExternalHostMap.erase(id);  // the record releases the host
  // The registration's reference is dropped here; the open-container entry
  // below has none of its own, so one is held until the bookkeeping is done.
  com::ComPtr<IDtmContainerControl> keepAlive;
  auto registered = _ContainerMap.find(id);
  if (registered != _ContainerMap.end()) {
    keepAlive = registered->second;
    _ContainerMap.erase(registered);
  } else {
    DTM_LOG_ERROR("CDeviceDtmBase::ReleaseActiveX invokeid not found _ContainerMap, invokeID = " << Narrow(id));
  }
  std::wstring mode;
  auto open = _OpenContainerMap.find(id);
  if (open != _OpenContainerMap.end()) {
    com::ComPtr<IDtmContainerControl> container(open->second);
    if (container) ApplyUseCaseBookkeeping(container.get(), "CDeviceDtmBase::ReleaseActiveX", mode);
    _OpenContainerMap.erase(id);
  }
  if (_TransactionManager != nullptr) _TransactionManager->RemoveRequestsByInvokeId(id);
  // Requests of this user interface: forgotten; asynchronous ones that the
  // worker never took (now out of the queue) are freed here, the others are
  // freed by their completion or their waiting caller.
  std::vector<std::unique_ptr<Request>> withdrawn;
  {
    std::lock_guard<std::mutex> lock(_RequestLock);
    for (auto it = _RequestMap.begin(); it != _RequestMap.end();) {
      auto next = std::next(it);
      Request* request = it->second;
      if (request != nullptr && com::BstrToWString(request->GetInvokeId()) == id) {
        _RequestMap.erase(it);
        if (request->GetState() == Request::kQueued && request->IsAsyncMarked()) withdrawn.emplace_back(request);
      }
      it = next;
    }
  }
  ApplyNavigationBookkeeping(false, mode);
  UpdateOnlineUiOpen();
  return S_OK;
}

HRESULT CDeviceDtmBase::CloseAllActiveXControls() {
  BlockEntryLog trace("CDeviceDtmBase::CloseAllActiveXControls");
  if (_ContainerMap.empty()) {
    // No user interface open: nothing to close, and no error.
    DTM_LOG_DEBUG("CDeviceDtmBase::CloseAllActiveXControls map size is zero");
    return S_OK;
  }
  std::vector<std::wstring> ids;
  ids.reserve(_ContainerMap.size());
  for (const auto& entry : _ContainerMap) ids.push_back(entry.first);
  for (const std::wstring& id : ids) {
    try {
      auto host = _DtmExternalHostMap.find(id);
      if (host == _DtmExternalHostMap.end()) {
        CloseActiveXByInvokeIDInternal(id);
      } else {
        CloseMethodHostWindow(host->second, "CDeviceDtmBase::CloseAllActiveXControls");
      }
    } catch (...) {
      DTM_LOG_ERROR("CDeviceDtmBase::CloseAllActiveXControls unkown exception occured");
    }
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Pop-up admission
// ---------------------------------------------------------------------------

LONG CDeviceDtmBase::IsPopUpOpen(LONG functionId, LONG isPopupOnPopup, std::vector<LONG>& openScreens) {
  BlockEntryLog trace("CDeviceDtmBase::IsPopUpOpen");
  bool refuse = false;
  if (HasId(openScreens, functionId)) {
    refuse = true;
  } else if (LONG partner = PopupPartner(functionId); partner != 0) {
    refuse = HasId(openScreens, partner);
  } else if (isPopupOnPopup == 1) {
    refuse = _PopupOnPopupCount > 0;
  } else {
    refuse = !openScreens.empty();
  }
  if (!refuse) {
    openScreens.push_back(functionId);
    if (isPopupOnPopup == 1) ++_PopupOnPopupCount;
    return 0;
  }
  DTM_LOG_ERROR("OpenDialogActiveXControl  : A screen already Opened");
  com::Bstr pressed;
  HRESULT hr = ShowUserDialog(com::Bstr(L"messageStop").get(), com::Bstr(L"buttonsOk").get(),
                              com::Bstr(L"buttonOk").get(), com::Bstr(L"Screen Error").get(),
                              com::Bstr(L"A popup screen is open. Please close it to open another popup screen.").get(),
                              pressed.Out());
  if (hr != S_OK) DTM_LOG_ERROR("OpenDialogActiveXControl  failed in ShowUserDialog hr : " << hr);
  return 1;
}

// ---------------------------------------------------------------------------
// Opening a function's user interface
// ---------------------------------------------------------------------------

BSTR CDeviceDtmBase::BuildFunctionCallDocument(INT functionId) {
  BlockEntryLog trace("CDeviceDtmBase::BuildFunctionCallDocument");
  com::Bstr templateText;
  if (!GetFileContent(L"FunctionCallTemplate.xml", templateText.Out())) {
    DTM_LOG_ERROR("CDeviceDtmBase::BuildFunctionCallDocument GetFileData failed");
    return nullptr;
  }
  com::ComPtr<IXmlObject> object;
  HRESULT hr = Parse(com::Bstr(L"GenericVarnP.DTMFunctionCall").get(), templateText.get(), object.Out());
  if (FAILED(hr) || !object) {
    DTM_LOG_ERROR("CDeviceDtmBase::BuildFunctionCallDocument Parse failed");
    return nullptr;
  }
  com::ComPtr<_DTMFunctionCall> functionCall;
  object->QueryInterface(uuidof<_DTMFunctionCall>(), functionCall.OutVoid());
  if (!functionCall) {
    DTM_LOG_ERROR("CDeviceDtmBase::BuildFunctionCallDocument objConnect Null");
    return nullptr;
  }
  // The document's function id is 16-bit: an id outside that range would be
  // written as another function's id.
  if (functionId < std::numeric_limits<SHORT>::min() || functionId > std::numeric_limits<SHORT>::max()) {
    DTM_LOG_ERROR("CDeviceDtmBase::BuildFunctionCallDocument functionId out of range " << functionId);
    return nullptr;
  }
  functionCall->put_functionID(static_cast<SHORT>(functionId));
  com::ComPtr<IXmlBuilder> builder;
  object->QueryInterface(uuidof<IXmlBuilder>(), builder.OutVoid());
  if (!builder) {
    DTM_LOG_ERROR("CDeviceDtmBase::BuildFunctionCallDocument xmlBuilder Null");
    return nullptr;
  }
  com::Bstr document;
  builder->Build(document.Out());
  return document.Detach();
}

HRESULT CDeviceDtmBase::OpenActiveXControl(INT functionId) {
  BlockEntryLog trace("CDeviceDtmBase::OpenActiveXControl");
  com::Bstr document = com::Bstr::Attach(BuildFunctionCallDocument(functionId));
  if (document.length() == 0) return S_OK;
  com::ComPtr<IFdtActiveX> activeX;
  if (_DtmEventsPtr) _DtmEventsPtr->QueryInterface(uuidof<IFdtActiveX>(), activeX.OutVoid());
  if (!activeX) {
    DTM_LOG_ERROR("CDeviceDtmBase::OpenActiveXControl activeXptr Null");
    return S_OK;
  }
  VARIANT_BOOL result = VARIANT_FALSE;
  HRESULT hr = activeX->OpenActiveXControlRequest(_SystemTag.get(), document.get(), &result);
  if (FAILED(hr)) DTM_LOG_ERROR("OpenActiveXControlRequest  failed in CDeviceDtmBase::OpenActiveXControl");
  return S_OK;
}

HRESULT CDeviceDtmBase::OpenDialogActiveXControl(INT functionId) {
  BlockEntryLog trace("CDeviceDtmBase::OpenDialogActiveXControl");
  if (_UserLevel == L"observer") return S_OK;
  com::Bstr document = com::Bstr::Attach(BuildFunctionCallDocument(functionId));
  const std::wstring name = _ConfigurationHelper.GetUseCaseNameByID(std::to_wstring(functionId));
  UseCaseDefinition* useCase = name.empty() ? nullptr : _ConfigurationHelper.GetUseCaseDefinition(name);
  if (useCase != nullptr) {
    const bool online = useCase->GetOperationalMode() == L"Online";
    if (_ConnectionStatus != kConnectionConnected && online) {
      DTM_LOG_ERROR("OpenDialogActiveXControl  failed becuase of _ConnectionStatus = NotConnected ");
      return S_OK;
    }
    if (useCase->GetScreenKind() == 1) {
      if (_MethodCount == 1) {
        com::Bstr pressed;
        HRESULT hr =
            ShowUserDialog(com::Bstr(L"messageStop").get(), com::Bstr(L"buttonsOk").get(),
                           com::Bstr(L"buttonOk").get(), com::Bstr(L"Method Error").get(),
                           com::Bstr(L"A method is already running.\nPlease close the running method to execute another")
                               .get(),
                           pressed.Out());
        if (FAILED(hr)) DTM_LOG_ERROR("OpenDialogActiveXControl  failed in ShowUserDialog hr : " << hr);
        return S_FALSE;
      }
      _MethodCount = 1;
    } else {
      if (IsPopUpOpen(functionId, useCase->IsPopupOnPopup() ? 1 : 0, online ? _OnlinePopupIds : _OfflinePopupIds) !=
          0) {
        return S_FALSE;
      }
      ++_ScreenCount;
    }
  }
  if (!_DtmEventsPtr) {
    DTM_LOG_ERROR("_DtmEventsPtr is Null in CDeviceDtmBase::OpenDialogActiveXControl ");
    return S_OK;
  }
  if (document.length() == 0) return OpenActiveXControl(functionId);
  if (_FrameReleaseVersion == 0) return OpenActiveXControl(functionId);
  if (Contains(ToLower(_XmlSchemaPath), L"quillmoor")) return OpenActiveXControl(functionId);
  com::ComPtr<IFdtActiveX2> activeX2;
  _DtmEventsPtr->QueryInterface(uuidof<IFdtActiveX2>(), activeX2.OutVoid());
  if (!activeX2) {
    // A screen admitted above stays counted until it is closed: open it the
    // tabbed way rather than not at all.
    DTM_LOG_ERROR("_DtmEventsPtr is Null in CDeviceDtmBase::OpenDialogActiveXControl ");
    return OpenActiveXControl(functionId);
  }
  VARIANT_BOOL result = VARIANT_FALSE;
  HRESULT hr = activeX2->OpenDialogActiveXControlRequest(_SystemTag.get(), document.get(), &result);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("OpenDialogActiveXControl  failed in CDeviceDtmBase::OpenActiveXControl hr : " << hr);
    OpenActiveXControl(functionId);
  }
  return S_OK;
}

}  // namespace DtmLib
