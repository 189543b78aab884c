// CColorTabCtrl: the property sheet's tab control, owner-drawn. The tab of
// every page holding unapplied edits shows its text on yellow; tab changes
// are refused while the sheet is locked (a page's dialog initialises), for a
// click on a tab and for the left and right arrow keys.
//
// Whether a selection change comes from a click: the cursor is over a tab
// when the change is asked for. A change asked for while the cursor is over
// no tab is passed on to the sheet.
//
// CNavigationWindow: the window object of a navigation container's pane; it
// shows the wait cursor while the container is busy.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include "platform/ui/dialog.h"
#include "platform/win/message.h"

namespace DtmLib {

class DtmGui;
class DtmPropertySheet;

// Virtual-key codes of the arrow keys the tab control answers.
inline constexpr WPARAM kTabKeyLeft = 0x25;
inline constexpr WPARAM kTabKeyRight = 0x27;
// The background of the text of a tab with unapplied edits.
inline constexpr COLORREF kHotTabColor = 0x0000FFFF;

class CColorTabCtrl : public CTabCtrl {
  DECLARE_DYNAMIC(CColorTabCtrl)

 public:
  CColorTabCtrl();
  ~CColorTabCtrl() override;

  void SetSheet(DtmPropertySheet* sheet) { _Sheet = sheet; }
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // TRUE (with *result TRUE) stops a change the user may not make now.
  BOOL OnSelChanging(NMHDR* header, LRESULT* result);
  // Selects the tab as a click would (the sheet may refuse); TRUE when selected.
  BOOL SelectTab(int index);
  BOOL IsTabChangeAllowed() const { return _Locked == 0 ? TRUE : FALSE; }

  DtmPropertySheet* _Sheet = nullptr;
  int _Locked = 0;

  DECLARE_MESSAGE_MAP()
};

class CNavigationWindow : public CWnd {
  DECLARE_DYNAMIC(CNavigationWindow)

 public:
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);

  DtmGui* _DtmGui = nullptr;

  DECLARE_MESSAGE_MAP()
};

}  // namespace DtmLib
