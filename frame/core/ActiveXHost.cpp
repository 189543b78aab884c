/*
 * Runs a DTM's method in a window of this process and serves the COM class through which a DTM
 * asks for it. Register publishes the class and its factory, the factory makes and keeps the
 * hosts, and a host's Init opens the window under its invoke id. From then on the window container
 * is asked whether the method is still open, so a close shows in the next answer. A close request
 * from the control takes the same path as the DTM's own close. The list of live hosts has no lock
 * and relies on their one thread.
 */
#include "frame/core/ActiveXHost.h"

#include <unistd.h>

#include <algorithm>
#include <new>

#include "CoreLib/DtmLib/Gui/MethodLaunch.h"
#include "frame/core/FrameActiveX.h"
#include "frame/core/FrameLog.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/ui/wnd.h"
#include "platform/win/named_lock.h"
#include "platform/win/registry.h"
#include "platform/win/window.h"

namespace frame {

// --- ActiveXHost ---------------------------------------------------------------

// Sees the messages of the method's control window first: the container's
// close request goes to the host, everything else on to the window.
class ActiveXHost::CloseRequestListener : public CWnd {
 public:
  explicit CloseRequestListener(ActiveXHost& host) : host_(host) {}
  ~CloseRequestListener() override { UnsubclassWindow(); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kMethodHostCloseRequest) return CWnd::WindowProc(message, wParam, lParam);
    // The close may destroy the window this message came to, so nothing after the call touches
    // that window.
    host_.OnCloseRequest();
    return 0;
  }

 private:
  ActiveXHost& host_;
};

// The advice is picked by the wording of the platform's reason, so the two must change together. A
// text starting with "cannot lock" leads to another file system, while a reworded one falls
// through to the last branch, which advises making the folder writable.
std::string UnsharedMethodLock(const std::wstring& systemTag) {
  const std::string local = platform::win::NamedMutexStaysLocal(DtmLib::MethodMutexName(systemTag));
  if (local.empty()) return {};
  const std::string tag = platform::Narrow(systemTag);
  const std::string elsewhere = "name a registry store in another folder with DTM_REGISTRY";
  // A file another user of a shared store made for themselves alone does not
  // open for a folder made writable: only its owner can let it go.
  const std::string whatToDo =
      local.rfind("cannot lock", 0) == 0     ? "name a registry store on a file system that takes file locks with DTM_REGISTRY"
      : local.rfind("cannot create", 0) == 0 ? "remove what is in the way of that folder or make the folder it goes "
                                               "into writable, or " + elsewhere
      : local.find("belongs to another user") != std::string::npos
          ? "its owner can remove it while no method of " + tag + " runs, or name a registry store of your own with "
            "DTM_REGISTRY"
          : "make that folder writable, or " + elsewhere;
  return "its lock, which keeps other processes from running a method on " + tag +
         " at the same time, cannot be shared (" + local + "); " + whatToDo;
}

namespace {
// Every host of this process, on the frame's thread (never destroyed: a
// host may outlive the statics of this file at the process's exit).
std::vector<const ActiveXHost*>& LiveHosts() {
  static auto* hosts = new std::vector<const ActiveXHost*>();
  return *hosts;
}
}  // namespace

ActiveXHost::ActiveXHost(FrameEventLog& events)
    : listener_(std::make_unique<CloseRequestListener>(*this)), windows_(events) {
  // The list holds plain pointers and keeps no host alive. The destructor has to take the entry
  // out again, or Showing would follow a pointer to a host that is gone.
  LiveHosts().push_back(this);
}

ActiveXHost::~ActiveXHost() { std::erase(LiveHosts(), this); }

const ActiveXHost* ActiveXHost::Showing(HWND window) {
  if (window == nullptr) return nullptr;
  // A host whose method has closed yields null here and is passed over.
  for (const ActiveXHost* host : LiveHosts())
    if (const HostedUserInterface* method = host->Method();
        method != nullptr && (method->window == window || IsChild(method->window, window)))
      return host;
  return nullptr;
}

HRESULT ActiveXHost::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

HRESULT ActiveXHost::Init(BSTR invokeId, BSTR functionCallXml, BSTR hostSettings, IDtm* dtm, VARIANT_BOOL* result) {
  // Set first, so that the early returns below report failure through the flag as well.
  if (result) *result = VARIANT_FALSE;
  if (dtm == nullptr) return E_POINTER;
  // The flag is never cleared after a success, so a host whose window has closed takes no second
  // method. After a failed Init it is still false and Init may be called again.
  if (initialised_) return E_UNEXPECTED;
  const std::wstring functionCall = com::BstrToWString(functionCallXml);
  const std::optional<int> functionId = ReadFunctionCall(functionCall);
  if (!functionId) {
    initFailure_ = "the function call names no function id";
    FRAME_LOG_ERROR("method host: " << initFailure_);
    return E_INVALIDARG;
  }
  std::wstring systemTag;
  // The tag is optional: a DTM without this interface, or one that gives no tag, goes on with an
  // empty one.
  if (auto generic = com::ComPtr<IDtm>(dtm).As<IGenericDtm>()) {
    com::Bstr tag;
    if (SUCCEEDED(generic->GetSystemTag(tag.Out())) && !tag.is_null()) systemTag = tag.str();
  }
  // A method shown here would run beside a method of another process on the
  // same device, unseen: it is not shown.
  if (std::string unshared = UnsharedMethodLock(systemTag); !unshared.empty()) {
    initFailure_ = std::move(unshared);
    FRAME_LOG_ERROR("method host: " << initFailure_);
    return E_FAIL;
  }
  // Set before the window opens. If Open fails they keep these values until another Init
  // overwrites them.
  invokeId_ = com::BstrToWString(invokeId);
  settings_ = com::BstrToWString(hostSettings);
  functionId_ = *functionId;
  std::string error;
  if (!windows_.Open(dtm, systemTag, invokeId_, functionCall, functionId_, &error)) {
    FRAME_LOG_ERROR("method host: " << error);
    initFailure_ = error;
    return E_FAIL;
  }
  initialised_ = true;
  // Drops the reason an earlier, failed Init may have left.
  initFailure_.clear();
  // Find relies on Open having just entered the window under this id. A failure to subclass is
  // only logged, since the DTM can still close the method through CloseActiveXHostWindow.
  if (!listener_->SubclassWindow(windows_.Find(invokeId_)->host))
    FRAME_LOG_WARN("method host " << platform::Narrow(invokeId_) << ": the method's close requests cannot be heard");
  FRAME_LOG_INFO("method host " << platform::Narrow(invokeId_) << ": function " << functionId_ << " of "
                                << platform::Narrow(systemTag));
  if (result) *result = VARIANT_TRUE;
  return S_OK;
}

// Looked up anew at each call instead of being cached, which is how a closed window is noticed.
// The entry belongs to the container, so fetch it again after anything that may close the window.
// An empty id, as before Init, counts as no method.
const HostedUserInterface* ActiveXHost::Method() const {
  return invokeId_.empty() ? nullptr : windows_.Find(invokeId_);
}

void ActiveXHost::FitToContent() {
  if (Method()) windows_.FitToContent(invokeId_);
}

// A refusal is not a failed call: the HRESULT is S_OK either way and only the result flag tells
// whether the window is gone.
HRESULT ActiveXHost::CloseActiveXHostWindow(LONG flag, VARIANT_BOOL* result) {
  if (result) *result = VARIANT_FALSE;
  if (!Method()) {
    if (result) *result = VARIANT_TRUE;  // nothing left to close
    return S_OK;
  }
  const CloseOutcome outcome = windows_.Close(invokeId_);
  // Force comes only after the method was asked and refused. Init succeeds at most once per host,
  // so CloseAll meets no other method's window here.
  if (outcome == CloseOutcome::Refused && flag != 0) {
    FRAME_LOG_WARN("method host " << platform::Narrow(invokeId_) << ": closed although the method refused");
    windows_.CloseAll(/*force=*/true);
  }
  // Taken from the window's presence and not from the outcome above, which a forced close has made
  // out of date.
  const bool closed = Method() == nullptr;
  if (result) *result = closed ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

void ActiveXHost::OnCloseRequest() {
  // Counted before the attempt, so a request the method then refuses to follow counts too.
  ++closeRequests_;
  FRAME_LOG_INFO("method host " << platform::Narrow(invokeId_) << ": the method asks its host to close");
  VARIANT_BOOL closed = VARIANT_FALSE;
  CloseActiveXHostWindow(0, &closed);
  if (closed != VARIANT_TRUE) FRAME_LOG_WARN("method host " << platform::Narrow(invokeId_) << ": the method stays open");
}

HRESULT ActiveXHost::Activate() {
  const HostedUserInterface* method = Method();
  if (!method) return kMethodHostGone;
  ++activations_;
  ShowWindow(method->window, SW_SHOW);
  SetFocus(method->window);
  return S_OK;
}

HRESULT ActiveXHost::GetProcessId(LONG* processId) {
  if (!processId) return E_POINTER;
  if (!Method()) return kMethodHostGone;
  *processId = static_cast<LONG>(::getpid());
  return S_OK;
}

// --- MethodHosts -----------------------------------------------------------------

class MethodHosts::Factory : public com::ComObject<IClassFactory> {
 public:
  explicit Factory(FrameEventLog& events) : events_(events) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
      auto host = com::MakeObject<ActiveXHost>(events_);
      const HRESULT hr = host->QueryInterface(riid, object);
      // This reference keeps the host after the DTM has released its own. A host that lacks the
      // wanted interface is not kept and goes when this call returns.
      if (SUCCEEDED(hr)) hosts.push_back(host);
      return hr;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  // Locks are not counted: the class is served from Register until Revoke, whatever clients hold.
  HRESULT LockServer(BOOL) override { return S_OK; }

  std::vector<com::ComPtr<ActiveXHost>> hosts;

 private:
  FrameEventLog& events_;
};

MethodHosts::MethodHosts(FrameEventLog& events) : events_(events) {}

MethodHosts::~MethodHosts() {
  // Comes first, so that no new host joins the list while the loop walks it.
  Revoke();
  if (factory_) {
    for (auto& host : factory_->hosts) {
      VARIANT_BOOL closed = VARIANT_FALSE;
      host->CloseActiveXHostWindow(1, &closed);
    }
  }
}

bool WriteMethodHostClass(std::string* error) {
  namespace reg = platform::registry;
  const std::wstring clsid = com::FormatGuid(kActiveXHostClsid);
  const std::wstring progId = kActiveXHostProgId;
  // One write for the four values; a store that holds them already is not written.
  reg::ChangeBatch batch;
  // The entries lead from the ProgID to the class id and back. The first write that fails skips
  // the rest.
  const bool written = reg::SetString(HKEY_CLASSES_ROOT, progId, L"", L"DTM method host") == ERROR_SUCCESS &&
                       reg::SetString(HKEY_CLASSES_ROOT, progId + L"\\CLSID", L"", clsid) == ERROR_SUCCESS &&
                       reg::SetString(HKEY_CLASSES_ROOT, L"CLSID\\" + clsid, L"", L"DTM method host") ==
                           ERROR_SUCCESS &&
                       reg::SetString(HKEY_CLASSES_ROOT, L"CLSID\\" + clsid + L"\\ProgID", L"", progId) ==
                           ERROR_SUCCESS;
  // Close stands first in the condition so that it runs even when a write has failed; the other
  // way round, the short circuit would skip it.
  if (batch.Close() != ERROR_SUCCESS || !written) {
    if (error) {
      *error = "the method host's class cannot be written to the registry store";
      if (const std::string why = reg::LastWriteError(); !why.empty()) *error += ": " + why;
    }
    return false;
  }
  return true;
}

bool MethodHosts::Register(std::string* error) {
  if (cookie_ != 0) return true;
  if (!WriteMethodHostClass(error)) return false;
  // The factory outlives Revoke, so registering again keeps the hosts made before.
  if (!factory_) factory_ = com::MakeObject<Factory>(events_);
  const HRESULT hr = CoRegisterClassObject(kActiveXHostClsid, static_cast<IUnknown*>(factory_.get()),
                                           CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
  if (FAILED(hr)) {
    // With zero here Revoke has nothing to withdraw, and a later Register tries again instead of
    // reporting success.
    cookie_ = 0;
    if (error) *error = "the method host's class is served by another object already";
    return false;
  }
  return true;
}

// Ends only the making of new hosts; open method windows stay. A second call, such as the
// destructor's after an explicit one, does nothing.
void MethodHosts::Revoke() {
  if (cookie_ != 0) CoRevokeClassObject(cookie_);
  cookie_ = 0;
}

const std::vector<com::ComPtr<ActiveXHost>>& MethodHosts::Hosts() const {
  // Gives the returned reference something to refer to before the first Register has made a
  // factory.
  static const std::vector<com::ComPtr<ActiveXHost>> none;
  return factory_ ? factory_->hosts : none;
}

// A closed host keeps its invoke id, so the check for an open method lets a later host with the
// same id be found. The pointer carries no reference of its own.
ActiveXHost* MethodHosts::Find(const std::wstring& invokeId) const {
  for (const auto& host : Hosts())
    if (host->Method() && host->InvokeId() == invokeId) return host.get();
  return nullptr;
}

}  // namespace frame
