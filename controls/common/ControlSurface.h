// The own window of a user control of the library: a child window of the
// page (or of the control that embeds it) that holds the control's
// constituents and paints its background in one colour.
//
// Home thread: the thread that created it.
#pragma once

#include <string>

#include "controls/common/Constituent.h"
#include "platform/ui/wnd.h"

namespace controls {

class ControlSurface : public CWnd {
 public:
  // Makes the window as a visible child of `parent` at `rect` (pixels).
  // False when it cannot be made (no parent, another thread's window).
  bool CreateIn(HWND parent, const RECT& rect, UINT id);

  OleColor BackColor() const { return backColor_; }
  void SetBackColor(OleColor color);

  // Size and place in twips relative to the parent's client area.
  int WidthTwips() const;
  int HeightTwips() const;
  void SetSizeTwips(int width, int height);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  OleColor backColor_ = kColorButtonFace;
};

}  // namespace controls
