// Drawing: GDI objects (pens, brushes, fonts) and the device context `CDC`.
//
// A device context records every call made on it (with the pen, brush, font
// and colours in effect), so tests assert on what a window drew. While the
// renderer draws a picture the same context also draws on a cairo surface;
// text is laid out by Pango with the font the call names, and text extents
// come from the same layout, so a window's layout and its picture agree.
//
// Fonts: the face names of the original platform's dialogs ("MS Shell Dlg",
// "MS Shell Dlg 2", "MS Sans Serif", "Microsoft Sans Serif", "Tahoma",
// "Arial", "Segoe UI") map to the installed sans-serif face (see
// platform::ui::InstalledFace); a LOGFONT height below 0 is the character
// height in pixels, above 0 the cell height (taken as the same here). Fonts
// live for the process (DeleteObject on a font does nothing), so a window
// never holds a font that has gone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/defs.h"

class CDC;
class CWnd;

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;
namespace platform::ui {
class TextLayout;  // a text laid out in lines (dc.cpp)
}

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr int LF_FACESIZE = 32;
struct LOGFONTW {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  WCHAR lfFaceName[LF_FACESIZE] = {};
};

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
constexpr UINT DST_TEXT = 0x1;
constexpr UINT DSS_DISABLED = 0x20;
constexpr UINT BDR_SUNKENOUTER = 0x2;
constexpr UINT BDR_RAISEDINNER = 0x4;
constexpr UINT EDGE_ETCHED = 0x6;
constexpr UINT EDGE_SUNKEN = 0xA;
constexpr UINT BF_RECT = 0xF;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int DEFAULT_GUI_FONT = 17;

COLORREF GetSysColor(int index);
HFONT CreateFontIndirectW(const LOGFONTW* font);
int GetObjectW(HGDIOBJ object, int size, void* buffer);  // LOGFONTW of a font
HGDIOBJ GetStockObject(int index);                      // DEFAULT_GUI_FONT: "MS Shell Dlg" 8 pt
BOOL DeleteObject(HGDIOBJ object);

class CGdiObject {
 public:
  virtual ~CGdiObject() = default;
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color);
  int m_style = PS_SOLID;
  int m_width = 1;
  COLORREF m_color = 0;
  bool m_created = false;
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color);
  COLORREF m_color = 0;
  bool m_created = false;
};

class CFont : public CGdiObject {
 public:
  HFONT m_hObject = nullptr;
  operator HFONT() const { return m_hObject; }  // NOLINT
  BOOL CreateFontIndirect(const LOGFONTW* font);
  // A font of `pointSize10` tenths of a point (at 96 dots per inch).
  BOOL CreatePointFont(int pointSize10, LPCWSTR face, CDC* dc = nullptr);
  int GetLogFont(LOGFONTW* font) const;
  static CFont* FromHandle(HFONT font);  // a lasting wrapper per font
};

// One recorded drawing call.
struct DrawCall {
  enum class Op {
    SelectPen, SelectBrush, SelectFont, SetTextColor, SetBkColor, SetBkMode,
    MoveTo, LineTo, Rectangle, Ellipse, FillRect, FrameRect, DrawEdge, Polygon,
    TextOut, DrawText, DrawStateText, TextExtent, SaveDC, RestoreDC, ClipRect, Image
  };
  Op op;
  HWND window = nullptr;  // the window whose paint made the call
  RECT rect;              // in the window's client coordinates
  std::vector<POINT> points;
  std::wstring text;
  UINT flags = 0;
  bool disabled = false;  // DrawState with DSS_DISABLED
  COLORREF penColor = 0;
  int penStyle = PS_SOLID;
  COLORREF brushColor = 0;
  bool nullBrush = false;
  COLORREF textColor = 0;
  COLORREF bkColor = 0;
  int bkMode = OPAQUE;
  HFONT font = nullptr;
  int saveLevel = 0;  // SaveDC result / RestoreDC argument
  SIZE imageSize;     // Image: the picture's own size in pixels (rect: where it went)
};

class CDC {
 public:
  CDC();
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC GetSafeHdc() const { return reinterpret_cast<HDC>(const_cast<CDC*>(this)); }
  operator HDC() const { return GetSafeHdc(); }  // NOLINT
  static CDC* FromHandle(HDC hdc) { return reinterpret_cast<CDC*>(hdc); }

  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  HFONT SelectFont(HFONT font);
  void SelectNullBrush();
  COLORREF SetTextColor(COLORREF color);
  COLORREF SetBkColor(COLORREF color);
  int SetBkMode(int mode);
  COLORREF GetTextColor() const { return state_.textColor; }
  COLORREF GetBkColor() const { return state_.bkColor; }
  HFONT GetCurrentFont() const { return state_.font; }

  POINT MoveTo(int x, int y);
  BOOL LineTo(int x, int y);
  BOOL Rectangle(int left, int top, int right, int bottom);
  BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
  BOOL Ellipse(int left, int top, int right, int bottom);
  BOOL Polygon(const POINT* points, int count);
  void FillRect(LPCRECT rect, CBrush* brush);
  void FillSolidRect(LPCRECT rect, COLORREF color);
  void FrameRect(LPCRECT rect, CBrush* brush);
  BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags);
  BOOL TextOut(int x, int y, const std::wstring& text);
  // Lays the text out in the rectangle (DT_* flags); returns its height.
  // DT_CALCRECT only measures and sets the rectangle's right and bottom.
  int DrawText(const std::wstring& text, LPRECT rect, UINT format);
  // Text at (x, y), greyed out when DSS_DISABLED is in `flags`.
  BOOL DrawState(POINT at, SIZE size, LPCWSTR text, UINT flags, BOOL prefixText = TRUE, int length = 0,
                 CBrush* brush = nullptr);
  SIZE GetTextExtent(const std::wstring& text);
  // A picture of `width` x `height` straight 0xAARRGGBB pixels, row by row,
  // scaled into `target`: one recorded call; the pixels go onto the picture
  // being drawn (alpha blended). Nothing for an empty picture or target.
  BOOL DrawImage(const RECT& target, int width, int height, const std::uint32_t* pixels);
  int SaveDC();
  BOOL RestoreDC(int level);  // -1: the last saved state
  // Limits drawing to the rectangle (intersected with the current limit).
  void IntersectClipRect(LPCRECT rect);

  const std::vector<DrawCall>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  // ---- set by the window system and the renderer -------------------------
  // The window whose paint the context serves; its client origin in the
  // target's pixels; the clip rectangle in the window's client coordinates.
  void BeginWindow(HWND window, POINT origin, RECT clip);
  HWND CurrentWindow() const { return window_; }
  // Draws on `cairo` (not owned) as well as recording; null: record only.
  void SetCairo(cairo_t* cairo) { cairo_ = cairo; }
  cairo_t* Cairo() const { return cairo_; }
  // Keeps recording off (for the renderer's own frame drawing); returns the previous value.
  bool SetRecording(bool on) { return std::exchange(recording_, on); }
  // Draws where `source` draws (same window, origin, clip and surface).
  void DrawLike(const CDC& source);
  // Adds calls recorded elsewhere (a CPaintDC hands its calls to the paint's context).
  void AppendCalls(const std::vector<DrawCall>& calls) { calls_.insert(calls_.end(), calls.begin(), calls.end()); }

 private:
  struct State {
    COLORREF penColor = 0;
    int penStyle = PS_SOLID;
    int penWidth = 1;
    COLORREF brushColor = RGB(255, 255, 255);
    bool nullBrush = false;
    COLORREF textColor = 0;
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    HFONT font = nullptr;
    POINT current;
    std::optional<RECT> clip;
    CPen* pen = nullptr;
    CBrush* brush = nullptr;
    CFont* fontObject = nullptr;
  };
  DrawCall& Record(DrawCall::Op op);
  void ApplyClip();
  void CairoColor(COLORREF color);
  // Paints a laid-out text at (x, y) of the picture: its background first when
  // the background mode is opaque, then the text in the text colour.
  void PaintLayout(const platform::ui::TextLayout& layout, int x, int y, SIZE size);
  // Fills the current cairo path with the brush and outlines it with the pen.
  void FillAndStrokePath();

  std::vector<DrawCall> calls_;
  std::vector<State> saved_;
  State state_;
  HWND window_ = nullptr;
  POINT origin_;
  RECT windowClip_;
  cairo_t* cairo_ = nullptr;
  bool recording_ = true;
};

// A context for painting one window (BeginPaint / EndPaint): it draws where
// the paint's context draws and hands its recorded calls to it at the end.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps;

 private:
  HWND hwnd_;
  HDC hdc_;
};

namespace platform::ui {

// The installed face a Windows face name maps to (and any other name as it stands).
std::string InstalledFace(const std::wstring& face);
// The LOGFONT of a font handle (a default font for null).
LOGFONTW FontOf(HFONT font);
// Width and height of the text laid out in the font (one line per line break).
SIZE MeasureText(HFONT font, const std::wstring& text);
// The same, wrapped (or, with `ellipsize`, cut with an ellipsis) at `width`
// pixels when `width` > 0.
SIZE MeasureLayout(HFONT font, const std::wstring& text, int width, bool ellipsize);
// Where each line of the text wrapped at `width` pixels starts (byte
// offsets in its UTF-8 form), and the size of the wrapped text, as drawn and
// measured. `inOnePiece`: laid out at once, which takes time that grows with
// the square of the longest run of the text without a place to break;
// otherwise piece by piece, in time that grows with the text's length.
struct WrappedLines {
  std::vector<std::size_t> starts;
  SIZE size;
};
WrappedLines WrapLines(HFONT font, const std::wstring& text, int width, bool inOnePiece = false);
// The font dialogs use: "MS Shell Dlg" 8 pt.
HFONT DialogFont();
// The calls of the last paint of the window outside the renderer (null when
// it has not painted).
const CDC* LastPaint(HWND hwnd);

}  // namespace platform::ui
