/*
 * Keeps a window's two scroll bars, the stored scroll positions and the visible content in step.
 * OnSize measures the client area, has UpdateScrollBar recompute each axis and then shifts the
 * content by the differences; the scroll handlers share Scroll, which changes one axis by a
 * clamped step. A window must be attached and the display size set before these calls have any
 * useful effect.
 */
#include "CoreLib/DtmLib/Gui/DtmGui.h"

#include "platform/ui/dialog.h"

namespace DtmLib {

// Adds a bar's thickness back only where the window has room for it: with a window edge at 300, a
// client edge at 283 and a bar of 17, the result is 300. The extent thus does not depend on
// whether a bar is showing.
void ScrollHelper::GetClientRectSB(CWnd* window, RECT& rect) {
  RECT windowRect;
  window->GetWindowRect(&windowRect);
  window->ScreenToClient(&windowRect);
  window->GetClientRect(&rect);
  const int cxScroll = GetSystemMetrics(SM_CXVSCROLL);
  const int cyScroll = GetSystemMetrics(SM_CYHSCROLL);
  if (windowRect.right >= rect.right + cxScroll) rect.right += cxScroll;
  if (windowRect.bottom >= rect.bottom + cyScroll) rect.bottom += cyScroll;
}

void ScrollHelper::OnHScroll(CScrollBar* scrollBar, UINT code) { Scroll(SB_HORZ, scrollBar, code); }
void ScrollHelper::OnVScroll(CScrollBar* scrollBar, UINT code) { Scroll(SB_VERT, scrollBar, code); }

void ScrollHelper::Scroll(int bar, CScrollBar* scrollBar, UINT code) {
  // Codes above SB_THUMBTRACK, such as SB_ENDSCROLL, carry no movement handled here.
  if (_AttachedWindow == nullptr || code > SB_THUMBTRACK) return;
  const bool horizontal = bar == SB_HORZ;
  LONG& position = horizontal ? _ScrollPos.x : _ScrollPos.y;
  const LONG page = horizontal ? _PageSize.cx : _PageSize.cy;
  const LONG display = horizontal ? _DisplaySize.cx : _DisplaySize.cy;
  int step = 0;
  switch (code) {
    case SB_LINELEFT: step = -kLineStep; break;
    case SB_LINERIGHT: step = kLineStep; break;
    case SB_PAGELEFT: step = -page; break;
    case SB_PAGERIGHT: step = page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      SCROLLINFO info;
      const BOOL got = scrollBar != nullptr ? scrollBar->GetScrollInfo(&info, SIF_TRACKPOS)
                                            : _AttachedWindow->GetScrollInfo(bar, &info, SIF_TRACKPOS);
      if (!got) return;
      step = info.nTrackPos - position;
      break;
    }
    default: break;
  }
  // With display 1000 and page 400 the limit is 600, so a line step of 60 from 580 is cut to 20.
  const int limit = display - page;
  const int sum = position + step;
  if (sum < 0) step = -position;
  if (sum > limit) step = limit - position;  // decides when both hold
  if (step == 0) return;
  position += step;
  _AttachedWindow->SetScrollPos(bar, position, TRUE);
  RECT client;
  _AttachedWindow->GetClientRect(&client);
  // Content moves against the scroll position. The null scroll rectangle makes Windows move child
  // windows along with it.
  if (horizontal)
    _AttachedWindow->ScrollWindow(-step, 0, nullptr, &client);
  else
    _AttachedWindow->ScrollWindow(0, -step, nullptr, &client);
}

void ScrollHelper::UpdateScrollBar(int bar, int displaySize, LONG& pageSize, LONG& scrollPos, int clientSize,
                                   int& delta) {
  int maximum = 0;
  // Read before SetScrollInfo overwrites it, because the delta is taken from the position at which
  // the content is still drawn.
  const int barPosition = _AttachedWindow->GetScrollPos(bar);
  if (clientSize < displaySize) {
    maximum = displaySize - 1;
    // Keeps the position in proportion to the page: growing from 400 to 600 turns 200 into 300,
    // and the delta of 200 - 300 = -100 shifts the content on.
    if (pageSize > 0 && scrollPos > 0)
      scrollPos = static_cast<LONG>(static_cast<double>(scrollPos) * clientSize / pageSize);  // toward zero
    pageSize = clientSize;
    scrollPos = std::min<LONG>(scrollPos, displaySize - clientSize - 1);
    delta = barPosition - scrollPos;
  } else {
    // Everything fits: the delta returns the content to its origin, and the zero page size skips
    // the division above on the next call.
    pageSize = 0;
    scrollPos = 0;
    delta = barPosition;
  }
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  info.nMin = 0;
  info.nMax = maximum;
  info.nPage = static_cast<UINT>(pageSize);
  info.nPos = scrollPos;
  _AttachedWindow->SetScrollInfo(bar, &info, TRUE);
}

void ScrollHelper::OnSize() {
  if (_AttachedWindow == nullptr) return;
  RECT rect;
  GetClientRectSB(_AttachedWindow, rect);
  int dx = 0;
  int dy = 0;
  UpdateScrollBar(SB_HORZ, _DisplaySize.cx, _PageSize.cx, _ScrollPos.x, rect.Width(), dx);
  UpdateScrollBar(SB_VERT, _DisplaySize.cy, _PageSize.cy, _ScrollPos.y, rect.Height(), dy);
  if (dx != 0 || dy != 0) {
    RECT client;
    _AttachedWindow->GetClientRect(&client);
    _AttachedWindow->ScrollWindow(dx, dy, nullptr, &client);
  }
}

void ScrollHelper::ScrollToOrigin() {
  if (_AttachedWindow == nullptr) return;
  if (_DisplaySize.cx > 0 && _PageSize.cx > 0 && _ScrollPos.x > 0) {
    // Saved before the reset, since the content has to move back by exactly this distance.
    const LONG old = _ScrollPos.x;
    _ScrollPos.x = 0;
    _AttachedWindow->SetScrollPos(SB_HORZ, 0, TRUE);
    _AttachedWindow->ScrollWindow(old, 0, nullptr, nullptr);
  }
  if (_DisplaySize.cy > 0 && _PageSize.cy > 0 && _ScrollPos.y > 0) {
    const LONG old = _ScrollPos.y;
    _ScrollPos.y = 0;
    _AttachedWindow->SetScrollPos(SB_VERT, 0, TRUE);
    _AttachedWindow->ScrollWindow(0, old, nullptr, nullptr);
  }
}

}  // namespace DtmLib
