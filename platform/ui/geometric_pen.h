// Drawing beyond the basic device context: geometric pens, whose width and
// end caps are exact (the line reaches half a pen width past each end with a
// square cap), and the flag of prefixed state text.
//
// Home thread: the thread of the device context drawn on.
#pragma once

#include "platform/ui/dc.h"

// Pen type and end cap bits of a pen style (with PS_SOLID and the other line styles).
constexpr int PS_COSMETIC = 0x00000000;
constexpr int PS_GEOMETRIC = 0x00010000;
constexpr int PS_TYPE_MASK = 0x000F0000;
constexpr int PS_ENDCAP_ROUND = 0x00000000;
constexpr int PS_ENDCAP_SQUARE = 0x00000100;
constexpr int PS_ENDCAP_FLAT = 0x00000200;
constexpr int PS_ENDCAP_MASK = 0x00000F00;
constexpr int PS_STYLE_MASK = 0x0000000F;
// The line styles beyond those of the basic device context.
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;

// A brush description, as a geometric pen is made from.
constexpr UINT BS_SOLID = 0;
struct LOGBRUSH {
  UINT lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  ULONG_PTR lbHatch = 0;
};

// DrawState: the text is prefixed text ("&x" marks a mnemonic, "&&" is "&").
constexpr UINT DST_PREFIXTEXT = 0x2;

namespace platform::ui {

// Makes `pen` a geometric pen of `style` (PS_GEOMETRIC with an end cap and a
// line style), `width` pixels wide, in the colour of the solid `brush`; false
// for another brush style or a style without PS_GEOMETRIC.
bool CreateGeometricPen(CPen& pen, int style, int width, const LOGBRUSH& brush);

}  // namespace platform::ui
