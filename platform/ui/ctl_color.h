// Colour requests: the WM_CTLCOLOR* messages a child sends its parent (a
// dialog: itself) while it paints its background. wParam is the device
// context, lParam the window asking; the answer is the CBrush* to paint the
// background with, or 0 for the window's default look. A handler may also set
// the context's text colour and background mode.
//
// A window's map takes all of them with ON_WM_CTLCOLOR (the control kind,
// CTLCOLOR_*, goes to the handler). Without a handler, or when a handler
// passes on to the base handling (BaseCtlColor), the child asking may answer
// its own request (ON_WM_CTLCOLOR_REFLECT); else the default look applies.
//
// Home thread: the thread of the windows concerned.
#pragma once

#include "platform/ui/dc.h"
#include "platform/ui/wnd.h"

constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
// (WM_CTLCOLORSTATIC, 0x0138, stands in defs.h.)
// The one message-map key of all of them.
constexpr UINT WM_CTLCOLOR = 0x0019;
// Control kinds of a colour request: the message minus WM_CTLCOLORMSGBOX.
constexpr UINT CTLCOLOR_MSGBOX = 0;
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_SCROLLBAR = 5;
constexpr UINT CTLCOLOR_STATIC = 6;

namespace platform::ui {

// The control kind of the colour request being handled.
UINT CurrentCtlColorKind();
// The base handling of a colour request that reached `self`: a child asking
// that reflects it answers with its brush; else the window class's default
// (no brush).
CBrush* BaseCtlColor(CWnd* self, CDC* dc, CWnd* window, UINT kind);

}  // namespace platform::ui

// Every WM_CTLCOLOR* message: CBrush* OnCtlColor(CDC*, CWnd* window asking, UINT kind).
#define ON_WM_CTLCOLOR()                                                                                       \
  DTM_ON_WM(WM_CTLCOLOR, {                                                                                    \
    return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(w)->OnCtlColor(                                 \
        CDC::FromHandle(reinterpret_cast<HDC>(p)), ::CWnd::FromHandle(reinterpret_cast<HWND>(l)),              \
        ::platform::ui::CurrentCtlColorKind()));                                                              \
  })
// This control's own colour request, reflected by its parent's base handling:
// CBrush* CtlColor(CDC*, UINT kind); null lets the parent's default apply.
#define ON_WM_CTLCOLOR_REFLECT()                                                                               \
  {WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, [](CWnd* w, WPARAM p, LPARAM) -> LRESULT {                          \
     return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(w)->CtlColor(                                   \
         CDC::FromHandle(reinterpret_cast<HDC>(p)), ::platform::ui::CurrentCtlColorKind()));                  \
   }},
