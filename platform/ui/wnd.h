// Windows of the headless window system and the window object `CWnd`.
//
// Every window here is a window of platform/win's table (same handles, same
// message queues, timers and pumping waits) whose handler is a window record
// of this layer: class name, text, styles, rectangle (relative to the
// parent's client area; top-level windows in screen coordinates), children in
// creation order, font, scroll bars, system menu and the state of the
// standard controls. Messages go first to the `CWnd` attached to the window
// (its message map, then its base classes' maps), then to the window class's
// own procedure (the standard controls' behaviour, else default handling).
//
// Geometry rules (fixed, so tests and pictures agree): a WS_BORDER frame is
// 1 pixel, WS_EX_CLIENTEDGE 2 pixels, a top-level window with WS_CAPTION has
// a 3-pixel frame and a caption of SM_CYCAPTION pixels; a visible vertical
// scroll bar takes SM_CXVSCROLL pixels on the right, a horizontal one
// SM_CYHSCROLL at the bottom. A scroll bar is visible while its range
// exceeds its page (SetScrollInfo shows and hides it).
//
// Home thread: a window and its object belong to the thread that created the
// window; every call below is made on that thread.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/defs.h"
#include "platform/ui/runtime_class.h"

class CWnd;
class CDC;
class CFont;
class CScrollBar;
class CMenu;
struct IStream;
struct IUnknown;

// ---- the window functions ------------------------------------------------------
// Standard class names: "Button", "Static", "Edit", "ComboBox", "ListBox",
// "SysTreeView32", "SysDateTimePick32", "SysTabControl32", "ScrollBar",
// "#32770" (dialog); any other name is a plain window. Null when the parent
// does not exist or belongs to another thread.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR text, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU idOrMenu, void* instance = nullptr, void* param = nullptr);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity);
int GetWindowTextLengthW(HWND hwnd);
int GetClassNameW(HWND hwnd, LPWSTR buffer, int capacity);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);  // screen coordinates
BOOL GetClientRect(HWND hwnd, LPRECT rect);  // (0, 0, width, height) of the client area
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // returns whether it was disabled before
BOOL IsWindowEnabled(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command);  // returns whether it was visible before
BOOL IsWindowVisible(HWND hwnd);          // it and every parent have WS_VISIBLE
HWND GetDlgItem(HWND dialog, int id);     // a direct child with that id
int GetDlgCtrlID(HWND hwnd);
HWND GetWindow(HWND hwnd, UINT command);
HWND GetTopWindow(HWND hwnd);
using WNDENUMPROC = BOOL (*)(HWND hwnd, LPARAM lParam);
// Every descendant, depth first in creation order; ends when the procedure returns FALSE.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
LONG GetWindowLongW(HWND hwnd, int index);  // GWL_STYLE, GWL_EXSTYLE, GWL_ID, GWLP_USERDATA
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
HWND SetFocus(HWND hwnd);  // returns the previous focus window of the thread
// Moves a window of the calling thread under another parent of that thread (null: top level),
// keeping its rectangle's numbers (now in the new parent's client area) and
// its style; the previous parent, null when it had none or on failure
// (a missing window, a parent of another thread or inside the window).
HWND SetParent(HWND hwnd, HWND parent);
HWND GetFocus();
BOOL IsChild(HWND parent, HWND hwnd);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
// The id of the first checked button with an id from firstId to lastId; 0 when none is checked.
int GetCheckedRadioButton(HWND dialog, int firstId, int lastId);

// Painting. BeginPaint gives the device context of the current paint (the
// renderer's while a picture is drawn, else a recording context kept as the
// window's last paint, see platform::ui::LastPaint).
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);  // sends WM_PAINT at once when the window is marked
BOOL RedrawWindow(HWND hwnd, LPCRECT rect, void* region, UINT flags);

// Scrolling.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);  // returns the position
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);  // returns the previous position
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
// Moves the children by (dx, dy) when `scrollRect` is null (ScrollWindow) or
// with SW_SCROLLCHILDREN (ScrollWindowEx), and marks the window for painting.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect);
int ScrollWindowEx(HWND hwnd, int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect, void* updateRegion,
                   LPRECT updateRect, UINT flags);

int GetSystemMetrics(int index);
BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* pvParam, UINT winIni);

// The cursor's position, in screen coordinates: where the mouse last was
// over a window of this thread (each mouse message a window receives moves
// it there), or where SetCursorPos put it.
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
// The cursor shown; SetCursor returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
namespace platform::ui {
// Called with each cursor this thread's SetCursor shows, until replaced
// (null: none); returns the observer before. Shows who shows which cursor
// while a call runs, as a person watching the screen sees it.
using CursorObserver = void (*)(HCURSOR cursor, void* context);
std::pair<CursorObserver, void*> SetCursorObserver(CursorObserver observer, void* context);
}  // namespace platform::ui
HCURSOR LoadCursorW(void* instance, HCURSOR id);  // the stock cursors (IDC_*) only

// The window's system menu (SC_CLOSE, SC_MOVE, SC_SIZE, all enabled at first).
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
// Returns the item's previous state (MF_ENABLED or MF_GRAYED) or -1 when absent.
int EnableMenuItem(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

namespace platform::ui {

// The CWnd attached to a window (null: none, or not a window of this layer).
CWnd* WindowObject(HWND hwnd);
// Children of `parent` in creation order.
std::vector<HWND> ChildWindows(HWND parent);
// The window's class name as created ("Button", ...).
std::wstring ClassNameOf(HWND hwnd);
// The window's rectangle relative to its parent's client area.
RECT WindowRectInParent(HWND hwnd);
// Insets of the client area within the window rectangle.
RECT ClientInsets(HWND hwnd);

// Runs the message through the thread's PreTranslateMessage chain (the window
// and its parents, innermost first); true when a window took it.
bool PreTranslate(MSG* msg);
// Gets one message, lets PreTranslate see it and dispatches it; false on WM_QUIT.
bool PumpMessage();
// Set by an ON_NOTIFY_REFLECT_EX handler: whether the control consumed the notification.
void SetReflectResult(bool consumed);
bool TakeReflectResult();

}  // namespace platform::ui

// ---- message maps --------------------------------------------------------------------
using AfxMessageThunk = LRESULT (*)(CWnd* wnd, WPARAM wParam, LPARAM lParam);
struct AFX_MSGMAP_ENTRY {
  UINT message;  // message number (WM_REFLECT_BASE + n: a reflected message)
  UINT code;     // notification code of WM_COMMAND / WM_NOTIFY
  UINT id;       // first control id of WM_COMMAND / WM_NOTIFY (0 with lastId 0: any)
  UINT lastId;
  AfxMessageThunk thunk;
};
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;  // ends with an entry whose thunk is null
};

#define DECLARE_MESSAGE_MAP()                          \
 protected:                                            \
  static const AFX_MSGMAP* GetThisMessageMap();        \
  const AFX_MSGMAP* GetMessageMap() const override;    \
                                                       \
 public:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                  \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }             \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                             \
    using ThisClass = theClass;                                                                 \
    using TheBaseClass = baseClass;                                                             \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                                       \
  { 0, 0, 0, 0, nullptr }                                                                       \
  }                                                                                             \
  ;                                                                                             \
  static const AFX_MSGMAP map{[]() { return TheBaseClass::GetThisMessageMap(); }, entries};     \
  (void)sizeof(ThisClass);                                                                      \
  return &map;                                                                                  \
  }

#define ON_MESSAGE(msg, fn) \
  {msg, 0, 0, 0, [](CWnd* w, WPARAM p, LPARAM l) -> LRESULT { return static_cast<ThisClass*>(w)->fn(p, l); }},
#define ON_REGISTERED_MESSAGE(msgVar, fn) ON_MESSAGE(msgVar, fn)
#define ON_COMMAND_RANGE(first, last, fn)                                                                        \
  {WM_COMMAND, BN_CLICKED, static_cast<UINT>(first), static_cast<UINT>(last),                                   \
   [](CWnd* w, WPARAM p, LPARAM) -> LRESULT {                                                                   \
     static_cast<ThisClass*>(w)->fn(static_cast<UINT>(p & 0xFFFF));                                             \
     return 0;                                                                                                  \
   }},
#define ON_CONTROL(code, id, fn)                                                                                 \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),                           \
   [](CWnd* w, WPARAM, LPARAM) -> LRESULT {                                                                     \
     static_cast<ThisClass*>(w)->fn();                                                                          \
     return 0;                                                                                                  \
   }},
#define ON_COMMAND(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_NOTIFY(code, id, fn)                                                                                  \
  {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),                            \
   [](CWnd* w, WPARAM, LPARAM l) -> LRESULT {                                                                   \
     LRESULT r = 0;                                                                                             \
     static_cast<ThisClass*>(w)->fn(reinterpret_cast<NMHDR*>(l), &r);                                           \
     return r;                                                                                                  \
   }},
// Handled by the control itself when its parent receives the notification;
// the parent's own map does not see it then.
#define ON_NOTIFY_REFLECT(code, fn)                                                                              \
  {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0,                                                  \
   [](CWnd* w, WPARAM, LPARAM l) -> LRESULT {                                                                   \
     LRESULT r = 0;                                                                                             \
     static_cast<ThisClass*>(w)->fn(reinterpret_cast<NMHDR*>(l), &r);                                           \
     return r;                                                                                                  \
   }},
// As ON_NOTIFY_REFLECT, but `fn` returns BOOL: FALSE lets the parent's map
// see the notification too.
#define ON_NOTIFY_REFLECT_EX(code, fn)                                                                           \
  {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0,                                                  \
   [](CWnd* w, WPARAM, LPARAM l) -> LRESULT {                                                                   \
     LRESULT r = 0;                                                                                             \
     const BOOL done = static_cast<ThisClass*>(w)->fn(reinterpret_cast<NMHDR*>(l), &r);                         \
     ::platform::ui::SetReflectResult(done != FALSE);                                                           \
     return r;                                                                                                  \
   }},
#define ON_CONTROL_REFLECT(code, fn)                                                                             \
  {WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, 0, [](CWnd* w, WPARAM, LPARAM) -> LRESULT {        \
     static_cast<ThisClass*>(w)->fn();                                                                          \
     return 0;                                                                                                  \
   }},
#define DTM_ON_WM(msg, ...) {msg, 0, 0, 0, [](CWnd* w, WPARAM p, LPARAM l) -> LRESULT __VA_ARGS__},
#define ON_WM_TIMER() DTM_ON_WM(WM_TIMER, { static_cast<ThisClass*>(w)->OnTimer(static_cast<UINT_PTR>(p)); (void)l; return 0; })
#define ON_WM_PAINT() DTM_ON_WM(WM_PAINT, { static_cast<ThisClass*>(w)->OnPaint(); (void)p; (void)l; return 0; })
#define ON_WM_DESTROY() DTM_ON_WM(WM_DESTROY, { static_cast<ThisClass*>(w)->OnDestroy(); (void)p; (void)l; return 0; })
#define ON_WM_CLOSE() DTM_ON_WM(WM_CLOSE, { static_cast<ThisClass*>(w)->OnClose(); (void)p; (void)l; return 0; })
#define ON_WM_SIZE() \
  DTM_ON_WM(WM_SIZE, { static_cast<ThisClass*>(w)->OnSize(static_cast<UINT>(p), static_cast<int>(l & 0xFFFF), static_cast<int>((l >> 16) & 0xFFFF)); return 0; })
#define ON_WM_HSCROLL()                                                                                        \
  DTM_ON_WM(WM_HSCROLL, {                                                                                     \
    static_cast<ThisClass*>(w)->OnHScroll(static_cast<UINT>(p & 0xFFFF), static_cast<UINT>((p >> 16) & 0xFFFF), \
                                          reinterpret_cast<CScrollBar*>(::platform::ui::WindowObject(reinterpret_cast<HWND>(l)))); \
    return 0;                                                                                                 \
  })
#define ON_WM_VSCROLL()                                                                                        \
  DTM_ON_WM(WM_VSCROLL, {                                                                                     \
    static_cast<ThisClass*>(w)->OnVScroll(static_cast<UINT>(p & 0xFFFF), static_cast<UINT>((p >> 16) & 0xFFFF), \
                                          reinterpret_cast<CScrollBar*>(::platform::ui::WindowObject(reinterpret_cast<HWND>(l)))); \
    return 0;                                                                                                 \
  })
#define ON_WM_MOUSEWHEEL()                                                                                     \
  DTM_ON_WM(WM_MOUSEWHEEL, {                                                                                  \
    POINT pt{static_cast<LONG>(static_cast<short>(l & 0xFFFF)), static_cast<LONG>(static_cast<short>((l >> 16) & 0xFFFF))}; \
    return static_cast<ThisClass*>(w)->OnMouseWheel(static_cast<UINT>(p & 0xFFFF), static_cast<short>((p >> 16) & 0xFFFF), pt); \
  })
#define ON_WM_SETCURSOR()                                                                                      \
  DTM_ON_WM(WM_SETCURSOR, {                                                                                   \
    return static_cast<ThisClass*>(w)->OnSetCursor(::platform::ui::WindowObject(reinterpret_cast<HWND>(p)),   \
                                                   static_cast<UINT>(l & 0xFFFF), static_cast<UINT>((l >> 16) & 0xFFFF)); \
  })
#define ON_WM_DRAWITEM()                                                                                       \
  DTM_ON_WM(WM_DRAWITEM, { static_cast<ThisClass*>(w)->OnDrawItem(static_cast<int>(p), reinterpret_cast<LPDRAWITEMSTRUCT>(l)); return TRUE; })

// ---- CWnd ------------------------------------------------------------------------------------
class CWnd : public CObject {
  DECLARE_DYNCREATE(CWnd)

 public:
  CWnd() = default;
  // Detaches from its window; the window is destroyed when it still exists.
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }                         // NOLINT

  // The object attached to a window; a temporary plain CWnd (kept until the
  // window goes) for a window without one; null for null or a dead handle.
  static CWnd* FromHandle(HWND hwnd);
  static CWnd* FromHandlePermanent(HWND hwnd);
  // FromHandle with a wrapper of class T (a temporary T for a window whose
  // object is not one); null when the window's own object is not a T.
  template <class T>
  static T* FromHandleAs(HWND hwnd) {
    if (CWnd* permanent = FromHandlePermanent(hwnd)) return DYNAMIC_DOWNCAST(T, permanent);
    CWnd* wrapper = FromHandle(hwnd);
    if (wrapper == nullptr || wrapper->IsKindOf(T::GetThisClass())) return static_cast<T*>(wrapper);
    return static_cast<T*>(ReplaceTemporary(hwnd, new T));
  }

  // Creates a window of `className` with this object attached.
  virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, void* param = nullptr);
  virtual BOOL Create(LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      void* param = nullptr);
  virtual BOOL DestroyWindow();
  // Attaches this object to an existing window: its messages reach this
  // object's map first, then the window's own procedure.
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();
  BOOL Attach(HWND hwnd) { return SubclassWindow(hwnd); }
  HWND Detach() { return UnsubclassWindow(); }

  // The message path: the map, then DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // The window class's own handling of the message.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The class's handling of the message being processed.
  LRESULT Default();
  // A notification of this control reflected from its parent: true when
  // this object handled it (the parent's map then does not see it).
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Called once this object is attached to its window, with m_hWnd set: when
  // an existing window is subclassed (SubclassWindow, SubclassDlgItem,
  // Attach) and when a window is created through the object, before its
  // WM_CREATE. A class takes its state from the window here.
  virtual void PreSubclassWindow() {}
  virtual void PostNcDestroy() {}

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

  CWnd* GetParent() const;
  CWnd* GetDlgItem(int id) const;
  void GetDlgItem(int id, HWND* hwnd) const;
  int GetDlgCtrlID() const;
  void SetWindowText(LPCWSTR text);
  std::wstring GetWindowText() const;
  void GetWindowText(std::wstring& text) const { text = GetWindowText(); }
  void GetWindowRect(LPRECT rect) const;
  void GetClientRect(LPRECT rect) const;
  void ScreenToClient(LPRECT rect) const;
  void ScreenToClient(LPPOINT point) const;
  void ClientToScreen(LPRECT rect) const;
  void ClientToScreen(LPPOINT point) const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  // Removes then adds style bits; true when the style changed.
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);
  void SetFont(CFont* font, BOOL redraw = TRUE);
  CFont* GetFont() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
  void UpdateWindow();
  BOOL RedrawWindow(LPCRECT rect = nullptr, void* region = nullptr, UINT flags = RDW_INVALIDATE | RDW_ERASE);
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc = nullptr);
  BOOL KillTimer(UINT_PTR id);
  CMenu* GetSystemMenu(BOOL revert) const;
  BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL);
  BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE);
  int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
  int GetScrollPos(int bar) const;
  void ScrollWindow(int dx, int dy, LPCRECT scrollRect = nullptr, LPCRECT clipRect = nullptr);
  int ScrollWindowEx(int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect, void* updateRegion, LPRECT updateRect,
                     UINT flags);
  BOOL CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  void CheckRadioButton(int firstId, int lastId, int checkId);
  // The checked button of the group firstId..lastId; 0 when none is checked.
  int GetCheckedRadioButton(int firstId, int lastId) const;
  void SetDlgItemText(int id, LPCWSTR text);
  CDC* GetDC();
  int ReleaseDC(CDC* dc);
  // Creates a hosted control by ProgID (or braced CLSID) as a child of
  // `parent` and attaches this object to its host window (see control_host.h).
  BOOL CreateControl(LPCWSTR progId, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                     IStream* persist = nullptr);
  // The hosted control's IUnknown (no reference added); null for other windows.
  IUnknown* GetControlUnknown() const;

  // Handlers the message-map macros call; each does the default handling.
  void OnTimer(UINT_PTR) { Default(); }
  void OnPaint() { Default(); }
  void OnDestroy() { Default(); }
  void OnClose() { Default(); }
  void OnSize(UINT, int, int) { Default(); }
  void OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
  void OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
  BOOL OnMouseWheel(UINT, short, POINT) { return static_cast<BOOL>(Default()); }
  BOOL OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
  void OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // Finds the entry for a message in the map chain; null when none.
  static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id);

 private:
  static CWnd* ReplaceTemporary(HWND hwnd, CWnd* wrapper);
  bool temporary_ = false;  // made by FromHandle for a window without an object
};

// A menu handle wrapper (the system menu).
class CMenu {
 public:
  HMENU m_hMenu = nullptr;
  UINT EnableMenuItem(UINT item, UINT flags) { return static_cast<UINT>(::EnableMenuItem(m_hMenu, item, flags)); }
  UINT GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
};

inline WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16); }
inline LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16)); }
