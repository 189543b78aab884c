#include "frame/core/ContainerHost.h"

#include <algorithm>

#include "CoreLib/DtmLib/Gui/ContainerSite.h"
#include "frame/core/FrameLog.h"
#include "platform/com/bstr.h"
#include "platform/ui/control_host.h"
#include "platform/ui/controls.h"
#include "platform/win/window.h"

namespace frame {
namespace {

// The extent of what the control shows: the visible children of its own
// window inside the host (the window itself just fills the host).
RECT ContentExtent(HWND host) {
  RECT extent{0, 0, 0, 0};
  for (HWND control : platform::ui::ChildWindows(host)) {
    for (HWND child : platform::ui::ChildWindows(control)) {
      if (!IsWindowVisible(child)) continue;
      const RECT rect = platform::ui::WindowRectInParent(child);
      extent.right = std::max<LONG>(extent.right, rect.right);
      extent.bottom = std::max<LONG>(extent.bottom, rect.bottom);
    }
  }
  return extent;
}

// The frame's site for a user interface: besides what every embedded control
// gets, it takes the control's request for a new position (its largest
// page, asked at Init) and gives the frame window that size.
class FrameControlSite : public com::ComObject<IOleClientSite, IOleInPlaceSite> {
 public:
  FrameControlSite(HWND window, HWND host) : window_(window), host_(host) {}

  // Called when the frame window is gone: later requests find nothing to size.
  void Detach() { window_ = host_ = nullptr; }

  // IOleClientSite
  HRESULT SaveObject() override { return S_OK; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetContainer(IOleContainer** container) override {
    if (container) *container = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow, IOleInPlaceSite
  HRESULT GetWindow(HWND* window) override {
    if (window == nullptr) return E_POINTER;
    *window = host_;
    return host_ != nullptr ? S_OK : E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT CanInPlaceActivate() override { return S_OK; }
  HRESULT OnInPlaceActivate() override { return S_OK; }
  HRESULT OnUIActivate() override { return S_OK; }
  HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT, LPRECT,
                           OLEINPLACEFRAMEINFO*) override {
    if (frame) *frame = nullptr;
    if (document) *document = nullptr;
    return E_NOTIMPL;
  }
  HRESULT Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT OnInPlaceDeactivate() override { return S_OK; }
  HRESULT DiscardUndoState() override { return S_OK; }
  HRESULT DeactivateAndUndo() override { return S_OK; }
  HRESULT OnPosRectChange(LPCRECT position) override {
    if (position == nullptr) return E_POINTER;
    if (window_ == nullptr || !IsWindow(window_)) return E_FAIL;
    // The frame window takes the size asked for, but never less than a
    // person can read its caption in (a control without pages asks for 50
    // by 100 pixels); the control keeps its place at the left top.
    if (position->right <= 0 || position->bottom <= 0) return S_OK;
    const int width = std::max(ContainerHost::kMinimumWidth, static_cast<int>(position->right));
    const int height = std::max(ContainerHost::kMinimumHeight, static_cast<int>(position->bottom));
    const RECT insets = platform::ui::ClientInsets(window_);
    MoveWindow(window_, 0, 0, width + insets.left + insets.right, height + insets.top + insets.bottom, TRUE);
    MoveWindow(host_, 0, 0, width, height, TRUE);
    ++requests_;
    return S_OK;
  }
  int Requests() const { return requests_; }

 private:
  HWND window_;
  HWND host_;
  int requests_ = 0;
};

std::string HexResult(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace

std::wstring ControlOfFunction(IDtm* dtm, const std::wstring& functionCall) {
  if (dtm == nullptr) return {};
  auto information = com::ComPtr<IDtm>(dtm).As<IDtmActiveXInformation>();
  if (!information) return {};
  const com::Bstr call(functionCall);
  com::Bstr progId;
  if (SUCCEEDED(information->GetActiveXProgId(call.get(), progId.Out())) && !progId.is_null() && !progId.str().empty())
    return progId.str();
  com::Bstr guid;
  if (SUCCEEDED(information->GetActiveXGuid(call.get(), guid.Out())) && !guid.is_null() && !guid.str().empty()) {
    std::wstring text = guid.str();
    if (text.front() != L'{') text = L"{" + text + L"}";
    return text;
  }
  return {};
}

ContainerHost::~ContainerHost() { CloseAll(/*force=*/true); }

bool ContainerHost::Open(IDtm* dtm, const std::wstring& systemTag, const std::wstring& invokeId,
                         const std::wstring& functionCall, int functionId, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "function " + std::to_string(functionId) + " of " + platform::Narrow(systemTag) + ": " + why;
    FRAME_LOG_ERROR("user interface " << platform::Narrow(invokeId) << ": " << why);
    events_.Add({FrameEventKind::UserInterfaceShown, invokeId, platform::Widen(why), functionId, false});
    return false;
  };
  if (Find(invokeId) != nullptr) return fail("the invoke id is in use already");
  const std::wstring control = ControlOfFunction(dtm, functionCall);
  if (control.empty()) return fail("the DTM names no user interface for it");

  HostedUserInterface ui;
  ui.invokeId = invokeId;
  ui.systemTag = systemTag;
  ui.functionId = functionId;
  ui.control = control;
  const std::wstring caption = systemTag + L" - function " + std::to_wstring(functionId);
  ui.window = CreateWindowExW(0, L"DtmFrameWindow", caption.c_str(), WS_CAPTION | WS_VISIBLE, 0, 0, kInitialWidth,
                              kInitialHeight, nullptr, nullptr);
  if (ui.window == nullptr) return fail("the frame window cannot be created");
  // The frame window's client area is the given size.
  const RECT insets = platform::ui::ClientInsets(ui.window);
  MoveWindow(ui.window, 0, 0, kInitialWidth + insets.left + insets.right, kInitialHeight + insets.top + insets.bottom,
             FALSE);
  RECT client{};
  GetClientRect(ui.window, &client);
  ui.host = platform::ui::CreateHostedControl(ui.window, control, client, 1);
  if (ui.host == nullptr) {
    DestroyWindow(ui.window);
    return fail("the control " + platform::Narrow(control) + " cannot be created");
  }
  com::ComPtr<IUnknown> object(platform::ui::HostedControlUnknown(ui.host));
  ui.activeX = object.As<IDtmActiveXControl>();
  if (!ui.activeX) {
    DestroyWindow(ui.window);
    return fail("the control " + platform::Narrow(control) + " is no DTM user interface");
  }
  // The frame's own site, which also takes the control's size request.
  auto site = com::MakeObject<FrameControlSite>(ui.window, ui.host);
  if (auto ole = object.As<IOleObject>()) ole->SetClientSite(site.get());
  ui.site = com::ComPtr<IOleClientSite>(static_cast<IOleClientSite*>(site.get()));
  VARIANT_BOOL initialised = VARIANT_FALSE;
  const HRESULT hr =
      ui.activeX->Init(com::Bstr(invokeId).get(), com::Bstr(functionCall).get(), dtm, &initialised);
  if (FAILED(hr) || initialised != VARIANT_TRUE) {
    // A control that took the call may hold on to the DTM: it is asked to let go first.
    VARIANT_BOOL released = VARIANT_FALSE;
    ui.activeX->PrepareToRelease(&released);
    Destroy(ui);
    return fail("the control " + platform::Narrow(control) + " refused its Init (HRESULT " + HexResult(hr) +
                (FAILED(hr) ? ")" : ", answered FALSE)"));
  }
  FRAME_LOG_INFO("user interface " << platform::Narrow(invokeId) << ": function " << functionId << " of "
                                   << platform::Narrow(systemTag) << " shown by " << platform::Narrow(control));
  events_.Add({FrameEventKind::UserInterfaceShown, invokeId, control, functionId, true});
  open_.push_back(std::move(ui));
  return true;
}

const HostedUserInterface* ContainerHost::Find(const std::wstring& invokeId) const {
  auto it = std::find_if(open_.begin(), open_.end(), [&](const auto& ui) { return ui.invokeId == invokeId; });
  return it == open_.end() ? nullptr : &*it;
}

bool ContainerHost::SizeWasAsked(const std::wstring& invokeId) const {
  const HostedUserInterface* ui = Find(invokeId);
  return ui != nullptr && ui->site && static_cast<FrameControlSite*>(ui->site.get())->Requests() > 0;
}

void ContainerHost::FitToContent(const std::wstring& invokeId) {
  const HostedUserInterface* ui = Find(invokeId);
  if (ui == nullptr || !IsWindow(ui->host)) return;
  // A control that asked for its size has it.
  if (SizeWasAsked(invokeId)) return;
  const RECT extent = ContentExtent(ui->host);
  if (extent.right <= 0 || extent.bottom <= 0) return;
  const RECT insets = platform::ui::ClientInsets(ui->window);
  MoveWindow(ui->window, 0, 0, extent.right + insets.left + insets.right, extent.bottom + insets.top + insets.bottom,
             TRUE);
  // The host (and with it the control) takes the whole client area.
  MoveWindow(ui->host, 0, 0, extent.right, extent.bottom, TRUE);
}

void ContainerHost::Destroy(HostedUserInterface& ui) {
  if (ui.site) static_cast<FrameControlSite*>(ui.site.get())->Detach();
  ui.site = nullptr;
  // Destroying the host closes the control and drops the host's reference.
  if (ui.window != nullptr && IsWindow(ui.window)) DestroyWindow(ui.window);
  ui.window = nullptr;
  ui.host = nullptr;
  ui.activeX = nullptr;
}

CloseOutcome ContainerHost::CloseAt(std::size_t index, bool force) {
  HostedUserInterface& ui = open_[index];
  VARIANT_BOOL accepted = VARIANT_FALSE;
  // The control may pump inside the call; `ui` is re-found afterwards.
  const std::wstring invokeId = ui.invokeId;
  com::ComPtr<IDtmActiveXControl> activeX = ui.activeX;
  const HRESULT hr = activeX->PrepareToRelease(&accepted);
  const bool released = SUCCEEDED(hr) && accepted == VARIANT_TRUE;
  events_.Add({FrameEventKind::UserInterfaceReleased, invokeId, {}, 0, released});
  auto it = std::find_if(open_.begin(), open_.end(), [&](const auto& u) { return u.invokeId == invokeId; });
  if (it == open_.end()) return CloseOutcome::Closed;
  if (!released) {
    ++it->refusedCloses;
    FRAME_LOG_WARN("user interface " << platform::Narrow(invokeId) << ": PrepareToRelease refused (HRESULT "
                                     << HexResult(hr) << ", refusal " << it->refusedCloses << ")"
                                     << (force ? "; released anyway" : "; it stays open"));
    if (!force) return CloseOutcome::Refused;
  }
  HostedUserInterface closed = std::move(*it);
  open_.erase(it);
  Destroy(closed);
  return released ? CloseOutcome::Closed : CloseOutcome::Refused;
}

CloseOutcome ContainerHost::Close(const std::wstring& invokeId) {
  auto it = std::find_if(open_.begin(), open_.end(), [&](const auto& ui) { return ui.invokeId == invokeId; });
  if (it == open_.end()) return CloseOutcome::NotOpen;
  return CloseAt(static_cast<std::size_t>(it - open_.begin()), false);
}

void ContainerHost::CloseAll(bool force) {
  // Last opened first; a refusal without force leaves that one and goes on.
  for (std::size_t i = open_.size(); i-- > 0;) {
    if (i < open_.size()) CloseAt(i, force);
  }
}

void ContainerHost::CloseOf(const std::wstring& systemTag, bool force) {
  for (std::size_t i = open_.size(); i-- > 0;) {
    if (i < open_.size() && open_[i].systemTag == systemTag) CloseAt(i, force);
  }
}

}  // namespace frame
