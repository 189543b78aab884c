/*
 * Implements the Win32-style window functions over UiWindowRecord, the handler that stands behind
 * each window of this layer. CreateUiWindow hands a record to the window system, whose messages
 * arrive in OnMessage and go on to the attached CWnd or, without one, to the class procedure. A
 * window's place is stored once, in its parent's client coordinates, and client areas and screen
 * positions are worked out from it with ClientInsets. Changes mark a window invalid, and WM_PAINT
 * later reaches BeginPaint, which picks the context to draw in. Focus, cursor and renderer context
 * are kept per thread.
 */
#include "platform/ui/wnd.h"

#include <algorithm>
#include <cstring>

#include "platform/log.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "platform/ui/window_record.h"
#include "platform/win/paint_hold.h"

namespace platform::ui {
namespace {

thread_local HWND uiFocusWindow = nullptr;
thread_local HCURSOR uiCurrentCursor = IDC_ARROW;
thread_local POINT uiCursorPosition{};
// The function SetCursor calls with the new cursor, and the context pointer passed along with it.
thread_local std::pair<CursorObserver, void*> uiCursorObserver{nullptr, nullptr};
// Set by the renderer around the WM_PAINT it sends; BeginPaint uses it only for the window the
// context is currently on.
thread_local CDC* uiRendererContext = nullptr;

// The message a CWnd is processing, for CWnd::Default.
struct CurrentMessage {
  CWnd* wnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
thread_local std::vector<CurrentMessage> uiMessageStack;

// Appends at the end, so the children stay in the order they were added; painting, GetDlgItem and
// GetWindow follow this order. Does nothing when the parent is null or has no record.
void AddToParent(UiWindowRecord& record) {
  if (auto* parent = RecordOf(record.parent)) parent->children.push_back(record.hwnd);
}

void RemoveFromParent(UiWindowRecord& record) {
  if (auto* parent = RecordOf(record.parent)) std::erase(parent->children, record.hwnd);
}

SIZE ClientSizeOf(HWND hwnd) {
  RECT client;
  ::GetClientRect(hwnd, &client);
  // A client rectangle starts at (0, 0), so its right and bottom are its width and height.
  return {client.right, client.bottom};
}

// WM_SIZE carries the client size, not the window's outer size, as two 16-bit halves of lParam.
void SendSize(HWND hwnd) {
  const SIZE size = ClientSizeOf(hwnd);
  ::SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy)));
}

// Sets two marks: the record's, which UpdateWindow checks, and the window system's own. BeginPaint
// clears both.
void MarkInvalid(HWND hwnd) {
  if (auto* record = RecordOf(hwnd)) {
    record->invalid = true;
    platform::win::InvalidateWindow(hwnd);
  }
}

}  // namespace

// The cast gives null for a window whose handler is of another type, so the functions here treat
// such a window as one they do not know. Callers must not keep the pointer beyond the window's
// life, as the record belongs to the window.
UiWindowRecord* RecordOf(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  return dynamic_cast<UiWindowRecord*>(platform::win::GetWindowHandler(hwnd));
}

CDC* RendererContext() { return uiRendererContext; }
void SetRendererContext(CDC* dc) { uiRendererContext = dc; }

LRESULT UiWindowRecord::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == nullptr) {  // the first message (WM_CREATE): the handle is known from now on
    hwnd = window;
    if (wnd != nullptr) wnd->m_hWnd = window;
    // The handle has to be stored before this call, which puts record.hwnd into the parent's list.
    AddToParent(*this);
    // A window created through its object: the object sets itself up from
    // the new window before the window sees its first message.
    if (wnd != nullptr) wnd->PreSubclassWindow();
  }
  // The mouse over a window: the cursor is at the message's point.
  if (message >= WM_MOUSEFIRST && message <= WM_LASTCLIENTMOUSE) {
    // The halves are signed 16-bit values: a low word of 0xFFFB means x = -5, a point left of the
    // client area, and without the casts it would read as 65531.
    POINT at{static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF)};
    ::ClientToScreen(window, &at);
    uiCursorPosition = at;
  }
  LRESULT result = 0;
  if (wnd != nullptr)
    result = wnd->WindowProc(message, wParam, lParam);
  else if (procedure != nullptr)
    result = procedure(*this, message, wParam, lParam);
  // Unlinking waits until the handlers have seen WM_NCDESTROY, so they still find the window in
  // its parent's list and its object attached.
  if (message == WM_NCDESTROY) {
    RemoveFromParent(*this);
    // The focus is simply dropped; no WM_KILLFOCUS goes to a window that is being destroyed.
    if (uiFocusWindow == hwnd) uiFocusWindow = nullptr;
    // Detached before PostNcDestroy, because the object may delete itself there and the record
    // must not be left pointing at it.
    CWnd* object = std::exchange(wnd, nullptr);
    if (object != nullptr) {
      object->m_hWnd = nullptr;
      object->PostNcDestroy();  // may delete the object
    }
    // Comes last, so that an object owned here is still alive during the PostNcDestroy call above.
    temporary.reset();
  }
  return result;
}

LRESULT DefaultProcedure(UiWindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      record.text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      MarkInvalid(record.hwnd);
      return TRUE;
    case WM_GETTEXT: {
      // wParam is the buffer's capacity with the terminator counted in. For the text "Hello" and a
      // capacity of 4, n is min(5, 3) = 3, so "Hel" and the terminator are written and 3 is
      // returned. A capacity of 0 must leave here, or wParam - 1 would wrap round to a huge
      // number.
      if (wParam == 0 || lParam == 0) return 0;
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      const std::size_t n = std::min<std::size_t>(record.text.size(), wParam - 1);
      std::wmemcpy(buffer, record.text.data(), n);
      buffer[n] = L'\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(record.text.size());
    case WM_SETFONT:
      record.font = reinterpret_cast<HFONT>(wParam);
      // The low word of lParam is the sender's redraw flag; without it the new font shows at the
      // next paint.
      if (LOWORD(static_cast<std::uintptr_t>(lParam)) != 0) MarkInvalid(record.hwnd);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(record.font);
    case WM_ERASEBKGND: {
      RECT client;
      ::GetClientRect(record.hwnd, &client);
      CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
      // FALSE tells BeginPaint that nothing was erased, which it passes on as fErase = TRUE.
      if (dc == nullptr) return FALSE;
      // A dialog's background is what its colour request answers.
      CBrush* brush = record.className == kDialogClass ? AskColours(record, *dc, WM_CTLCOLORDLG) : nullptr;
      dc->FillSolidRect(&client, brush != nullptr ? brush->m_color : GetSysColor(COLOR_BTNFACE));
      return TRUE;
    }
    // Looks empty but paints the background: BeginPaint sends WM_ERASEBKGND and clears the invalid
    // marks. Without the call the window would stay invalid.
    case WM_PAINT: {
      PAINTSTRUCT paint;
      ::BeginPaint(record.hwnd, &paint);
      ::EndPaint(record.hwnd, &paint);
      return 0;
    }
    // A parent that is itself a child asks its own parent in the same way, so the question climbs
    // until some window answers TRUE.
    case WM_SETCURSOR:
      // The parent decides first (as the original does); else the arrow.
      if (record.parent != nullptr && (record.style & WS_CHILD) != 0 &&
          ::SendMessageW(record.parent, WM_SETCURSOR, wParam, lParam) != 0)
        return TRUE;
      return FALSE;
    case WM_MOUSEWHEEL:
      // Unhandled wheel messages go to the parent.
      if (record.parent != nullptr && (record.style & WS_CHILD) != 0)
        return ::SendMessageW(record.parent, WM_MOUSEWHEEL, wParam, lParam);
      return 0;
    default:
      return ::DefWindowProcW(record.hwnd, message, wParam, lParam);
  }
}

// The answer is taken as a CBrush pointer, not as a brush handle, so a handler of these messages
// must return the address of a CBrush that outlives the painting, or 0 for none.
CBrush* AskColours(UiWindowRecord& record, CDC& dc, UINT message) {
  HWND asked = record.hwnd;
  if (record.className != kDialogClass && record.parent != nullptr) asked = record.parent;
  return reinterpret_cast<CBrush*>(
      ::SendMessageW(asked, message, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), reinterpret_cast<LPARAM>(record.hwnd)));
}

CWnd* WindowObject(HWND hwnd) {
  auto* record = RecordOf(hwnd);
  return record ? record->wnd : nullptr;
}

// Returns a copy of the list, so a caller can loop over it while the messages it sends create,
// destroy or move children. A handle in the copy may be dead by the time the loop reaches it,
// hence the checks in the loops that use it.
std::vector<HWND> ChildWindows(HWND parent) {
  auto* record = RecordOf(parent);
  return record ? record->children : std::vector<HWND>{};
}

std::wstring ClassNameOf(HWND hwnd) {
  auto* record = RecordOf(hwnd);
  return record ? record->className : std::wstring{};
}

RECT WindowRectInParent(HWND hwnd) {
  auto* record = RecordOf(hwnd);
  return record ? record->rect : RECT{};
}

// The widths between the window's edges and its client area. A captioned top-level window with a
// client edge and a vertical scroll bar has frame = 3 + 2 = 5, giving left 5, top 20 + 5 = 25,
// right 5 + 17 = 22 and bottom 5. The renderer places its frame and scroll bars by these numbers,
// so its drawing has to change together with them.
RECT ClientInsets(HWND hwnd) {
  RECT in;
  auto* record = RecordOf(hwnd);
  if (record == nullptr) return in;
  int frame = 0;
  // WS_CAPTION is two bits, one of them WS_BORDER, so the whole mask is compared; a test for
  // non-zero would take a plain border for a caption.
  if ((record->style & WS_CHILD) == 0 && (record->style & WS_CAPTION) == WS_CAPTION) {
    frame = 3;
    in.top += GetSystemMetrics(SM_CYCAPTION);
  } else if ((record->style & WS_BORDER) != 0) {
    frame = 1;
  }
  if ((record->exStyle & WS_EX_CLIENTEDGE) != 0) frame += 2;
  in.left += frame;
  in.top += frame;
  in.right += frame;
  in.bottom += frame;
  if ((record->style & WS_VSCROLL) != 0) in.right += GetSystemMetrics(SM_CXVSCROLL);
  if ((record->style & WS_HSCROLL) != 0) in.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return in;
}

// Offers the message to the target's object first and then to each ancestor's. The first one that
// returns true has consumed it, and PumpMessage then does not dispatch it. Windows without an
// object are passed over.
bool PreTranslate(MSG* msg) {
  for (HWND h = msg->hwnd; h != nullptr; h = ::GetParent(h)) {
    CWnd* wnd = WindowObject(h);
    if (wnd != nullptr && wnd->PreTranslateMessage(msg)) return true;
  }
  return false;
}

bool PumpMessage() {
  MSG msg;
  if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
    // GetMessageW has taken WM_QUIT off the queue, so it is posted again with the same exit code.
    // Otherwise only the innermost of several nested message loops would end.
    if (msg.message == WM_QUIT) PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  if (!PreTranslate(&msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

}  // namespace platform::ui

using platform::ui::RecordOf;
using platform::ui::UiWindowRecord;

// ---- window functions ---------------------------------------------------------------------

namespace platform::ui {
// Creates the record and the window; `object` (may be null) is attached before WM_CREATE.
HWND CreateUiWindow(CWnd* object, DWORD exStyle, LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect,
                    HWND parent, UINT id) {
  // A parent without a record is accepted as long as it is a live window; the new window then
  // appears in no record's list of children.
  if (parent != nullptr && RecordOf(parent) == nullptr && ::IsWindow(parent) == FALSE) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  auto record = std::make_shared<UiWindowRecord>();
  record->className = CanonicalClassName(className ? className : L"");
  record->text = text ? text : L"";
  record->style = style;
  record->exStyle = exStyle;
  record->parent = parent;
  record->rect = rect;
  // The smaller value wins, so a box that is already lower keeps its height. With top 10, bottom
  // 110 and a text height of 16, the bottom becomes min(110, 10 + 16 + 8) = 34.
  if (record->className == L"ComboBox") {
    // The height a template gives a combo box is that of its dropped list;
    // the box itself is one line of the dialog font high.
    record->rect.bottom = std::min<LONG>(rect.bottom, rect.top + MeasureText(DialogFont(), L"Ag").cy + 8);
  }
  record->wnd = object;
  record->procedure = ProcedureOfClass(record->className);
  record->font = nullptr;
  platform::win::WindowCreateInfo info;
  info.className = record->className;
  info.text = record->text;
  info.style = style;
  info.exStyle = exStyle;
  info.parent = parent;
  info.controlId = id;
  UiWindowRecord* raw = record.get();
  // The record passes to the window system here, and `record` is empty afterwards.
  HWND hwnd = platform::win::CreateWindowWithHandler(std::move(record), info);
  if (hwnd == nullptr) {
    // OnMessage may already have stored a handle in the object before creation failed.
    if (object != nullptr) object->m_hWnd = nullptr;
    return nullptr;
  }
  (void)raw;
  // Sent after creation has finished, so a handler of WM_SIZE can count on what WM_CREATE set up.
  SendSize(hwnd);
  if ((style & WS_VISIBLE) != 0) MarkInvalid(hwnd);
  return hwnd;
}
}  // namespace platform::ui

// The position and size become edges: x = 10 and width = 80 give right = 90. The menu argument is
// read as a control id, and the last two arguments are ignored.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR text, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU idOrMenu, void*, void*) {
  return platform::ui::CreateUiWindow(nullptr, exStyle, className, text, style, RECT{x, y, x + width, y + height},
                                      parent, static_cast<UINT>(reinterpret_cast<std::uintptr_t>(idOrMenu)));
}

// Goes through WM_SETTEXT instead of writing the record, so the window's object or class procedure
// can react to the new text.
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (RecordOf(hwnd) == nullptr) return FALSE;
  return static_cast<BOOL>(SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return 0;
  // Emptied first, so the caller has a valid string even when the window is unknown or its handler
  // writes nothing.
  buffer[0] = L'\0';
  if (RecordOf(hwnd) == nullptr) return 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) {
  if (RecordOf(hwnd) == nullptr) return 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int capacity) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr || buffer == nullptr || capacity <= 0) return 0;
  // One place is kept for the terminator; a longer name is cut to fit.
  const std::size_t n = std::min<std::size_t>(record->className.size(), static_cast<std::size_t>(capacity - 1));
  std::wmemcpy(buffer, record->className.data(), n);
  buffer[n] = L'\0';
  return static_cast<int>(n);
}

// Climbs to the top, adding at each level the window's place in its parent and the insets of its
// client area. For a plain child at (10, 20) in a captioned window at (100, 50), the point (0, 0)
// becomes (10, 20) and then (10 + 100 + 3, 20 + 50 + 23) = (113, 93). The climb ends at a parent
// without a record, whose own place is not added.
BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  if (RecordOf(hwnd) == nullptr || point == nullptr) return FALSE;
  for (HWND h = hwnd; h != nullptr;) {
    auto* record = RecordOf(h);
    if (record == nullptr) break;
    const RECT in = platform::ui::ClientInsets(h);
    point->x += record->rect.left + in.left;
    point->y += record->rect.top + in.top;
    h = record->parent;
  }
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  if (RecordOf(hwnd) == nullptr || point == nullptr) return FALSE;
  POINT origin;
  // Finds where the client area's corner lies on the screen; subtracting it undoes ClientToScreen.
  ClientToScreen(hwnd, &origin);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

// A null window stands for the screen and adds no offset. With the client corner of `from` at
// (113, 93) and that of `to` at (103, 73), each point moves by (10, 20). The same shift is
// returned, packed into two 16-bit halves.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a;
  POINT b;
  if (from != nullptr) ClientToScreen(from, &a);
  if (to != nullptr) ClientToScreen(to, &b);
  for (UINT i = 0; i < count; ++i) {
    points[i].x += a.x - b.x;
    points[i].y += a.y - b.y;
  }
  return MAKELPARAM(static_cast<WORD>(a.x - b.x), static_cast<WORD>(a.y - b.y));
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr || rect == nullptr) return FALSE;
  POINT origin;
  // Starts from the parent's client corner, since the stored rectangle is relative to it. Using
  // the window's own client corner would count its insets as well.
  if (record->parent != nullptr && RecordOf(record->parent) != nullptr) ClientToScreen(record->parent, &origin);
  *rect = RECT{origin.x + record->rect.left, origin.y + record->rect.top, origin.x + record->rect.right,
               origin.y + record->rect.bottom};
  return TRUE;
}

// What the insets leave of the window, never below zero. A 200 x 100 child with a client edge and
// a vertical scroll bar has a client area of 200 - 2 - 19 = 179 by 100 - 4 = 96.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr || rect == nullptr) return FALSE;
  const RECT in = platform::ui::ClientInsets(hwnd);
  *rect = RECT{0, 0, std::max<LONG>(0, record->rect.Width() - in.left - in.right),
               std::max<LONG>(0, record->rect.Height() - in.top - in.bottom)};
  return TRUE;
}

// The window to insert after is ignored, so a call never changes the order of siblings.
BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr) return FALSE;
  RECT next = record->rect;
  if ((flags & SWP_NOMOVE) == 0) {
    // Keeps the old size, so a call with SWP_NOSIZE only moves the window.
    next = RECT{x, y, x + next.Width(), y + next.Height()};
  }
  if ((flags & SWP_NOSIZE) == 0) {
    next.right = next.left + std::max(0, cx);
    next.bottom = next.top + std::max(0, cy);
  }
  // Compared with the old rectangle before it is overwritten, so a call that changes nothing sends
  // no messages and marks nothing.
  const bool moved = next.left != record->rect.left || next.top != record->rect.top;
  const bool sized = next.Width() != record->rect.Width() || next.Height() != record->rect.Height();
  // Stored before the messages go out, because their handlers ask for the client area and must get
  // the new one.
  record->rect = next;
  if (moved) SendMessageW(hwnd, WM_MOVE, 0, 0);
  if (sized) platform::ui::SendSize(hwnd);
  if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow(hwnd, SW_SHOWNA);
  if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(hwnd, SW_HIDE);
  if (moved || sized) {
    platform::ui::MarkInvalid(hwnd);
    // The parent has to paint the area the window has left.
    if (record->parent != nullptr) platform::ui::MarkInvalid(record->parent);
  }
  return TRUE;
}

// The repaint flag is ignored: SetWindowPos marks the window whenever its place or size changes.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns whether the window was disabled before, not whether the call succeeded. WM_ENABLE goes
// out only on a real change.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr) return FALSE;
  const BOOL wasDisabled = (record->style & WS_DISABLED) != 0 ? TRUE : FALSE;
  if ((enable != FALSE) == (wasDisabled == FALSE)) return wasDisabled;
  if (enable != FALSE)
    record->style &= ~WS_DISABLED;
  else
    record->style |= WS_DISABLED;
  // A disabled window may not keep the focus. The style is already set by now, so the WM_KILLFOCUS
  // handler sees the window as disabled.
  if (enable == FALSE && platform::ui::uiFocusWindow == hwnd) SetFocus(nullptr);
  SendMessageW(hwnd, WM_ENABLE, enable != FALSE ? TRUE : FALSE, 0);
  platform::ui::MarkInvalid(hwnd);
  return wasDisabled;
}

// Looks at the window's own style only; a disabled parent does not count.
BOOL IsWindowEnabled(HWND hwnd) {
  auto* record = RecordOf(hwnd);
  return record != nullptr && (record->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

// Any command other than SW_HIDE shows the window. The result is the former visibility, so FALSE
// can also mean that a hidden window has just been shown.
BOOL ShowWindow(HWND hwnd, int command) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr) return FALSE;
  const bool was = (record->style & WS_VISIBLE) != 0;
  const bool show = command != SW_HIDE;
  if (was != show) {
    if (show)
      record->style |= WS_VISIBLE;
    else
      record->style &= ~WS_VISIBLE;
    SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    // After hiding, it is the parent that must paint over the place the window took.
    platform::ui::MarkInvalid(show ? hwnd : (record->parent ? record->parent : hwnd));
  }
  return was ? TRUE : FALSE;
}

// The window and its ancestors must all carry WS_VISIBLE; one hidden ancestor is enough for FALSE.
// The climb ends at a parent without a record.
BOOL IsWindowVisible(HWND hwnd) {
  if (RecordOf(hwnd) == nullptr) return FALSE;
  for (HWND h = hwnd; h != nullptr;) {
    auto* record = RecordOf(h);
    if (record == nullptr) break;
    if ((record->style & WS_VISIBLE) == 0) return FALSE;
    h = record->parent;
  }
  return TRUE;
}

// Searches direct children only, and the first in the list wins when several share an id.
HWND GetDlgItem(HWND dialog, int id) {
  for (HWND child : platform::ui::ChildWindows(dialog))
    if (GetDlgCtrlID(child) == id) return child;
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) { return static_cast<int>(GetWindowLongPtrW(hwnd, GWLP_ID)); }

HWND GetWindow(HWND hwnd, UINT command) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr) return nullptr;
  if (command == GW_CHILD) return record->children.empty() ? nullptr : record->children.front();
  if (command == GW_OWNER) return nullptr;
  // Empty for a top-level window, as a null parent has no record, so the sibling commands answer
  // null there.
  const auto siblings = platform::ui::ChildWindows(record->parent);
  auto it = std::find(siblings.begin(), siblings.end(), hwnd);
  if (it == siblings.end()) return nullptr;
  switch (command) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return it + 1 == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == siblings.begin() ? nullptr : *(it - 1);
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd, GW_CHILD); }

namespace {
// Visits each child before its descendants. False means the callback asked to stop, and it is
// handed up through the levels to end the whole walk.
bool EnumChildrenOf(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  for (HWND child : platform::ui::ChildWindows(parent)) {
    // The callback may have destroyed this window while an earlier one was visited.
    if (!IsWindow(child)) continue;
    if (proc(child, lParam) == FALSE) return false;
    if (!EnumChildrenOf(child, proc, lParam)) return false;
  }
  return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (proc == nullptr) return FALSE;
  EnumChildrenOf(parent, proc, lParam);
  return TRUE;
}

LONG GetWindowLongW(HWND hwnd, int index) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index == GWL_STYLE) return static_cast<LONG>(record->style);
  if (index == GWL_EXSTYLE) return static_cast<LONG>(record->exStyle);
  // Other indexes are kept by the window system, and their value is cut to 32 bits here.
  return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Only swaps the stored bits: no message is sent and nothing is marked for painting. Border and
  // scroll bar bits still change the client area at once, as ClientInsets reads them afresh.
  if (index == GWL_STYLE) return static_cast<LONG>(std::exchange(record->style, static_cast<DWORD>(value)));
  if (index == GWL_EXSTYLE) return static_cast<LONG>(std::exchange(record->exStyle, static_cast<DWORD>(value)));
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

// Null comes back both when the window is refused, being unknown or disabled, and when no window
// had the focus before.
HWND SetFocus(HWND hwnd) {
  if (hwnd != nullptr && (RecordOf(hwnd) == nullptr || !IsWindowEnabled(hwnd))) return nullptr;
  HWND previous = platform::ui::uiFocusWindow;
  if (previous == hwnd) return previous;
  // Changed before the messages go out, so GetFocus already names the new window inside both
  // handlers. The old window hears of the change first.
  platform::ui::uiFocusWindow = hwnd;
  if (previous != nullptr && IsWindow(previous)) SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd != nullptr) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus() { return platform::ui::uiFocusWindow; }

HWND SetParent(HWND hwnd, HWND parent) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr || (parent != nullptr && RecordOf(parent) == nullptr)) return nullptr;
  // The window system's records belong to the window's thread.
  if (GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId()) return nullptr;
  // The window system may refuse the change, so it is asked before the record is touched.
  if (!platform::win::SetWindowParent(hwnd, parent)) return nullptr;
  HWND previous = record->parent;
  // Must run while record->parent still names the old parent, because that is where it looks for
  // the list. The window then goes to the end of the new parent's list, and its unchanged
  // rectangle now counts from the new parent's client corner.
  platform::ui::RemoveFromParent(*record);
  record->parent = parent;
  platform::ui::AddToParent(*record);
  return previous;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  // Starts at the parent, so a window is not a child of itself.
  for (HWND h = GetParent(hwnd); h != nullptr; h = GetParent(h))
    if (h == parent) return TRUE;
  return FALSE;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity) {
  HWND item = GetDlgItem(dialog, id);
  if (item == nullptr) {
    // A missing control leaves an empty string instead of the buffer's former content.
    if (buffer != nullptr && capacity > 0) buffer[0] = L'\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(item, buffer, capacity));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (item == nullptr) return FALSE;
  SendMessageW(item, BM_SETCHECK, check, 0);
  // TRUE says that the control exists, not that its state has changed.
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

// Each direct child whose id lies in the range gets a message: the chosen one is checked and the
// others are cleared. A checkId outside the range therefore clears the whole group.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  for (HWND child : platform::ui::ChildWindows(dialog)) {
    const int id = GetDlgCtrlID(child);
    if (id >= firstId && id <= lastId) SendMessageW(child, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

// Searches by rising id, not in child order, and returns 0 when nothing in the range is checked.
int GetCheckedRadioButton(HWND dialog, int firstId, int lastId) {
  for (int id = firstId; id <= lastId; ++id) {
    HWND item = GetDlgItem(dialog, id);
    if (item && SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED) return id;
  }
  return 0;
}

// ---- painting ---------------------------------------------------------------------------------

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr || paint == nullptr) return nullptr;
  RECT client;
  GetClientRect(hwnd, &client);
  CDC* dc = platform::ui::RendererContext();
  // The renderer's context serves only the window it was set to. A window painted outside a
  // rendering, or while the renderer is on another one, gets a context of its own, which stays in
  // lastPaint until its next such paint.
  if (dc == nullptr || dc->CurrentWindow() != hwnd) {
    record->lastPaint = std::make_unique<CDC>();
    record->lastPaint->BeginWindow(hwnd, POINT{}, client);
    dc = record->lastPaint.get();
  }
  // Cleared before the background message is sent, so a handler that invalidates the window again
  // is not lost.
  record->invalid = false;
  platform::win::ValidateWindow(hwnd);
  paint->hdc = dc->GetSafeHdc();
  // The whole client area is always reported, since no smaller invalid region is kept.
  paint->rcPaint = client;
  paint->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) == 0 ? TRUE : FALSE;
  return paint->hdc;
}

// Nothing to release: the context belongs to the renderer or to the record.
BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

// The rectangle is ignored and the whole window is marked.
BOOL InvalidateRect(HWND hwnd, LPCRECT, BOOL) {
  if (RecordOf(hwnd) == nullptr) return FALSE;
  platform::ui::MarkInvalid(hwnd);
  return TRUE;
}

namespace {

// True when some of the window can be seen: it and every ancestor are shown
// and each ancestor's client area overlaps it (top-level windows are not
// clipped).
bool CanBeSeen(const platform::ui::UiWindowRecord& record) {
  if ((record.style & WS_VISIBLE) == 0) return false;
  RECT r = record.rect;  // in the parent's client coordinates
  for (HWND parent = record.parent; parent != nullptr;) {
    const auto* outer = RecordOf(parent);
    if (outer == nullptr) break;
    if ((outer->style & WS_VISIBLE) == 0) return false;
    const RECT in = platform::ui::ClientInsets(parent);
    // Cuts the rectangle to the parent's client area. A child spanning y = 300 to 320 in a client
    // area 200 high gets bottom = min(320, 200) = 200, which is above its top of 300, so it cannot
    // be seen.
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, outer->rect.Width() - in.left - in.right);
    r.bottom = std::min<LONG>(r.bottom, outer->rect.Height() - in.top - in.bottom);
    if (r.left >= r.right || r.top >= r.bottom) return false;
    // Moves what is left into the coordinates of the next parent up, ready for the next cut.
    const LONG dx = outer->rect.left + in.left, dy = outer->rect.top + in.top;
    r = RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    parent = outer->parent;
  }
  return true;
}

}  // namespace

BOOL UpdateWindow(HWND hwnd) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr) return FALSE;
  // As on the desktop, a window none of which can be seen (hidden, or
  // outside its parent's client area, as the alert boxes of a page
  // scrolled past them) is not painted: it stays invalid until it can be.
  // Nor while painting is held (paint_hold.h): the pump paints it after.
  if (record->invalid && CanBeSeen(*record) && !platform::win::PaintsHeld()) SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, LPCRECT rect, void*, UINT flags) {
  if (RecordOf(hwnd) == nullptr) return FALSE;
  // Marking comes before painting, because UpdateWindow passes over a window that is not invalid.
  if ((flags & RDW_INVALIDATE) != 0) {
    platform::ui::MarkInvalid(hwnd);
    if ((flags & RDW_ALLCHILDREN) != 0)
      EnumChildWindows(
          hwnd, [](HWND child, LPARAM) -> BOOL {
            platform::ui::MarkInvalid(child);
            return TRUE;
          },
          0);
  }
  // Painting now does nothing while painting is held (UpdateWindow leaves
  // every window marked for the pump after the hold), so the walk over the
  // children is left out: a page redraws on every refresh of a long wait.
  if ((flags & RDW_UPDATENOW) != 0 && !platform::win::PaintsHeld()) {
    // The window paints before its children, and each has its own mark and its own WM_PAINT.
    UpdateWindow(hwnd);
    if ((flags & RDW_ALLCHILDREN) != 0)
      EnumChildWindows(
          hwnd, [](HWND child, LPARAM) -> BOOL {
            UpdateWindow(child);
            return TRUE;
          },
          0);
  }
  (void)rect;
  return TRUE;
}

// ---- scrolling -------------------------------------------------------------------------------

namespace {
// A bar shows while the range has more than one position and the page does not cover it. For 0 to
// 99, a page of 99 shows the bar and a page of 100 hides it; a page of 0 counts as not set. SB_CTL
// has no style bit to change. The bit also alters the client area through ClientInsets, but no
// WM_SIZE is sent here.
void UpdateBarVisibility(UiWindowRecord& record, int bar, bool keepVisible) {
  if (bar == SB_CTL) return;
  const SCROLLINFO& s = record.scroll[bar];
  const bool visible =
      keepVisible || (s.nMax > s.nMin && (s.nPage == 0 || static_cast<long long>(s.nPage) <= static_cast<long long>(s.nMax) - s.nMin));
  const DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  if (visible)
    record.style |= bit;
  else
    record.style &= ~bit;
}
}  // namespace

// Takes range, page and position in this order because each is limited by the one before. For 0 to
// 99 with a page of 20, the last position is 99 - 19 = 80, so a request for 95 ends at 80. The
// result is the position actually set.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr || info == nullptr || bar < SB_HORZ || bar > SB_CTL) return 0;
  SCROLLINFO& s = record->scroll[bar];
  if ((info->fMask & SIF_RANGE) != 0) {
    s.nMin = info->nMin;
    s.nMax = std::max(info->nMin, info->nMax);
  }
  if ((info->fMask & SIF_PAGE) != 0) s.nPage = info->nPage;
  // Counted in 64 bits, as a range from the lowest to the highest int does not fit in 32.
  const long long range = static_cast<long long>(s.nMax) - s.nMin + 1;
  if (static_cast<long long>(s.nPage) > range) s.nPage = static_cast<UINT>(range);
  if ((info->fMask & SIF_POS) != 0) s.nPos = info->nPos;
  const long long maxPos = static_cast<long long>(s.nMax) - std::max<long long>(static_cast<long long>(s.nPage) - 1, 0);
  // Runs even when the position was not given, so a shorter range or a larger page pulls the old
  // position back into bounds.
  s.nPos = static_cast<int>(std::clamp<long long>(s.nPos, s.nMin, std::max<long long>(s.nMin, maxPos)));
  s.nTrackPos = s.nPos;
  UpdateBarVisibility(*record, bar, (info->fMask & SIF_DISABLENOSCROLL) != 0);
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
  return s.nPos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr || info == nullptr || bar < SB_HORZ || bar > SB_CTL) return FALSE;
  const SCROLLINFO& s = record->scroll[bar];
  // Only the fields named in fMask are written; the others keep the caller's values.
  if ((info->fMask & SIF_RANGE) != 0) {
    info->nMin = s.nMin;
    info->nMax = s.nMax;
  }
  if ((info->fMask & SIF_PAGE) != 0) info->nPage = s.nPage;
  if ((info->fMask & SIF_POS) != 0) info->nPos = s.nPos;
  if ((info->fMask & SIF_TRACKPOS) != 0) info->nTrackPos = s.nTrackPos;
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr || bar < SB_HORZ || bar > SB_CTL) return 0;
  // Read before the change, since SetScrollInfo returns the new position and not the former one.
  const int previous = record->scroll[bar].nPos;
  SCROLLINFO info;
  info.fMask = SIF_POS;
  info.nPos = pos;
  SetScrollInfo(hwnd, bar, &info, redraw);
  return previous;
}

int GetScrollPos(HWND hwnd, int bar) {
  auto* record = RecordOf(hwnd);
  return record != nullptr && bar >= SB_HORZ && bar <= SB_CTL ? record->scroll[bar].nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO info;
  info.fMask = SIF_RANGE;
  info.nMin = minPos;
  info.nMax = maxPos;
  // The position returned by SetScrollInfo is dropped, because a position of 0 would read as
  // failure.
  return RecordOf(hwnd) != nullptr && (SetScrollInfo(hwnd, bar, &info, redraw), TRUE);
}

// Sets the style bits only. The next SetScrollInfo on the same bar decides afresh whether it
// shows.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr) return FALSE;
  const DWORD bits = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : 0;
  if (show)
    record->style |= bits;
  else
    record->style &= ~bits;
  return TRUE;
}

namespace {
// Shifts the records directly instead of calling SetWindowPos, so each child gets WM_MOVE but is
// not marked for painting.
void MoveChildren(HWND hwnd, int dx, int dy) {
  for (HWND child : platform::ui::ChildWindows(hwnd)) {
    auto* record = RecordOf(child);
    if (record == nullptr) continue;
    record->rect.left += dx;
    record->rect.right += dx;
    record->rect.top += dy;
    record->rect.bottom += dy;
    SendMessageW(child, WM_MOVE, 0, 0);
  }
}
}  // namespace

// No pixels are moved: the whole window is marked and painted again. The children move along only
// when no scroll rectangle limits the scrolling.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, LPCRECT scrollRect, LPCRECT) {
  if (RecordOf(hwnd) == nullptr) return FALSE;
  if (scrollRect == nullptr) MoveChildren(hwnd, dx, dy);
  platform::ui::MarkInvalid(hwnd);
  return TRUE;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, LPCRECT, LPCRECT, void*, LPRECT updateRect, UINT flags) {
  if (RecordOf(hwnd) == nullptr) return 0;
  if ((flags & SW_SCROLLCHILDREN) != 0) MoveChildren(hwnd, dx, dy);
  // The whole client area is reported as uncovered, which fits the full repaint requested below.
  if (updateRect != nullptr) GetClientRect(hwnd, updateRect);
  if ((flags & SW_INVALIDATE) != 0) platform::ui::MarkInvalid(hwnd);
  return 2;  // SIMPLEREGION
}

// Fixed sizes, the same on every machine. ClientInsets and the renderer both take the caption and
// scroll bar sizes from here, so a change shifts client areas and drawing together. An index not
// listed gives 0.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return 1280;
    case SM_CYSCREEN: return 1024;
    case SM_CXVSCROLL: return 17;
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 20;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    default: return 0;
  }
}

BOOL SystemParametersInfoW(UINT action, UINT, void* pvParam, UINT) {
  // The one setting answered: three lines per wheel notch.
  if (action == SPI_GETWHEELSCROLLLINES && pvParam != nullptr) {
    *static_cast<UINT*>(pvParam) = 3;
    return TRUE;
  }
  return FALSE;
}

BOOL GetCursorPos(LPPOINT point) {
  if (point == nullptr) return FALSE;
  *point = platform::ui::uiCursorPosition;
  return TRUE;
}

// Only stores the point; no mouse message follows, and the next client mouse message overwrites
// it.
BOOL SetCursorPos(int x, int y) {
  platform::ui::uiCursorPosition = POINT{x, y};
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  // A copy is taken, so the observer may replace itself while it runs. It is called before the
  // exchange, so GetCursor still gives the old cursor inside it, and it is called even when the
  // cursor stays the same.
  const auto [observer, context] = platform::ui::uiCursorObserver;
  if (observer != nullptr) observer(cursor, context);
  return std::exchange(platform::ui::uiCurrentCursor, cursor);
}

// Returns the former pair, so a caller can put it back when done.
std::pair<platform::ui::CursorObserver, void*> platform::ui::SetCursorObserver(CursorObserver observer, void* context) {
  return std::exchange(uiCursorObserver, std::make_pair(observer, context));
}
HCURSOR GetCursor() { return platform::ui::uiCurrentCursor; }
HCURSOR LoadCursorW(void*, HCURSOR id) {
  // The id serves as the handle itself, so nothing is loaded and nothing needs freeing.
  return id == IDC_ARROW || id == IDC_WAIT || id == IDC_APPSTARTING ? id : nullptr;
}

// ---- system menu: HMENU is the window handle + 1 (window handles are even) ---------------------

namespace {
// An odd value is a menu and one less is its window: menu 0x25 belongs to window 0x24. A null menu
// is even and so is rejected. The window must have been through GetSystemMenu first.
UiWindowRecord* MenuOwner(HMENU menu) {
  const auto value = reinterpret_cast<std::uintptr_t>(menu);
  if ((value & 1) == 0) return nullptr;
  auto* record = RecordOf(reinterpret_cast<HWND>(value - 1));
  return record && record->hasSystemMenu ? record : nullptr;
}
}  // namespace

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr) return nullptr;
  // The entries are filled in on the first request or on a revert; later requests keep the states
  // EnableMenuItem has set. A revert returns null, so the caller has to ask again for the handle.
  if (revert || !record->hasSystemMenu) {
    record->systemMenu = {{SC_CLOSE, MF_ENABLED}, {SC_MOVE, MF_ENABLED}, {SC_SIZE, MF_ENABLED}};
    record->hasSystemMenu = true;
    if (revert) return nullptr;
  }
  HMENU menu = reinterpret_cast<HMENU>(reinterpret_cast<std::uintptr_t>(hwnd) + 1);
  record->systemMenuObject.m_hMenu = menu;
  return menu;
}

int EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  auto* record = MenuOwner(menu);
  if (record == nullptr || (flags & MF_BYPOSITION) != 0) return -1;
  auto it = record->systemMenu.find(item);
  if (it == record->systemMenu.end()) return -1;
  // Stores only the grey and disabled bits, so MF_ENABLED, which is 0, clears them. The former
  // state is returned, and -1 stands for an unknown menu or item.
  return static_cast<int>(std::exchange(it->second, flags & (MF_GRAYED | MF_DISABLED)));
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  auto* record = MenuOwner(menu);
  if (record == nullptr || (flags & MF_BYPOSITION) != 0) return static_cast<UINT>(-1);
  auto it = record->systemMenu.find(item);
  // An enabled item has state 0, so a missing one is reported as all bits set to keep the two
  // apart.
  return it == record->systemMenu.end() ? static_cast<UINT>(-1) : it->second;
}
