/*
 * Paints a subclassed group-box button as an etched frame with a gap for its caption. DDX_Control
 * attaches the dialog's window to the object, which makes PreSubclassWindow record caption,
 * alignment and frame rectangle; OnPaint then works from those recorded values and from the
 * colours and font set in the constructor. The window must therefore be attached before the first
 * paint. The frame is kept in client coordinates, the same ones the paint code draws in.
 */
#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"

#include <cmath>

#include "CoreLib/DtmLib/Log.h"
#include "platform/ui/ctl_color.h"
#include "platform/ui/geometric_pen.h"

namespace {
// The alignments share two style bits: centre is left and right together (0x100 | 0x200 = 0x300).
// A style must be masked with kGroupBoxCenter and compared as a whole, since testing the single
// right bit would also match a centred box.
constexpr int kGroupBoxLeft = 0x100;
constexpr int kGroupBoxRight = 0x200;
constexpr int kGroupBoxCenter = 0x300;
constexpr DWORD kGroupBoxExMdiChild = 0x40;
constexpr DWORD kGroupBoxExToolWindow = 0x80;
constexpr int kGroupBoxHighlightColorIndex = 20;  // COLOR_BTNHIGHLIGHT
}  // namespace

BEGIN_MESSAGE_MAP(DtmGroupBox, CButton)
ON_WM_PAINT()
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

DtmGroupBox::DtmGroupBox()
    : _ShadowColor(GetSysColor(COLOR_BTNSHADOW)),
      _HighlightColor(GetSysColor(kGroupBoxHighlightColorIndex)),
      _DisabledShadowColor(GetSysColor(COLOR_BTNSHADOW)),
      _DisabledHighlightColor(GetSysColor(kGroupBoxHighlightColorIndex)),
      _CaptionFont(std::make_unique<CFont>()) {
  LOGFONTW font{};
  font.lfHeight = 80;  // tenths of a point
  font.lfWeight = FW_NORMAL;
  font.lfOutPrecision = 3;   // OUT_STROKE_PRECIS
  font.lfClipPrecision = 2;  // CLIP_STROKE_PRECIS
  font.lfQuality = 2;        // PROOF_QUALITY
  const wchar_t face[] = L"MS Sans Serif";
  // The count includes the terminating null: 13 characters plus 1 makes 14 copies, well inside the
  // 32 places of lfFaceName.
  for (std::size_t i = 0; i < sizeof(face) / sizeof(face[0]); ++i) font.lfFaceName[i] = face[i];
  // The height is in tenths of a point: the font is made from the whole
  // description with the height turned into pixels of the screen (96 dots
  // per inch), so weight, precisions and quality stay as described.
  font.lfHeight = -static_cast<LONG>(std::lround(font.lfHeight * 96.0 / 720.0));
  // Here 80 * 96 / 720 = 10.67 has been rounded to 11 and stored as -11. The minus sign asks GDI
  // for a character height; a positive value would mean the cell height, internal leading
  // included, and give smaller letters.
  _CaptionFont->CreateFontIndirect(&font);
}

DtmGroupBox::~DtmGroupBox() {
  // The page's dialog owns the window; only this object goes.
  if (m_hWnd != nullptr) UnsubclassWindow();
}

void DDX_Control(CDataExchange* dx, int id, DtmGroupBox& box) {
  // Data exchange runs in both directions and many times in a dialog's life, so a box that is
  // already bound is left alone.
  if (box.m_hWnd != nullptr) return;
  if (!box.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd)) {
    DTM_LOG_ERROR("DtmGroupBox: the page has no group box " << id << " to bind");
    dx->failed = true;
  }
}

void DtmGroupBox::PreSubclassWindow() {
  CButton::PreSubclassWindow();
  // OnPaint draws from this copy and from _FrameRect, so code that changes the text or size later
  // has to update these members too.
  _Caption = GetWindowText();
  const DWORD style = GetStyle();
  switch (style & kGroupBoxCenter) {
    case kGroupBoxRight: _Alignment = kGroupBoxRight; break;
    case kGroupBoxCenter: _Alignment = kGroupBoxCenter; break;
    default: _Alignment = kGroupBoxLeft; break;
  }
  GetWindowRect(&_FrameRect);
  ScreenToClient(&_FrameRect);
  const DWORD ex = GetExStyle();
  const int cxEdge = GetSystemMetrics(SM_CXEDGE);
  const int cyEdge = GetSystemMetrics(SM_CYEDGE);
  // The corrections for the extended border styles add up when several are set. With an edge of 2
  // pixels this one moves left by 4 - 1 = 3 and right by 4.
  if (ex & WS_EX_DLGMODALFRAME) {
    _FrameRect.left += 2 * cxEdge;
    _FrameRect.right -= 2 * cxEdge;
    _FrameRect.top += 2 * cyEdge;
    _FrameRect.bottom -= 2 * cyEdge;
    _FrameRect.left -= 1;
  }
  // With the same edge of 2, left moves in by 3 - 1 = 2 and right by 3, or by only 2 if the dialog
  // frame is present as well.
  if (ex & WS_EX_CLIENTEDGE) {
    _FrameRect.left += cxEdge + 1;
    _FrameRect.right -= cxEdge + 1;
    _FrameRect.top += cyEdge + 1;
    _FrameRect.bottom -= cyEdge + 1;
    _FrameRect.left -= 1;
    if (ex & WS_EX_DLGMODALFRAME) _FrameRect.right += 1;
  }
  if (ex & WS_EX_STATICEDGE) {
    const int cxBorder = GetSystemMetrics(SM_CXBORDER);
    const int cyBorder = GetSystemMetrics(SM_CYBORDER);
    _FrameRect.left += 2 * cxBorder;
    _FrameRect.right -= 2 * cxBorder;
    _FrameRect.top += 2 * cyBorder;
    _FrameRect.bottom -= 2 * cyBorder;
    _FrameRect.left -= 1;
  }
  _HideCaption = (ex & (kGroupBoxExMdiChild | kGroupBoxExToolWindow)) != 0 ? 1 : 0;
}

void DtmGroupBox::OnPaint() {
  CPaintDC dc(this);
  const int saved = dc.SaveDC();
  const std::wstring caption = L" " + _Caption + L" ";
  // Measured before the caption font is selected: this height, from the font the device context
  // starts with, places the top line, while captionSize sets the width of the gap. A height of 16
  // puts the line at top + 7.
  const SIZE startSize = dc.GetTextExtent(caption);
  CFont* previousFont = dc.SelectObject(_CaptionFont.get());
  const SIZE captionSize = dc.GetTextExtent(caption);
  const int left = _FrameRect.left;
  const int top = _FrameRect.top;
  const int right = _FrameRect.right;
  const int bottom = _FrameRect.bottom;
  const int w = _PenWidth;
  const int y = top + startSize.cy / 2 - 1;
  // The gap runs from x1 to x2. For a frame from 0 to 200, a caption 60 wide and an indent of 8,
  // it is 8 to 68 on the left, 132 to 192 on the right and 70 to 130 when centred.
  int x1 = left + _Indent;
  int x2 = x1 + captionSize.cx;
  if (_Alignment == kGroupBoxRight) {
    x2 = right - _Indent;
    x1 = x2 - captionSize.cx;
  } else if (_Alignment == kGroupBoxCenter) {
    x1 = left + (right - left - captionSize.cx) / 2;
    x2 = x1 + captionSize.cx;
  }
  const bool enabled = IsWindowEnabled() != FALSE;
  // Geometric pens with square end caps: each line covers its end points,
  // so the frame's corners close at any pen width.
  constexpr int kPenStyle = PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_SOLID;
  CPen shadow;
  CPen highlight;
  platform::ui::CreateGeometricPen(shadow, kPenStyle, w, LOGBRUSH{BS_SOLID, enabled ? _ShadowColor : _DisabledShadowColor, 0});
  platform::ui::CreateGeometricPen(highlight, kPenStyle, w,
                                   LOGBRUSH{BS_SOLID, enabled ? _HighlightColor : _DisabledHighlightColor, 0});
  CPen* previousPen = dc.SelectObject(&shadow);
  // One stroke leaves the gap's left end, goes round by the left, bottom and right sides and stops
  // at the gap's right end, so no line passes behind the caption.
  dc.MoveTo(x1, y);
  dc.LineTo(left, y);
  dc.LineTo(left, bottom - w);
  dc.LineTo(right - w, bottom - w);
  dc.LineTo(right - w, y);
  dc.LineTo(x2, y);
  dc.SelectObject(&highlight);
  dc.MoveTo(x1, y + w);
  dc.LineTo(left + w, y + w);
  dc.LineTo(left + w, bottom - 2 * w);
  // The pen is lifted because the light line changes from the inner side of the dark frame to its
  // outer side.
  dc.MoveTo(left + w, bottom);
  dc.LineTo(right, bottom);
  dc.LineTo(right, y + w);
  // Starts two pen widths in, which keeps the light top line inside the dark right side at right -
  // w.
  dc.MoveTo(right - 2 * w, y + w);
  dc.LineTo(x2, y + w);
  const COLORREF previousColor = dc.SetTextColor(_TextColor);
  dc.SetBkMode(TRANSPARENT);
  if (!_HideCaption) {
    if (enabled) {
      // Centred on the top line: the rectangle reaches half a caption height
      // to either side, so the text is not clipped to a line of no height.
      RECT text{x1, y - _TextOffset - captionSize.cy / 2, x2, y + captionSize.cy / 2};
      dc.DrawText(caption, &text, DT_SINGLELINE | DT_VCENTER);
    } else {
      dc.DrawState(POINT{x1, y - captionSize.cy / 2}, captionSize, caption.c_str(), DST_PREFIXTEXT | DSS_DISABLED, TRUE);
    }
  }
  // The pens are declared after dc and so are destroyed before it; GDI does not delete a pen that
  // is still selected, hence the old objects go back first.
  if (previousFont != nullptr) dc.SelectObject(previousFont);
  dc.SetTextColor(previousColor);
  if (previousPen != nullptr) dc.SelectObject(previousPen);
  dc.RestoreDC(saved);
}

CBrush* DtmGroupBox::CtlColor(CDC*, UINT) {
  if (CWnd* parent = GetParent()) parent->Invalidate(TRUE);
  return nullptr;
}
