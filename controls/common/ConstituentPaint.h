// Painting shared by the constituent kinds (internal to the constituents).
#pragma once

#include <string>

#include "platform/ui/dc.h"

namespace controls {

// A line of edited text in `area`: aligned (0 left, 1 right, 2 centre),
// vertically centred, the selection highlighted and, while focused with no
// selection, the caret drawn at `selStart`.
void PaintEditLine(CDC& dc, const RECT& area, const std::wstring& text, int selStart, int selLength, bool focused,
                   short alignment, COLORREF textColor);
// The x offset of character position `position` of a line laid out in the font.
int TextOffsetOf(HFONT font, const std::wstring& text, int position);
// The drop-down arrow button at the right of `client`; returns its rectangle.
RECT PaintDropButton(CDC& dc, const RECT& client, bool enabled);

}  // namespace controls
