// The standard controls' own messages and structures beyond defs.h (tree
// view, date picker) and helpers that act as the user on a control.
#pragma once

#include <string>

#include "platform/ui/defs.h"

struct HTREEITEM__;
using HTREEITEM = HTREEITEM__*;
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));
constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;
constexpr UINT TVIF_TEXT = 0x0001;
struct TVITEMW {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0;
  UINT stateMask = 0;
  LPWSTR pszText = nullptr;
  int cchTextMax = 0;
  int iImage = 0;
  int iSelectedImage = 0;
  int cChildren = 0;
  LPARAM lParam = 0;
};
struct TVINSERTSTRUCTW {
  HTREEITEM hParent = nullptr;
  HTREEITEM hInsertAfter = nullptr;
  TVITEMW item;
};

constexpr UINT DTM_FIRST = 0x1000;
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;
constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;
constexpr DWORD GDT_VALID = 0;
constexpr DWORD GDT_NONE = 1;

namespace platform::ui {

// Class names of the standard controls.
inline constexpr const wchar_t* kButtonClass = L"Button";
inline constexpr const wchar_t* kStaticClass = L"Static";
inline constexpr const wchar_t* kEditClass = L"Edit";
inline constexpr const wchar_t* kComboBoxClass = L"ComboBox";
inline constexpr const wchar_t* kListBoxClass = L"ListBox";
inline constexpr const wchar_t* kTreeViewClass = L"SysTreeView32";
inline constexpr const wchar_t* kDatePickerClass = L"SysDateTimePick32";
inline constexpr const wchar_t* kTabControlClass = L"SysTabControl32";
inline constexpr const wchar_t* kScrollBarClass = L"ScrollBar";
inline constexpr const wchar_t* kDialogClass = L"#32770";
inline constexpr const wchar_t* kControlHostClass = L"AtlAxWin";

// Height of the tab row of a tab control (the font's line height plus padding).
int TabRowHeight(HWND tab);

// The user clicks the control: a button (BM_CLICK), a tab (selects it through
// TCN_SELCHANGING / TCN_SELCHANGE, which the parent may refuse). False when
// the control is disabled, hidden or the click was refused.
bool ClickControl(HWND control, int tabIndex = -1);

// The user drags the thumb of a scroll bar to `pos`: the window's own bar
// (SB_HORZ, SB_VERT; messages to the window) or a scroll bar control (SB_CTL;
// messages to its parent with the control in lParam). The track position is
// `pos` meanwhile; WM_HSCROLL/WM_VSCROLL come with SB_THUMBTRACK, then
// SB_THUMBPOSITION, then SB_ENDSCROLL.
void DragScrollThumb(HWND hwnd, int bar, int pos);
// The user turns the mouse wheel over the window by `delta` (WHEEL_DELTA per notch).
LRESULT TurnMouseWheel(HWND hwnd, int delta);

}  // namespace platform::ui
