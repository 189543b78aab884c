/*
 * Binds CWnd objects to window records, routes window messages through message maps and forwards
 * the remaining calls to the window functions by handle. WindowProc puts the message on a
 * per-thread stack, OnWndMsg looks for a handler, and DefWindowProc runs when none is found.
 * Notifications from a child go to the child's own map first through OnChildNotify. Colour
 * requests share a per-thread control kind, and Default reads the stack to repeat the message in
 * flight. A window's record holds either link to an object: an attached one in `wnd`, or a wrapper
 * it owns in `temporary`.
 */
#include "platform/ui/ctl_color.h"
#include "platform/ui/dc.h"
#include "platform/ui/window_record.h"
#include "platform/ui/wnd.h"

#include <utility>

namespace platform::ui {
HWND CreateUiWindow(CWnd* object, DWORD exStyle, LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect,
                    HWND parent, UINT id);
}

namespace {
// One message being handled and the object handling it, kept with its original parameters so that
// Default can replay them.
struct CWndCurrentMessage {
  CWnd* wnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Innermost message last. A handler that sends another message on this thread nests a further
// entry, so the back doesn't necessarily belong to the object calling Default.
thread_local std::vector<CWndCurrentMessage> cwndMessageStack;

// An entry with both ids 0 takes any id; otherwise the range is inclusive, so 100 to 110 takes 110
// but not 111. An entry for a single id needs lastId equal to id.
bool IdMatches(const AFX_MSGMAP_ENTRY& e, UINT id) {
  return (e.id == 0 && e.lastId == 0) || (id >= e.id && id <= e.lastId);
}
}  // namespace

IMPLEMENT_DYNCREATE(CWnd, CObject)

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
  // The null thunk is the end mark FindMessageEntry stops at, so this table is empty. The null
  // base map below ends the walk up the classes.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map{[]() -> const AFX_MSGMAP* { return nullptr; }, entries};
  return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

// Searches the most derived map first and then its bases, so a derived class's entry hides a base
// entry for the same key. Within one table the first match wins.
const AFX_MSGMAP_ENTRY* CWnd::FindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
  // Commands, notifications and reflected messages must also match on code and id. Other messages
  // match on the number alone, and `code` and `id` are ignored.
  const bool withCode = message == WM_COMMAND || message == WM_NOTIFY || message >= WM_REFLECT_BASE;
  for (; map != nullptr; map = map->pfnGetBaseMap()) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->thunk != nullptr; ++e) {
      if (e->message != message) continue;
      if (withCode && (e->code != code || !IdMatches(*e, id))) continue;
      return e;
    }
  }
  return nullptr;
}

// Both links are cut before the window is destroyed, so a lookup through the record during
// DestroyWindow no longer finds this half-destroyed object. A temporary wrapper doesn't own its
// window and leaves it alive.
CWnd::~CWnd() {
  if (m_hWnd != nullptr) {
    HWND hwnd = m_hWnd;
    if (auto* record = platform::ui::RecordOf(hwnd); record != nullptr && record->wnd == this) record->wnd = nullptr;
    m_hWnd = nullptr;
    if (!temporary_) ::DestroyWindow(hwnd);
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) { return platform::ui::WindowObject(hwnd); }

// Prefers the attached object, then the cached wrapper, which it creates on first use. The record
// owns that wrapper: callers must not delete it or keep it beyond the record. Null when the handle
// has no record.
CWnd* CWnd::FromHandle(HWND hwnd) {
  auto* record = platform::ui::RecordOf(hwnd);
  if (record == nullptr) return nullptr;
  if (record->wnd != nullptr) return record->wnd;
  if (!record->temporary) {
    record->temporary = std::make_unique<CWnd>();
    record->temporary->m_hWnd = hwnd;
    record->temporary->temporary_ = true;
  }
  return record->temporary.get();
}

// Takes ownership of `wrapper` at once, so it is deleted when the handle has no record. On success
// the previous wrapper is destroyed, and pointers to it from earlier FromHandle calls become
// invalid.
CWnd* CWnd::ReplaceTemporary(HWND hwnd, CWnd* wrapper) {
  std::unique_ptr<CWnd> owned(wrapper);
  auto* record = platform::ui::RecordOf(hwnd);
  if (record == nullptr) return nullptr;
  owned->m_hWnd = hwnd;
  owned->temporary_ = true;
  record->temporary = std::move(owned);
  return record->temporary.get();
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, void*) {
  // An object stands for one window at a time; it must be detached or its window destroyed before
  // it can create another.
  if (m_hWnd != nullptr) return FALSE;
  HWND hwnd = platform::ui::CreateUiWindow(this, exStyle, className, text, style, rect,
                                           parent ? parent->m_hWnd : nullptr, id);
  return hwnd != nullptr ? TRUE : FALSE;
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void* param) {
  return CreateEx(0, className, text, style, rect, parent, id, param);
}

BOOL CWnd::DestroyWindow() { return m_hWnd != nullptr ? ::DestroyWindow(m_hWnd) : FALSE; }

// Attaches this object to an existing window. Refused when the handle has no record, this object
// already holds a window, or a different object is attached.
BOOL CWnd::SubclassWindow(HWND hwnd) {
  auto* record = platform::ui::RecordOf(hwnd);
  if (record == nullptr || m_hWnd != nullptr || (record->wnd != nullptr && record->wnd != this)) return FALSE;
  record->wnd = this;
  m_hWnd = hwnd;
  // Called after both links are set, so an override can already use m_hWnd and be found from the
  // handle.
  PreSubclassWindow();
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (parent == nullptr) return FALSE;
  HWND item = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
  return item != nullptr ? SubclassWindow(item) : FALSE;
}

// Detaches without destroying the window. As m_hWnd is then null, the destructor leaves the window
// alone, and the returned handle is the caller's to look after.
HWND CWnd::UnsubclassWindow() {
  HWND hwnd = m_hWnd;
  if (auto* record = platform::ui::RecordOf(hwnd); record != nullptr && record->wnd == this) record->wnd = nullptr;
  m_hWnd = nullptr;
  return hwnd;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Must precede dispatch: a handler calling Default finds its message here. Both exits below pop
  // the entry, since one left behind after an exception would make later Default calls replay a
  // finished message.
  cwndMessageStack.push_back({this, message, wParam, lParam});
  LRESULT result = 0;
  try {
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  } catch (...) {
    cwndMessageStack.pop_back();
    throw;
  }
  cwndMessageStack.pop_back();
  return result;
}

// Returns FALSE when nothing took the message, which makes WindowProc run the default processing.
// TRUE means `result` holds the answer, even if that is 0.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const AFX_MSGMAP* map = GetMessageMap();
  const AFX_MSGMAP_ENTRY* entry = nullptr;
  switch (message) {
    case WM_COMMAND: {
      // Only an attached child is asked first; if it consumes the command, this window's own map
      // isn't searched. Commands without a control, such as menu ones, carry no handle in lParam
      // and go straight to the map.
      if (CWnd* child = FromHandlePermanent(reinterpret_cast<HWND>(lParam)); child != nullptr && child != this)
        if (child->OnChildNotify(message, wParam, lParam, result)) return TRUE;
      // The high word is the notification code and the low word the id: wParam 0x00010064 gives
      // code 1 and id 100.
      entry = FindMessageEntry(map, WM_COMMAND, HIWORD(wParam), LOWORD(wParam));
      break;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header == nullptr) return FALSE;
      if (CWnd* child = FromHandlePermanent(header->hwndFrom); child != nullptr && child != this)
        if (child->OnChildNotify(message, wParam, lParam, result)) return TRUE;
      entry = FindMessageEntry(map, WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
      break;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      // Has to outlive the handler call below, because the ON_WM_CTLCOLOR thunk reads the kind
      // through CurrentCtlColorKind. WM_CTLCOLORDLG, for example, gives 0x0136 - 0x0132 = 4,
      // CTLCOLOR_DLG.
      const platform::ui::CtlColorKindScope kind(message - WM_CTLCOLORMSGBOX);
      entry = FindMessageEntry(map, WM_CTLCOLOR, 0, 0);
      // Without a handler the base handling answers and the message still counts as handled.
      // Returning FALSE would run the default a second time, as BaseCtlColor already falls back to
      // it.
      if (entry == nullptr) {
        *result = reinterpret_cast<LRESULT>(platform::ui::BaseCtlColor(
            this, CDC::FromHandle(reinterpret_cast<HDC>(wParam)), FromHandle(reinterpret_cast<HWND>(lParam)), kind.kind));
        return TRUE;
      }
      *result = entry->thunk(this, wParam, lParam);
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item != nullptr)
        if (CWnd* child = FromHandlePermanent(item->hwndItem); child != nullptr && child != this)
          if (child->OnChildNotify(message, wParam, lParam, result)) return TRUE;
      // Looked up by message alone, so one entry serves the owner-drawn items of all controls that
      // didn't draw themselves.
      entry = FindMessageEntry(map, WM_DRAWITEM, 0, 0);
      break;
    }
    default:
      entry = FindMessageEntry(map, message, 0, 0);
      break;
  }
  if (entry == nullptr) return FALSE;
  *result = entry->thunk(this, wParam, lParam);
  return TRUE;
}

// Offers a parent's message to this child under the key WM_REFLECT_BASE + message. The id passed
// is 0, so reflected entries are written with ids 0, 0. TRUE stops the parent from handling it as
// well.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  UINT code = 0;
  if (message == WM_COMMAND) code = HIWORD(wParam);
  if (message == WM_NOTIFY) code = reinterpret_cast<const NMHDR*>(lParam)->code;
  const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), WM_REFLECT_BASE + message, code, 0);
  if (entry == nullptr) return FALSE;
  // Raised before the call, so a handler consumes the message by default. One that calls
  // SetReflectResult(false) makes this return FALSE, and the parent carries on with its own map.
  platform::ui::SetReflectResult(true);
  *result = entry->thunk(this, wParam, lParam);
  return platform::ui::TakeReflectResult() ? TRUE : FALSE;
}

namespace platform::ui {
namespace {
// Rests at true; TakeReflectResult puts it back after reading, so one handler's refusal doesn't
// carry over to the next reflection.
thread_local bool uiReflectConsumed = true;
thread_local UINT uiCtlColorKind = CTLCOLOR_MSGBOX;
}  // namespace
// Saves the outer kind and the destructor restores it, so a colour request nested inside another
// handler leaves that handler's kind intact.
CtlColorKindScope::CtlColorKindScope(UINT k) : kind(k), previous_(std::exchange(uiCtlColorKind, k)) {}
CtlColorKindScope::~CtlColorKindScope() { uiCtlColorKind = previous_; }
UINT CurrentCtlColorKind() { return uiCtlColorKind; }

// Asks the child first and accepts only a non-null brush. Otherwise `self` replays its message in
// flight through Default, so this belongs inside the handling of a colour request by `self`. A
// window asking itself, such as a dialog, skips the reflection.
CBrush* BaseCtlColor(CWnd* self, CDC* dc, CWnd* window, UINT) {
  if (self == nullptr) return nullptr;
  if (window != nullptr && window != self && dc != nullptr) {
    // The reflected request: handled (and answered) only by a child whose map takes it.
    LRESULT brush = 0;
    if (window->OnChildNotify(WM_CTLCOLOR, reinterpret_cast<WPARAM>(dc->GetSafeHdc()), 0, &brush) && brush != 0)
      return reinterpret_cast<CBrush*>(brush);
  }
  return reinterpret_cast<CBrush*>(self->Default());
}
void SetReflectResult(bool consumed) { uiReflectConsumed = consumed; }
bool TakeReflectResult() { return std::exchange(uiReflectConsumed, true); }
}  // namespace platform::ui

// Runs the record's own procedure if it has one, else the common default. Gives 0 once the handle
// has no record.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  auto* record = platform::ui::RecordOf(m_hWnd);
  if (record == nullptr) return 0;
  return record->procedure ? record->procedure(*record, message, wParam, lParam)
                           : platform::ui::DefaultProcedure(*record, message, wParam, lParam);
}

// Searches from the innermost message outwards for one sent to this object, skipping those of
// other windows nested above it. The original parameters are used, so changes a handler made to
// its own copies have no effect. Gives 0 outside message handling.
LRESULT CWnd::Default() {
  for (auto it = cwndMessageStack.rbegin(); it != cwndMessageStack.rend(); ++it)
    if (it->wnd == this) return DefWindowProc(it->message, it->wParam, it->lParam);
  return 0;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
void CWnd::GetDlgItem(int id, HWND* hwnd) const { *hwnd = ::GetDlgItem(m_hWnd, id); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
void CWnd::SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
std::wstring CWnd::GetWindowText() const {
  // One extra character leaves room for the terminator, which the resize then drops: a title of 4
  // characters gets a buffer of 5 and ends with size 4.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(m_hWnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(m_hWnd, text.data(), static_cast<int>(text.size()))));
  return text;
}
void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
void CWnd::ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
// The rectangle is mapped as two points, its top left and bottom right corners; the null window
// stands for the screen.
void CWnd::ScreenToClient(LPRECT rect) const {
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
}
void CWnd::ClientToScreen(LPRECT rect) const {
  ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
  ::MoveWindow(m_hWnd, rect->left, rect->top, rect->Width(), rect->Height(), repaint);
}
// A null `insertAfter` passes a null handle, which means the top of the Z order unless the flags
// hold SWP_NOZORDER.
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)); }

namespace {
// Removes before adding, so a bit in both masks ends up set: old 0x5, remove 0x4, add 0x2 gives
// 0x3. When nothing changes it returns FALSE and skips the SetWindowPos call too.
BOOL ModifyStyleBits(HWND hwnd, int index, DWORD remove, DWORD add, UINT swpFlags) {
  const DWORD old = static_cast<DWORD>(::GetWindowLongW(hwnd, index));
  const DWORD next = (old & ~remove) | add;
  if (old == next) return FALSE;
  ::SetWindowLongW(hwnd, index, static_cast<LONG>(next));
  // The added flags make the zero position, size and order ignored, leaving just the effect of the
  // caller's flags, such as a frame recalculation.
  if (swpFlags != 0) ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, swpFlags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
  return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) {
  return ModifyStyleBits(m_hWnd, GWL_STYLE, remove, add, swpFlags);
}
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags) {
  return ModifyStyleBits(m_hWnd, GWL_EXSTYLE, remove, add, swpFlags);
}
void CWnd::SetFont(CFont* font, BOOL redraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}
// Null when the window reports no font of its own, which is the case while it uses the system
// font.
CFont* CWnd::GetFont() const {
  HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  return font ? CFont::FromHandle(font) : nullptr;
}
// Returns the window that had the focus before, not this one; null if there was none.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::RedrawWindow(LPCRECT rect, void* region, UINT flags) { return ::RedrawWindow(m_hWnd, rect, region, flags); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapseMs, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
// The menu object is part of the window's record, so the caller must not delete it or use it after
// the record is gone.
CMenu* CWnd::GetSystemMenu(BOOL revert) const {
  if (::GetSystemMenu(m_hWnd, revert) == nullptr) return nullptr;
  return &platform::ui::RecordOf(m_hWnd)->systemMenuObject;
}
// `mask` overwrites whatever the caller put in fMask and so decides which fields are filled in.
BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) {
  info->fMask = mask;
  return ::GetScrollInfo(m_hWnd, bar, info);
}
// TRUE says only that the window has a record; the value returned by the global call is dropped.
BOOL CWnd::SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw) {
  if (platform::ui::RecordOf(m_hWnd) == nullptr) return FALSE;
  ::SetScrollInfo(m_hWnd, bar, info, redraw);
  return TRUE;
}
int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) { return ::SetScrollPos(m_hWnd, bar, pos, redraw); }
int CWnd::GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }
void CWnd::ScrollWindow(int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect) {
  ::ScrollWindow(m_hWnd, dx, dy, scrollRect, clipRect);
}
int CWnd::ScrollWindowEx(int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect, void* updateRegion, LPRECT updateRect,
                         UINT flags) {
  return ::ScrollWindowEx(m_hWnd, dx, dy, scrollRect, clipRect, updateRegion, updateRect, flags);
}
BOOL CWnd::CheckDlgButton(int id, UINT check) { return ::CheckDlgButton(m_hWnd, id, check); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
  ::CheckRadioButton(m_hWnd, firstId, lastId, checkId);
}
int CWnd::GetCheckedRadioButton(int firstId, int lastId) const {
  return ::GetCheckedRadioButton(m_hWnd, firstId, lastId);
}
void CWnd::SetDlgItemText(int id, LPCWSTR text) { ::SetDlgItemTextW(m_hWnd, id, text); }

// Allocates a context covering the client area with its origin at 0, 0. The caller owns it and
// must hand it back to ReleaseDC.
CDC* CWnd::GetDC() {
  auto* dc = new CDC;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  dc->BeginWindow(m_hWnd, POINT{}, client);
  return dc;
}
// Deletes the object, so pass only a context obtained from GetDC, and only once.
int CWnd::ReleaseDC(CDC* dc) {
  delete dc;
  return 1;
}
