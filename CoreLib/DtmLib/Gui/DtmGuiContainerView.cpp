// The container's view and in-place object as its host sees them: drawing
// into a device context, its extent and hit tests, its window, moves, and
// the (empty) keyboard and control sides.
#include <algorithm>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmGuiContainerBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "platform/ui/dc.h"
#include "platform/ui/render.h"

namespace DtmLib {

// Paints the live container window rather than a stored picture, so it needs an existing window.
// The target device, its information context and the continue callback are not used: the drawing
// runs through in one go.
HRESULT DtmGuiContainerBase::Draw(DWORD drawAspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC drawContext,
                                  LPCRECTL bounds, LPCRECTL windowBounds, ContinueFunction, ULONG_PTR) {
  ModuleContextScope context;
  BlockEntryLog trace("IDtmActiveXControl::Draw");
  if (drawContext == nullptr || bounds == nullptr) return E_INVALIDARG;
  if (drawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  // IsWindow catches a handle that outlived its window, which the null test alone would let
  // through.
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return OLE_E_BLANK;
  // The container window at the top left of the bounds, drawn no further
  // than the bounds (and the visible part the caller names).
  RECT clip{bounds->left, bounds->top, bounds->right, bounds->bottom};
  // Narrows the clip to the overlap of both rectangles: bounds from 10 to 110 and window bounds
  // from 50 to 200 leave 50 to 110.
  if (windowBounds != nullptr) {
    clip.left = std::max<LONG>(clip.left, windowBounds->left);
    clip.top = std::max<LONG>(clip.top, windowBounds->top);
    clip.right = std::min<LONG>(clip.right, windowBounds->right);
    clip.bottom = std::min<LONG>(clip.bottom, windowBounds->bottom);
  }
  // With no overlap there is nothing to paint, which counts as success.
  if (clip.right <= clip.left || clip.bottom <= clip.top) return S_OK;
  // The origin stays at the corner of the bounds, not of the clip, so a partly hidden window is
  // cut off instead of shifted. The bounds' size only limits the drawing; it is not passed on as a
  // scale.
  platform::ui::PaintWindowInto(*CDC::FromHandle(drawContext), m_hWnd, POINT{bounds->left, bounds->top}, clip);
  return S_OK;
}

HRESULT DtmGuiContainerBase::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colorSet) {
  if (colorSet == nullptr) return E_POINTER;
  *colorSet = nullptr;
  return S_FALSE;  // no palette of its own
}

HRESULT DtmGuiContainerBase::GetExtent(DWORD drawAspect, LONG, DVTARGETDEVICE*, SIZEL* size) {
  return GetExtent(drawAspect, size);
}

// The rectangle starts at zero and takes its size from _Extent unconverted, so it is in whatever
// unit _Extent holds.
HRESULT DtmGuiContainerBase::GetRect(DWORD aspect, RECTL* rect) {
  if (rect == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *rect = RECTL{0, 0, _Extent.cx, _Extent.cy};
  return S_OK;
}

HRESULT DtmGuiContainerBase::GetViewStatus(DWORD* status) {
  if (status == nullptr) return E_POINTER;
  *status = VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;
  return S_OK;
}

// Left and top edges belong to the object, right and bottom do not: with bounds from 0 to 100, x =
// 99 hits and x = 100 is outside.
HRESULT DtmGuiContainerBase::QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT location, LONG, DWORD* hitResult) {
  if (bounds == nullptr || hitResult == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  const bool inside = location.x >= bounds->left && location.x < bounds->right && location.y >= bounds->top &&
                      location.y < bounds->bottom;
  *hitResult = inside ? HITRESULT_HIT : HITRESULT_OUTSIDE;
  return S_OK;
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap: a location
// starting at 100 misses bounds ending at 100.
HRESULT DtmGuiContainerBase::QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT location, LONG, DWORD* hitResult) {
  if (bounds == nullptr || location == nullptr || hitResult == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  const bool overlaps = location->left < bounds->right && location->right > bounds->left &&
                        location->top < bounds->bottom && location->bottom > bounds->top;
  *hitResult = overlaps ? HITRESULT_HIT : HITRESULT_OUTSIDE;
  return S_OK;
}

// A caller that ignores the result still gets null, not a stale handle, once the window is gone.
HRESULT DtmGuiContainerBase::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = m_hWnd != nullptr && IsWindow(m_hWnd) ? m_hWnd : nullptr;
  return *window != nullptr ? S_OK : E_FAIL;
}

HRESULT DtmGuiContainerBase::SetObjectRects(LPCRECT position, LPCRECT) {
  if (position == nullptr) return E_POINTER;
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return E_UNEXPECTED;
  // MoveWindow wants a width and height, so edges 10 and 110 become a width of 100.
  MoveWindow(m_hWnd, position->left, position->top, position->right - position->left,
             position->bottom - position->top, TRUE);
  return S_OK;
}

HRESULT DtmGuiContainerBase::GetDropTarget(IDropTarget** target) {
  if (target == nullptr) return E_POINTER;
  *target = nullptr;
  return E_NOTIMPL;
}

// Null table and zero count tell the host there are no mnemonics to match; the structure's size
// field is left as the caller set it.
HRESULT DtmGuiContainerBase::GetControlInfo(CONTROLINFO* info) {
  if (info == nullptr) return E_POINTER;
  info->hAccel = nullptr;
  info->cAccel = 0;
  info->dwFlags = 0;
  return S_OK;
}

}  // namespace DtmLib
