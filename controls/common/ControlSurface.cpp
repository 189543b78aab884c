/*
 * Keeps one background colour for a child window and fills the client area with it. A colour
 * change only stores the value and invalidates the window; the next WM_PAINT fills with whatever
 * is stored then. Before the window exists a colour is still kept, while sizes read as 0 and a
 * resize is dropped.
 */
#include "controls/common/ControlSurface.h"

#include "platform/ui/dc.h"

namespace controls {

bool ControlSurface::CreateIn(HWND parent, const RECT& rect, UINT id) {
  CWnd* parentObject = CWnd::FromHandle(parent);
  if (parentObject == nullptr) return false;
  return CreateEx(0, L"DtmUserControl", L"", WS_CHILD | WS_VISIBLE, rect, parentObject, id) != FALSE;
}

void ControlSurface::SetBackColor(OleColor color) {
  backColor_ = color;
  if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

int ControlSurface::WidthTwips() const {
  return m_hWnd != nullptr ? PixelsToTwips(platform::ui::WindowRectInParent(m_hWnd).Width()) : 0;
}

int ControlSurface::HeightTwips() const {
  return m_hWnd != nullptr ? PixelsToTwips(platform::ui::WindowRectInParent(m_hWnd).Height()) : 0;
}

void ControlSurface::SetSizeTwips(int width, int height) {
  if (m_hWnd == nullptr) return;
  // MoveWindow sets place and size together, so the present place is read and passed back
  // unchanged.
  const RECT r = platform::ui::WindowRectInParent(m_hWnd);
  // Whole pixels, rounded up, so that a minimum size in twips holds.
  MoveWindow(r.left, r.top, (width + kTwipsPerPixel - 1) / kTwipsPerPixel, (height + kTwipsPerPixel - 1) / kTwipsPerPixel);
}

LRESULT ControlSurface::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC hdc = ::BeginPaint(m_hWnd, &paint);
      if (hdc != nullptr) {
        RECT client;
        GetClientRect(&client);
        CDC::FromHandle(hdc)->FillSolidRect(&client, TranslateOleColor(backColor_));
      }
      ::EndPaint(m_hWnd, &paint);
      return 0;
    }
    // Answers that erasing is done, because WM_PAINT fills the client area anyway; erasing first
    // would only flicker.
    case WM_ERASEBKGND:
      return TRUE;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

}  // namespace controls
