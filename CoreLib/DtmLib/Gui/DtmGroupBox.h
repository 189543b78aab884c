// DtmGroupBox: the group-box frame of the device's screen pages. A group-box
// button that pages subclass from their templates (one member per box) and
// that paints itself: an etched frame (a dark rectangle and a light one a pen
// width inside it on the left and top and outside it on the right and
// bottom) with a gap in its top edge for the caption " text " in an 8-point
// "MS Sans Serif" font. A disabled box draws its caption embossed; a box with
// WS_EX_MDICHILD or WS_EX_TOOLWINDOW keeps the gap but draws no caption.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"

class DtmGroupBox : public CButton {
 public:
  static constexpr int kDefaultIndent = 8;

  DtmGroupBox();
  ~DtmGroupBox() override;

  // Takes caption, alignment, frame and caption visibility from the window;
  // runs however the box is attached (subclassed from a page's template,
  // attached, or created through this object).
  void PreSubclassWindow() override;
  void OnPaint();
  // The reflected colour request: repaint the parent, keep its colours.
  CBrush* CtlColor(CDC* dc, UINT controlKind);

  COLORREF _ShadowColor;
  COLORREF _HighlightColor;
  COLORREF _DisabledShadowColor;
  COLORREF _DisabledHighlightColor;
  int _HideCaption = 0;
  int _PenWidth = 1;
  COLORREF _TextColor = 0;
  std::unique_ptr<CFont> _CaptionFont;
  std::wstring _Caption;
  int _Alignment = 0x100;  // BS_LEFT
  int _Indent = kDefaultIndent;
  int _TextOffset = 0;
  RECT _FrameRect{};

  DECLARE_MESSAGE_MAP()
};

// Binds a page's group box to its DtmGroupBox member in DoDataExchange: the
// box is subclassed once and takes caption, alignment and frame from the
// template's window; a failed binding is logged and fails the exchange.
void DDX_Control(CDataExchange* dx, int id, DtmGroupBox& box);
