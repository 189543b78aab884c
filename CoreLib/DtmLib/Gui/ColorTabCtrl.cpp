/*
 * Draws the sheet's tabs, guards tab changes while _Locked is nonzero, and picks the cursor of a
 * navigation pane. Clicks arrive as reflected TCN_SELCHANGING notifications, while arrow keys are
 * caught earlier in PreTranslateMessage and go through SelectTab, which sends the parent the
 * notifications a click would cause. DrawItem asks the sheet for the page at the tab's index to
 * decide on the highlight, so tab and page order must match.
 */
#include "CoreLib/DtmLib/Gui/ColorTabCtrl.h"

#include <array>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Gui/DtmPropertyPage.h"
#include "CoreLib/DtmLib/Gui/DtmPropertySheet.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "platform/ui/dc.h"

namespace DtmLib {

IMPLEMENT_DYNAMIC(CColorTabCtrl, CTabCtrl)

BEGIN_MESSAGE_MAP(CColorTabCtrl, CTabCtrl)
ON_NOTIFY_REFLECT_EX(TCN_SELCHANGING, OnSelChanging)
END_MESSAGE_MAP()

CColorTabCtrl::CColorTabCtrl() { BlockEntryLog trace("CColorTabCtrl::CColorTabCtrl"); }

CColorTabCtrl::~CColorTabCtrl() {
  BlockEntryLog trace("CColorTabCtrl::~CColorTabCtrl");
  // The sheet's window owns the tab window; only this object goes.
  if (m_hWnd != nullptr) UnsubclassWindow();
}

BOOL CColorTabCtrl::OnSelChanging(NMHDR*, LRESULT* result) {
  // A change asked for while the cursor is over a tab is a click on it.
  TCHITTESTINFO hit;
  ::GetCursorPos(&hit.pt);
  ::ScreenToClient(m_hWnd, &hit.pt);
  if (HitTest(&hit) >= 0 && !IsTabChangeAllowed()) {
    *result = TRUE;
    // TRUE ends the handling here, so the parent does not process the notification; FALSE below
    // passes it on.
    return TRUE;
  }
  *result = FALSE;
  return FALSE;
}

BOOL CColorTabCtrl::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && (msg->wParam == kTabKeyLeft || msg->wParam == kTabKeyRight)) {
    const int current = GetCurSel();
    const int target = msg->wParam == kTabKeyLeft ? current - 1 : current + 1;
    // The lock is tested here as well because OnSelChanging lets a change through when the cursor
    // is over no tab. With three tabs and the last one current, Right gives target 3 and nothing
    // moves.
    if (IsTabChangeAllowed() && target >= 0 && target < GetItemCount()) SelectTab(target);
    // The key is consumed even when no change was made, which keeps the tab control's own arrow
    // handling from running.
    return TRUE;
  }
  return CTabCtrl::PreTranslateMessage(msg);
}

BOOL CColorTabCtrl::SelectTab(int index) {
  HWND parent = ::GetParent(m_hWnd);
  NMHDR header;
  header.hwndFrom = m_hWnd;
  header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  header.code = TCN_SELCHANGING;
  // SetCurSel sends no notifications itself, so both are sent by hand: a nonzero answer to this
  // one refuses the change, and TCN_SELCHANGE follows once the selection has moved.
  if (::SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) != 0) return FALSE;
  SetCurSel(index);
  header.code = TCN_SELCHANGE;
  ::SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
  return TRUE;
}

void CColorTabCtrl::DrawItem(LPDRAWITEMSTRUCT item) {
  ModuleContextScope context;
  if (item == nullptr || static_cast<int>(item->itemID) < 0) return;
  const int index = static_cast<int>(item->itemID);
  const bool selected = index == GetCurSel();
  std::array<wchar_t, 256> text{};
  TCITEMW tab;
  tab.mask = TCIF_TEXT;
  tab.pszText = text.data();
  tab.cchTextMax = static_cast<int>(text.size());
  GetItem(index, &tab);
  CDC* dc = CDC::FromHandle(item->hDC);
  RECT rect = item->rcItem;
  rect.top += GetSystemMetrics(SM_CYEDGE);
  rect.right -= GetSystemMetrics(SM_CXEDGE);

  DtmPropertyPage* page = nullptr;
  if (_Sheet != nullptr) page = dynamic_cast<DtmPropertyPage*>(_Sheet->GetPage(index));
  // A page whose window does not exist yet is never drawn as hot.
  const bool hot = page != nullptr && ::IsWindow(page->m_hWnd) && page->_HasHotControls;
  if (hot) {
    DTM_LOG_INFO("Item ID is " << index);
    if (selected) rect.left += GetSystemMetrics(SM_CXEDGE);
    dc->FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE));
    // Opaque mode puts the highlight colour behind the text only; the rest of the tab keeps the
    // button face colour. This branch also repaints on every draw action, unlike the plain one
    // below.
    dc->SetBkMode(OPAQUE);
    dc->SetBkColor(kHotTabColor);
    if (selected) rect.top -= GetSystemMetrics(SM_CYEDGE);
    dc->DrawText(text.data(), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  if ((item->itemAction & ODA_DRAWENTIRE) == 0) return;
  if (selected) rect.left += GetSystemMetrics(SM_CXEDGE);
  dc->SetBkMode(TRANSPARENT);
  dc->FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE));
  // Raised only after the fill, so the selected tab's text moves up while its background stays
  // within the original area.
  if (selected) rect.top -= GetSystemMetrics(SM_CYEDGE);
  dc->DrawText(text.data(), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

IMPLEMENT_DYNAMIC(CNavigationWindow, CWnd)

BEGIN_MESSAGE_MAP(CNavigationWindow, CWnd)
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

BOOL CNavigationWindow::OnSetCursor(CWnd*, UINT, UINT) {
  ModuleContextScope context;
  // Without a container the pane shows the arrow.
  const bool busy = _DtmGui != nullptr && _DtmGui->_Busy;
  ::SetCursor(::LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
  return TRUE;
}

}  // namespace DtmLib
