/*
 * Shows DTM user interfaces in frame windows and closes them again. Opening finds the control's
 * name, builds window, host and control in turn, and enters the result in open_ only once Init has
 * succeeded, so a failed step leaves no entry. Closing goes through CloseAt, which asks the
 * control before its window is destroyed. A control may pump messages meanwhile and open_ may
 * change, so entries are looked up again by invoke id and the loops check their index on each
 * turn.
 */
#include "frame/core/ContainerHost.h"

#include <algorithm>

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
  // Only the right and bottom edges grow from zero: children ending at 200,50 and 150,300 give an
  // extent of 200 by 300. With no visible child it stays 0 by 0, which FitToContent takes as
  // nothing to fit.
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
  // A call that succeeds with a null or empty ProgID counts as no answer, so the class id is asked
  // for next.
  if (SUCCEEDED(information->GetActiveXProgId(call.get(), progId.Out())) && !progId.is_null() && !progId.str().empty())
    return progId.str();
  com::Bstr guid;
  if (SUCCEEDED(information->GetActiveXGuid(call.get(), guid.Out())) && !guid.is_null() && !guid.str().empty()) {
    std::wstring text = guid.str();
    // The test above rules out an empty text, which front() needs; an id that already has its
    // braces stays as it is.
    if (text.front() != L'{') text = L"{" + text + L"}";
    return text;
  }
  return {};
}

ContainerHost::~ContainerHost() { CloseAll(/*force=*/true); }

bool ContainerHost::Open(IDtm* dtm, const std::wstring& systemTag, const std::wstring& invokeId,
                         const std::wstring& functionCall, int functionId, std::string* error) {
  // Each failure is logged and recorded as a UserInterfaceShown event with false, its reason
  // standing where a success puts the control's name.
  auto fail = [&](const std::string& why) {
    if (error) *error = "function " + std::to_string(functionId) + " of " + platform::Narrow(systemTag) + ": " + why;
    FRAME_LOG_ERROR("user interface " << platform::Narrow(invokeId) << ": " << why);
    events_.Add({FrameEventKind::UserInterfaceShown, invokeId, platform::Widen(why), functionId, false});
    return false;
  };
  // Find and Close stop at the first match, so a second entry with the same invoke id could not be
  // reached.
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
  ui.activeX = com::ComPtr<IUnknown>(platform::ui::HostedControlUnknown(ui.host)).As<IDtmActiveXControl>();
  // Init has not run yet, so the control was not handed the DTM here and is not asked to release
  // it.
  if (!ui.activeX) {
    DestroyWindow(ui.window);
    return fail("the control " + platform::Narrow(control) + " is no DTM user interface");
  }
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

// The pointer leads into open_ and holds only until an entry is added or removed.
const HostedUserInterface* ContainerHost::Find(const std::wstring& invokeId) const {
  auto it = std::find_if(open_.begin(), open_.end(), [&](const auto& ui) { return ui.invokeId == invokeId; });
  return it == open_.end() ? nullptr : &*it;
}

void ContainerHost::FitToContent(const std::wstring& invokeId) {
  const HostedUserInterface* ui = Find(invokeId);
  if (ui == nullptr || !IsWindow(ui->host)) return;
  const RECT extent = ContentExtent(ui->host);
  // Nothing visible yet, as before the control has built its window: the present size is kept
  // instead of shrinking to nothing.
  if (extent.right <= 0 || extent.bottom <= 0) return;
  const RECT insets = platform::ui::ClientInsets(ui->window);
  MoveWindow(ui->window, 0, 0, extent.right + insets.left + insets.right, extent.bottom + insets.top + insets.bottom,
             TRUE);
  // The host (and with it the control) takes the whole client area.
  MoveWindow(ui->host, 0, 0, extent.right, extent.bottom, TRUE);
}

void ContainerHost::Destroy(HostedUserInterface& ui) {
  // Destroying the host closes the control and drops the host's reference.
  if (ui.window != nullptr && IsWindow(ui.window)) DestroyWindow(ui.window);
  ui.window = nullptr;
  ui.host = nullptr;
  ui.activeX = nullptr;
}

// With force a refusing user interface is destroyed all the same, yet the outcome is Refused: it
// gives the control's answer, not whether the window is gone.
CloseOutcome ContainerHost::CloseAt(std::size_t index, bool force) {
  HostedUserInterface& ui = open_[index];
  VARIANT_BOOL accepted = VARIANT_FALSE;
  // The control may pump inside the call; `ui` is re-found afterwards.
  const std::wstring invokeId = ui.invokeId;
  // This reference keeps the control alive through the call even if its entry is removed
  // meanwhile.
  com::ComPtr<IDtmActiveXControl> activeX = ui.activeX;
  const HRESULT hr = activeX->PrepareToRelease(&accepted);
  const bool released = SUCCEEDED(hr) && accepted == VARIANT_TRUE;
  events_.Add({FrameEventKind::UserInterfaceReleased, invokeId, {}, 0, released});
  auto it = std::find_if(open_.begin(), open_.end(), [&](const auto& u) { return u.invokeId == invokeId; });
  // The entry went away during the call, so there is nothing left to destroy.
  if (it == open_.end()) return CloseOutcome::Closed;
  if (!released) {
    ++it->refusedCloses;
    FRAME_LOG_WARN("user interface " << platform::Narrow(invokeId) << ": PrepareToRelease refused (HRESULT "
                                     << HexResult(hr) << ", refusal " << it->refusedCloses << ")"
                                     << (force ? "; released anyway" : "; it stays open"));
    if (!force) return CloseOutcome::Refused;
  }
  // The entry leaves the list before its window is destroyed, so messages handled during the
  // destruction no longer find it.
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
    // Counting down means an erase does not shift entries still to be visited: with three open,
    // closing index 2 leaves 0 and 1 in place. The bound is tested again because a close may pump
    // and remove more than one entry.
    if (i < open_.size()) CloseAt(i, force);
  }
}

void ContainerHost::CloseOf(const std::wstring& systemTag, bool force) {
  for (std::size_t i = open_.size(); i-- > 0;) {
    // The tag is read afresh on each turn, since an earlier close may have changed what stands at
    // this index.
    if (i < open_.size() && open_[i].systemTag == systemTag) CloseAt(i, force);
  }
}

}  // namespace frame
