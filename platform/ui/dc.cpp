#include "platform/ui/dc.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "platform/log.h"
#include "platform/ui/geometric_pen.h"
#include "platform/ui/window_record.h"
#include "platform/ui/wnd.h"

namespace platform::ui {
namespace {

struct FontEntry {
  LOGFONTW logFont;
  std::unique_ptr<CFont> object;
};

struct FontTable {
  std::mutex mutex;
  std::vector<std::unique_ptr<FontEntry>> fonts;
};

FontTable& Fonts() {
  static auto* table = new FontTable;  // fonts live for the process
  return *table;
}

// The whole description: a font reads back as it was made (GetObject), so
// two fonts that differ in any field are two fonts.
bool SameFont(const LOGFONTW& a, const LOGFONTW& b) {
  return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
         a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
         a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
         a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
         a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
         std::wcsncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

FontEntry* EntryOf(HFONT font) { return reinterpret_cast<FontEntry*>(font); }

// One Pango context per thread (Pango objects are not shared between threads),
// with fixed font options so that measured and drawn text agree.
struct PangoThreadState {
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
  cairo_font_options_t* options = nullptr;
  PangoThreadState() {
    fontMap = pango_cairo_font_map_new();
    context = pango_font_map_create_context(fontMap);
    options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    pango_cairo_context_set_resolution(context, 96.0);
  }
  ~PangoThreadState() {
    cairo_font_options_destroy(options);
    g_object_unref(context);
    g_object_unref(fontMap);
  }
};

PangoThreadState& PangoState() {
  thread_local PangoThreadState state;
  return state;
}

// The largest character height, in pixels, text is drawn and measured at: a
// 2048-point font at 96 dots per inch. Far larger sizes put the shared font
// face of the text layer into an error state, and every later text and fill
// of the process would be lost.
constexpr double kMaxDrawnFontPixels = 2731.0;

// The pixel size a font is drawn at: a negative height is the character
// height, a positive one the cell height (about 0.8 of it the character), 0
// the dialog size. Any height a font can be made with is drawn, but within
// the sizes the text layer handles: beyond them a single text leaves the
// thread's text layer unable to draw anything afterwards.
double DrawnPixelSize(LONG height) {
  const double value = static_cast<double>(height);
  const double px = value < 0 ? -value : value > 0 ? value * 0.8 : 11.0;
  return std::clamp(px, 1.0, kMaxDrawnFontPixels);
}

// The Pango description of a font, made once per thread and font.
const PangoFontDescription* DescriptionOf(HFONT font) {
  struct Descriptions {
    std::unordered_map<HFONT, PangoFontDescription*> byFont;
    ~Descriptions() {
      for (auto& [font, desc] : byFont) pango_font_description_free(desc);
    }
  };
  thread_local Descriptions descriptions;
  if (font == nullptr) font = DialogFont();
  auto it = descriptions.byFont.find(font);
  if (it != descriptions.byFont.end()) return it->second;
  const LOGFONTW lf = FontOf(font);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, InstalledFace(lf.lfFaceName).c_str());
  pango_font_description_set_absolute_size(desc, DrawnPixelSize(lf.lfHeight) * PANGO_SCALE);
  pango_font_description_set_weight(desc, lf.lfWeight >= FW_BOLD ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  descriptions.byFont.emplace(font, desc);
  return desc;
}

// A layout of the text in the font; the caller unrefs it. width > 0 wraps
// (or ellipsizes) at that width.
PangoLayout* MakeLayout(HFONT font, const char* utf8, std::size_t bytes, int width = -1, bool ellipsize = false) {
  PangoLayout* layout = pango_layout_new(PangoState().context);
  pango_layout_set_font_description(layout, DescriptionOf(font));
  pango_layout_set_text(layout, utf8, static_cast<int>(bytes));
  if (width > 0) {
    pango_layout_set_width(layout, width * PANGO_SCALE);
    if (ellipsize) pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    else pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  return layout;
}

PangoLayout* MakeLayout(HFONT font, const std::wstring& text, int width = -1, bool ellipsize = false) {
  const std::string utf8 = Narrow(text);
  return MakeLayout(font, utf8.data(), utf8.size(), width, ellipsize);
}

SIZE LayoutSize(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  return SIZE{logical.width, logical.height};
}

// The wrapping of one layout grows with the square of the longest run of
// text without a place to break (each line shapes what is left of the run
// again): a long text is wrapped piece by piece instead. A piece holds a few
// lines' worth of text from the start of a line; its lines but the last two
// are kept (the end of the piece, not of the text, may have decided those),
// and the next piece starts where the first line not kept starts. Each line
// is thus broken where the layout of the whole text breaks it, in time that
// grows with the length of the text.
constexpr std::size_t kPieceBytes = 512;      // the first piece's length
constexpr std::size_t kPiecedFrom = 2 * kPieceBytes;  // shorter texts are laid out at once
constexpr int kLinesPerPiece = 8;             // later pieces: about this many lines

}  // namespace

class TextLayout {
 public:
  TextLayout(HFONT font, const std::wstring& text, int width, bool ellipsize, bool pieced = true);
  ~TextLayout() {
    for (const Piece& piece : pieces_) g_object_unref(piece.layout);
  }
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  SIZE Size() const { return size_; }
  // The byte offset in the UTF-8 form of the text where each line starts.
  std::vector<std::size_t> LineStarts() const;
  // Draws the text with its top left at (x, y).
  void Show(cairo_t* cairo, double x, double y) const;

 private:
  struct Piece {
    PangoLayout* layout;
    std::size_t offset;  // of its text in the whole, in bytes
    int lines;           // kept; -1: all
    int top;             // in Pango units
  };
  std::vector<Piece> pieces_;
  SIZE size_{};
};

TextLayout::TextLayout(HFONT font, const std::wstring& text, int width, bool ellipsize, bool pieced) {
  const std::string utf8 = Narrow(text);
  if (!pieced || width <= 0 || ellipsize || utf8.size() < kPiecedFrom) {
    PangoLayout* layout = MakeLayout(font, utf8.data(), utf8.size(), width, ellipsize);
    pieces_.push_back({layout, 0, -1, 0});
    size_ = LayoutSize(layout);
    return;
  }
  // The extents of the kept lines, united as the layout of the whole unites its lines'.
  int left = 0, right = 0, top = 0;
  bool any = false;
  std::size_t offset = 0;
  std::size_t window = kPieceBytes;
  std::size_t keptBytes = 0;
  int keptLines = 0;
  while (offset < utf8.size()) {
    std::size_t end = std::min(utf8.size(), offset + window);
    while (end < utf8.size() && end > offset && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    const bool last = end == utf8.size();
    PangoLayout* layout = MakeLayout(font, utf8.data() + offset, end - offset, width, false);
    const int count = pango_layout_get_line_count(layout);
    const int keep = last ? count : count - 2;
    if (keep <= 0) {
      // Not a whole line within the piece: a longer one.
      g_object_unref(layout);
      window *= 2;
      continue;
    }
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int next = 0;       // where the first line not kept starts (bytes, in the piece)
    int bottom = 0;     // of the last kept line (Pango units, in the piece)
    for (int line = 0;; ++line) {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iter, nullptr, &logical);
      if (line == keep) {
        next = pango_layout_iter_get_line_readonly(iter)->start_index;
        break;
      }
      left = any ? std::min(left, logical.x) : logical.x;
      right = any ? std::max(right, logical.x + logical.width) : logical.x + logical.width;
      any = true;
      bottom = logical.y + logical.height;
      if (!pango_layout_iter_next_line(iter)) break;
    }
    pango_layout_iter_free(iter);
    pieces_.push_back({layout, offset, last ? -1 : keep, top});
    if (last) {
      // The whole piece, as its layout measures it (an empty last line included).
      PangoRectangle logical;
      pango_layout_get_extents(layout, nullptr, &logical);
      bottom = logical.y + logical.height;
      if (logical.width > 0 || !any) {
        left = any ? std::min(left, logical.x) : logical.x;
        right = any ? std::max(right, logical.x + logical.width) : logical.x + logical.width;
        any = true;
      }
      top += bottom;
      break;
    }
    top += bottom;
    keptBytes += static_cast<std::size_t>(next);
    keptLines += keep;
    offset += static_cast<std::size_t>(next);
    window = std::max(kPieceBytes / 2, keptBytes / static_cast<std::size_t>(keptLines) * kLinesPerPiece);
  }
  PangoRectangle whole{left, 0, right - left, top};
  pango_extents_to_pixels(&whole, nullptr);
  size_ = SIZE{whole.width, whole.height};
}

std::vector<std::size_t> TextLayout::LineStarts() const {
  std::vector<std::size_t> starts;
  for (const Piece& piece : pieces_) {
    PangoLayoutIter* iter = pango_layout_get_iter(piece.layout);
    for (int line = 0; piece.lines < 0 || line < piece.lines; ++line) {
      // The line's first byte (not the first of what it shows on the left, which a right-to-left line ends with).
      starts.push_back(piece.offset + static_cast<std::size_t>(pango_layout_iter_get_line_readonly(iter)->start_index));
      if (!pango_layout_iter_next_line(iter)) break;
    }
    pango_layout_iter_free(iter);
  }
  return starts;
}

void TextLayout::Show(cairo_t* cairo, double x, double y) const {
  if (pieces_.size() == 1 && pieces_.front().lines < 0) {
    cairo_move_to(cairo, x, y);
    pango_cairo_show_layout(cairo, pieces_.front().layout);
    return;
  }
  // Line by line, each where the layout of the whole places it: at its
  // offset and on its baseline.
  for (const Piece& piece : pieces_) {
    PangoLayoutIter* iter = pango_layout_get_iter(piece.layout);
    for (int line = 0; piece.lines < 0 || line < piece.lines; ++line) {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iter, nullptr, &logical);
      const int baseline = pango_layout_iter_get_baseline(iter);
      cairo_move_to(cairo, x + static_cast<double>(logical.x) / PANGO_SCALE,
                    y + static_cast<double>(piece.top + baseline) / PANGO_SCALE);
      pango_cairo_show_layout_line(cairo, pango_layout_iter_get_line_readonly(iter));
      if (!pango_layout_iter_next_line(iter)) break;
    }
    pango_layout_iter_free(iter);
  }
}

namespace {

// "&&" -> "&", "&x" -> "x" (the mnemonic underline is not drawn).
std::wstring WithoutPrefix(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&' && i + 1 < text.size()) ++i;
    else if (text[i] == L'&') continue;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::string InstalledFace(const std::wstring& face) {
  static const wchar_t* const kWindowsFaces[] = {L"MS Shell Dlg", L"MS Shell Dlg 2", L"MS Sans Serif",
                                                 L"Microsoft Sans Serif", L"Tahoma", L"Arial", L"Segoe UI",
                                                 L"Verdana", L""};
  for (const wchar_t* known : kWindowsFaces)
    if (face == known) return "DejaVu Sans";
  return Narrow(face);
}

LOGFONTW FontOf(HFONT font) {
  if (font == nullptr) return FontOf(DialogFont());
  return EntryOf(font)->logFont;
}

SIZE MeasureText(HFONT font, const std::wstring& text) { return MeasureLayout(font, text, -1, false); }

SIZE MeasureLayout(HFONT font, const std::wstring& text, int width, bool ellipsize) {
  // Windows measure the same few texts again and again (line heights, tab
  // widths, the labels of a page painted at every refresh): the results are
  // kept per thread, up to a bound.
  thread_local std::map<std::tuple<HFONT, std::wstring, int, bool>, SIZE> measured;
  if (width <= 0) {
    width = -1;
    ellipsize = false;
  }
  auto key = std::make_tuple(font, text, width, ellipsize);
  if (auto it = measured.find(key); it != measured.end()) return it->second;
  const SIZE size = TextLayout(font, text, width, ellipsize).Size();
  if (measured.size() >= 4096) measured.clear();
  measured.emplace(std::move(key), size);
  return size;
}

WrappedLines WrapLines(HFONT font, const std::wstring& text, int width, bool inOnePiece) {
  const TextLayout layout(font, text, width, false, !inOnePiece);
  return WrappedLines{layout.LineStarts(), layout.Size()};
}

HFONT DialogFont() {
  static HFONT font = [] {
    LOGFONTW lf;
    lf.lfHeight = -11;  // 8 pt at 96 dots per inch
    std::wcsncpy(lf.lfFaceName, L"MS Shell Dlg", LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
  }();
  return font;
}

const CDC* LastPaint(HWND hwnd) {
  auto* record = RecordOf(hwnd);
  return record ? record->lastPaint.get() : nullptr;
}

}  // namespace platform::ui

using platform::ui::FontOf;

namespace {

// The pattern of a styled pen, in pixels on and off as the platform draws
// one-pixel lines: dashes of 18 with gaps of 6, dots of 3 with gaps of 3, and
// the dash-dot and dash-dot-dot styles. A wider pen stretches the
// pattern by its width. Solid, null and inside-frame pens draw whole lines.
void SetPenDash(cairo_t* cairo, int penStyle, int penWidth) {
  static constexpr double kDash[] = {18, 6};
  static constexpr double kDot[] = {3, 3};
  static constexpr double kDashDot[] = {9, 6, 3, 6};
  static constexpr double kDashDotDot[] = {9, 3, 3, 3, 3, 3};
  const double* pattern = nullptr;
  int count = 0;
  switch (penStyle & PS_STYLE_MASK) {
    case PS_DASH:
      pattern = kDash;
      count = 2;
      break;
    case PS_DOT:
      pattern = kDot;
      count = 2;
      break;
    case PS_DASHDOT:
      pattern = kDashDot;
      count = 4;
      break;
    case PS_DASHDOTDOT:
      pattern = kDashDotDot;
      count = 6;
      break;
    default:
      break;
  }
  if (pattern == nullptr) {
    cairo_set_dash(cairo, nullptr, 0, 0);
    return;
  }
  const double scale = std::max(1, penWidth);
  double scaled[6];
  for (int i = 0; i < count; ++i) scaled[i] = pattern[i] * scale;
  cairo_set_dash(cairo, scaled, count, 0);
}

}  // namespace

COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    default: return RGB(240, 240, 240);
  }
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (font == nullptr) return nullptr;
  auto& table = platform::ui::Fonts();
  std::lock_guard lock(table.mutex);
  for (auto& entry : table.fonts)
    if (platform::ui::SameFont(entry->logFont, *font)) return reinterpret_cast<HFONT>(entry.get());
  auto entry = std::make_unique<platform::ui::FontEntry>();
  entry->logFont = *font;
  entry->logFont.lfFaceName[LF_FACESIZE - 1] = L'\0';
  auto* raw = entry.get();
  table.fonts.push_back(std::move(entry));
  return reinterpret_cast<HFONT>(raw);
}

int GetObjectW(HGDIOBJ object, int size, void* buffer) {
  if (object == nullptr || buffer == nullptr || size < static_cast<int>(sizeof(LOGFONTW))) return 0;
  *static_cast<LOGFONTW*>(buffer) = FontOf(static_cast<HFONT>(object));
  return sizeof(LOGFONTW);
}

HGDIOBJ GetStockObject(int index) {
  return index == DEFAULT_GUI_FONT ? static_cast<HGDIOBJ>(platform::ui::DialogFont()) : nullptr;
}

BOOL DeleteObject(HGDIOBJ object) { return object != nullptr ? TRUE : FALSE; }

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
  m_style = style;
  m_width = std::max(1, width);
  m_color = color;
  m_created = true;
  return TRUE;
}

bool platform::ui::CreateGeometricPen(CPen& pen, int style, int width, const LOGBRUSH& brush) {
  if ((style & PS_TYPE_MASK) != PS_GEOMETRIC || brush.lbStyle != BS_SOLID) return false;
  pen.m_style = style;
  pen.m_width = std::max(1, width);
  pen.m_color = brush.lbColor;
  pen.m_created = true;
  return true;
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  m_color = color;
  m_created = true;
  return TRUE;
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* font) {
  m_hObject = CreateFontIndirectW(font);
  return m_hObject != nullptr ? TRUE : FALSE;
}

BOOL CFont::CreatePointFont(int pointSize10, LPCWSTR face, CDC*) {
  LOGFONTW lf;
  lf.lfHeight = -static_cast<LONG>(std::lround(pointSize10 * 96.0 / 720.0));
  if (face != nullptr) std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONTW* font) const { return GetObjectW(m_hObject, sizeof(LOGFONTW), font); }

CFont* CFont::FromHandle(HFONT font) {
  if (font == nullptr) return nullptr;
  auto& table = platform::ui::Fonts();
  std::lock_guard lock(table.mutex);
  auto* entry = platform::ui::EntryOf(font);
  if (!entry->object) {
    entry->object = std::make_unique<CFont>();
    entry->object->m_hObject = font;
  }
  return entry->object.get();
}

// ---- CDC --------------------------------------------------------------------------------------------

CDC::CDC() { state_.font = platform::ui::DialogFont(); }
CDC::~CDC() = default;

void CDC::BeginWindow(HWND window, POINT origin, RECT clip) {
  window_ = window;
  origin_ = origin;
  windowClip_ = clip;
  saved_.clear();
  state_ = State{};
  HFONT font = window ? reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)) : nullptr;
  state_.font = font ? font : platform::ui::DialogFont();
  ApplyClip();
}

DrawCall& CDC::Record(DrawCall::Op op) {
  // Outside a recording the callers' details go to one scratch call that
  // nothing reads: it is reused as it stands.
  static thread_local DrawCall discarded{DrawCall::Op::SaveDC};
  if (!recording_) {
    discarded.op = op;
    return discarded;
  }
  DrawCall call{op};
  call.window = window_;
  call.penColor = state_.penColor;
  call.penStyle = state_.penStyle;
  call.brushColor = state_.brushColor;
  call.nullBrush = state_.nullBrush;
  call.textColor = state_.textColor;
  call.bkColor = state_.bkColor;
  call.bkMode = state_.bkMode;
  call.font = state_.font;
  calls_.push_back(std::move(call));
  return calls_.back();
}

void CDC::ApplyClip() {
  if (!cairo_) return;
  cairo_reset_clip(cairo_);
  RECT clip = windowClip_;
  if (state_.clip) {
    clip.left = std::max(clip.left, state_.clip->left);
    clip.top = std::max(clip.top, state_.clip->top);
    clip.right = std::min(clip.right, state_.clip->right);
    clip.bottom = std::min(clip.bottom, state_.clip->bottom);
  }
  cairo_rectangle(cairo_, origin_.x + clip.left, origin_.y + clip.top, std::max<LONG>(0, clip.Width()),
                  std::max<LONG>(0, clip.Height()));
  cairo_clip(cairo_);
}

void CDC::FillAndStrokePath() {
  if (!state_.nullBrush) {
    CairoColor(state_.brushColor);
    cairo_fill_preserve(cairo_);
  }
  if (state_.penStyle == PS_NULL) {
    cairo_new_path(cairo_);
    return;
  }
  CairoColor(state_.penColor);
  cairo_set_line_width(cairo_, state_.penWidth);
  SetPenDash(cairo_, state_.penStyle, state_.penWidth);
  cairo_stroke(cairo_);
  SetPenDash(cairo_, PS_SOLID, 1);
}

void CDC::CairoColor(COLORREF color) {
  cairo_set_source_rgb(cairo_, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
}

CPen* CDC::SelectObject(CPen* pen) {
  CPen* previous = state_.pen;
  state_.pen = pen;
  state_.penColor = pen ? pen->m_color : 0;
  state_.penStyle = pen ? pen->m_style : PS_SOLID;
  state_.penWidth = pen ? pen->m_width : 1;
  Record(DrawCall::Op::SelectPen);
  return previous;
}

CBrush* CDC::SelectObject(CBrush* brush) {
  CBrush* previous = state_.brush;
  state_.brush = brush;
  state_.brushColor = brush ? brush->m_color : RGB(255, 255, 255);
  state_.nullBrush = false;
  Record(DrawCall::Op::SelectBrush);
  return previous;
}

void CDC::SelectNullBrush() {
  state_.brush = nullptr;
  state_.nullBrush = true;
  Record(DrawCall::Op::SelectBrush);
}

CFont* CDC::SelectObject(CFont* font) {
  CFont* previous = CFont::FromHandle(state_.font);
  SelectFont(font ? font->m_hObject : nullptr);
  return previous;
}

HFONT CDC::SelectFont(HFONT font) {
  HFONT previous = state_.font;
  state_.font = font ? font : platform::ui::DialogFont();
  Record(DrawCall::Op::SelectFont);
  return previous;
}

COLORREF CDC::SetTextColor(COLORREF color) {
  const COLORREF previous = std::exchange(state_.textColor, color);
  Record(DrawCall::Op::SetTextColor).flags = color;
  return previous;
}

COLORREF CDC::SetBkColor(COLORREF color) {
  const COLORREF previous = std::exchange(state_.bkColor, color);
  Record(DrawCall::Op::SetBkColor).flags = color;
  return previous;
}

int CDC::SetBkMode(int mode) {
  const int previous = std::exchange(state_.bkMode, mode);
  Record(DrawCall::Op::SetBkMode).flags = static_cast<UINT>(mode);
  return previous;
}

POINT CDC::MoveTo(int x, int y) {
  const POINT previous = state_.current;
  state_.current = POINT{x, y};
  Record(DrawCall::Op::MoveTo).points = {state_.current};
  return previous;
}

BOOL CDC::LineTo(int x, int y) {
  const POINT from = state_.current;
  Record(DrawCall::Op::LineTo).points = {from, POINT{x, y}};
  state_.current = POINT{x, y};
  if (cairo_ && (state_.penStyle & PS_STYLE_MASK) != PS_NULL) {
    CairoColor(state_.penColor);
    cairo_set_line_width(cairo_, state_.penWidth);
    const double off = state_.penWidth % 2 == 1 ? 0.5 : 0.0;
    double x0 = origin_.x + from.x + off, y0 = origin_.y + from.y + off;
    double x1 = origin_.x + x + off, y1 = origin_.y + y + off;
    // A square-capped geometric line covers both end points (half a width
    // past each); any other line leaves its end point undrawn.
    const bool squareCaps = (state_.penStyle & PS_TYPE_MASK) == PS_GEOMETRIC &&
                            (state_.penStyle & PS_ENDCAP_MASK) == PS_ENDCAP_SQUARE;
    if (!squareCaps) {
      // A line of an odd width runs along pixel centres: it is moved half a
      // pixel back along its direction, so that it starts on its first
      // pixel's edge and covers that pixel whole (and a styled pen's
      // pattern falls on whole pixels).
      const double startShift = off != 0.0 ? 0.5 : 0.0;
      if (from.y == y) {
        const double step = x1 > x0 ? -0.5 : 0.5;
        x0 += from.x != x ? (step < 0 ? -startShift : startShift) : 0.0;
        x1 += step;
      }
      if (from.x == x) {
        const double step = y1 > y0 ? -0.5 : 0.5;
        y0 += from.y != y ? (step < 0 ? -startShift : startShift) : 0.0;
        y1 += step;
      }
    }
    cairo_set_line_cap(cairo_, squareCaps ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
    SetPenDash(cairo_, state_.penStyle, state_.penWidth);
    cairo_move_to(cairo_, x0, y0);
    cairo_line_to(cairo_, x1, y1);
    cairo_stroke(cairo_);
    SetPenDash(cairo_, PS_SOLID, 1);
    cairo_set_line_cap(cairo_, CAIRO_LINE_CAP_BUTT);
  }
  return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
  Record(DrawCall::Op::Rectangle).rect = RECT{left, top, right, bottom};
  if (cairo_) {
    if (!state_.nullBrush) {
      CairoColor(state_.brushColor);
      cairo_rectangle(cairo_, origin_.x + left, origin_.y + top, right - left, bottom - top);
      cairo_fill(cairo_);
    }
    if (state_.penStyle != PS_NULL) {
      CairoColor(state_.penColor);
      cairo_set_line_width(cairo_, 1);
      if ((state_.penStyle & PS_STYLE_MASK) == PS_SOLID) {
        cairo_rectangle(cairo_, origin_.x + left + 0.5, origin_.y + top + 0.5, right - left - 1, bottom - top - 1);
      } else {
        // A styled frame runs once round from the top left corner's outer
        // edge, so that its pattern falls on whole pixels along each side.
        const double l = origin_.x + left + 0.5, t = origin_.y + top + 0.5;
        const double r = origin_.x + right - 0.5, b = origin_.y + bottom - 0.5;
        cairo_move_to(cairo_, l - 0.5, t);
        cairo_line_to(cairo_, r, t);
        cairo_line_to(cairo_, r, b);
        cairo_line_to(cairo_, l, b);
        cairo_line_to(cairo_, l, t - 0.5);
        SetPenDash(cairo_, state_.penStyle, 1);
      }
      cairo_stroke(cairo_);
      SetPenDash(cairo_, PS_SOLID, 1);
    }
  }
  return TRUE;
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom) {
  Record(DrawCall::Op::Ellipse).rect = RECT{left, top, right, bottom};
  if (cairo_ && right > left && bottom > top) {
    cairo_save(cairo_);
    cairo_translate(cairo_, origin_.x + (left + right) / 2.0, origin_.y + (top + bottom) / 2.0);
    cairo_scale(cairo_, (right - left - 1) / 2.0, (bottom - top - 1) / 2.0);
    cairo_arc(cairo_, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cairo_);
    FillAndStrokePath();
  }
  return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count) {
  if (points == nullptr || count < 2) return FALSE;
  Record(DrawCall::Op::Polygon).points.assign(points, points + count);
  if (cairo_) {
    cairo_move_to(cairo_, origin_.x + points[0].x, origin_.y + points[0].y);
    for (int i = 1; i < count; ++i) cairo_line_to(cairo_, origin_.x + points[i].x, origin_.y + points[i].y);
    cairo_close_path(cairo_);
    FillAndStrokePath();
  }
  return TRUE;
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  if (rect == nullptr) return;
  DrawCall& call = Record(DrawCall::Op::FillRect);
  call.rect = *rect;
  call.brushColor = color;
  call.nullBrush = false;
  if (cairo_) {
    CairoColor(color);
    cairo_rectangle(cairo_, origin_.x + rect->left, origin_.y + rect->top, rect->Width(), rect->Height());
    cairo_fill(cairo_);
  }
}

BOOL CDC::DrawImage(const RECT& target, int width, int height, const std::uint32_t* pixels) {
  if (width <= 0 || height <= 0 || pixels == nullptr || target.Width() <= 0 || target.Height() <= 0) return FALSE;
  DrawCall& call = Record(DrawCall::Op::Image);
  call.rect = target;
  call.imageSize = SIZE{width, height};
  if (cairo_ == nullptr) return TRUE;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return FALSE;
  }
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
      const std::uint32_t a = p >> 24;
      auto premultiplied = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (premultiplied((p >> 16) & 0xFF) << 16) | (premultiplied((p >> 8) & 0xFF) << 8) |
               premultiplied(p & 0xFF);
    }
  }
  cairo_surface_mark_dirty(image);
  cairo_save(cairo_);
  cairo_translate(cairo_, origin_.x + target.left, origin_.y + target.top);
  cairo_scale(cairo_, static_cast<double>(target.Width()) / width, static_cast<double>(target.Height()) / height);
  cairo_set_source_surface(cairo_, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cairo_), CAIRO_FILTER_NEAREST);
  cairo_paint(cairo_);
  cairo_restore(cairo_);
  cairo_surface_destroy(image);
  return TRUE;
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
  FillSolidRect(rect, brush ? brush->m_color : state_.brushColor);
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush) {
  if (rect == nullptr) return;
  DrawCall& call = Record(DrawCall::Op::FrameRect);
  call.rect = *rect;
  call.brushColor = brush ? brush->m_color : state_.brushColor;
  if (cairo_) {
    CairoColor(call.brushColor);
    cairo_set_line_width(cairo_, 1);
    cairo_rectangle(cairo_, origin_.x + rect->left + 0.5, origin_.y + rect->top + 0.5, rect->Width() - 1,
                    rect->Height() - 1);
    cairo_stroke(cairo_);
  }
}

BOOL CDC::DrawEdge(LPRECT rect, UINT edge, UINT flags) {
  if (rect == nullptr) return FALSE;
  DrawCall& call = Record(DrawCall::Op::DrawEdge);
  call.rect = *rect;
  call.flags = edge;
  if (cairo_) {
    const bool sunken = (edge & BDR_SUNKENOUTER) != 0;
    const COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = RGB(255, 255, 255);
    const double l = origin_.x + rect->left + 0.5, t = origin_.y + rect->top + 0.5;
    const double r = origin_.x + rect->right - 0.5, b = origin_.y + rect->bottom - 0.5;
    cairo_set_line_width(cairo_, 1);
    CairoColor(sunken ? dark : light);
    cairo_move_to(cairo_, l, b);
    cairo_line_to(cairo_, l, t);
    cairo_line_to(cairo_, r, t);
    cairo_stroke(cairo_);
    CairoColor(sunken ? light : dark);
    cairo_move_to(cairo_, r, t);
    cairo_line_to(cairo_, r, b);
    cairo_line_to(cairo_, l, b);
    cairo_stroke(cairo_);
  }
  (void)flags;
  return TRUE;
}

void CDC::PaintLayout(const platform::ui::TextLayout& layout, int x, int y, SIZE size) {
  if (state_.bkMode == OPAQUE) {
    CairoColor(state_.bkColor);
    cairo_rectangle(cairo_, origin_.x + x, origin_.y + y, size.cx, size.cy);
    cairo_fill(cairo_);
  }
  CairoColor(state_.textColor);
  layout.Show(cairo_, origin_.x + x, origin_.y + y);
}

BOOL CDC::TextOut(int x, int y, const std::wstring& text) {
  DrawCall& call = Record(DrawCall::Op::TextOut);
  call.points = {POINT{x, y}};
  call.text = text;
  if (cairo_) {
    const platform::ui::TextLayout layout(state_.font, text, -1, false);
    PaintLayout(layout, x, y, layout.Size());
  }
  return TRUE;
}

int CDC::DrawText(const std::wstring& rawText, LPRECT rect, UINT format) {
  if (rect == nullptr) return 0;
  const std::wstring text = (format & DT_NOPREFIX) != 0 ? rawText : platform::ui::WithoutPrefix(rawText);
  const bool wrap = (format & DT_WORDBREAK) != 0 && (format & DT_SINGLELINE) == 0;
  const bool ellipsis = (format & DT_END_ELLIPSIS) != 0;
  const int width = wrap || ellipsis ? rect->Width() : -1;
  // Without a surface nothing is drawn: only the text's size is wanted.
  std::optional<platform::ui::TextLayout> layout;
  if (cairo_ != nullptr && (format & DT_CALCRECT) == 0) layout.emplace(state_.font, text, width, ellipsis);
  const SIZE size = layout ? layout->Size() : platform::ui::MeasureLayout(state_.font, text, width, ellipsis);
  if ((format & DT_CALCRECT) != 0) {
    rect->right = rect->left + size.cx;
    rect->bottom = rect->top + size.cy;
    return size.cy;
  }
  DrawCall& call = Record(DrawCall::Op::DrawText);
  call.rect = *rect;
  call.text = rawText;
  call.flags = format;
  if (cairo_) {
    int x = rect->left;
    int y = rect->top;
    if ((format & DT_CENTER) != 0) x = rect->left + (rect->Width() - size.cx) / 2;
    else if ((format & DT_RIGHT) != 0) x = rect->right - size.cx;
    if ((format & DT_SINGLELINE) != 0 && (format & DT_VCENTER) != 0) y = rect->top + (rect->Height() - size.cy) / 2;
    else if ((format & DT_SINGLELINE) != 0 && (format & DT_BOTTOM) != 0) y = rect->bottom - size.cy;
    cairo_save(cairo_);
    cairo_rectangle(cairo_, origin_.x + rect->left, origin_.y + rect->top, rect->Width(), rect->Height());
    cairo_clip(cairo_);
    PaintLayout(*layout, x, y, size);
    cairo_restore(cairo_);
  }
  return size.cy;
}

BOOL CDC::DrawState(POINT at, SIZE size, LPCWSTR text, UINT flags, BOOL prefixText, int length, CBrush*) {
  if (text == nullptr) return FALSE;
  std::wstring value = length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring(text);
  DrawCall& call = Record(DrawCall::Op::DrawStateText);
  call.points = {at};
  call.rect = RECT{at.x, at.y, at.x + size.cx, at.y + size.cy};
  call.text = value;
  call.flags = flags;
  call.disabled = (flags & DSS_DISABLED) != 0;
  if (cairo_) {
    if (prefixText || (flags & 0xF) == DST_PREFIXTEXT) value = platform::ui::WithoutPrefix(value);
    PangoLayout* layout = platform::ui::MakeLayout(state_.font, value);
    if (call.disabled) {  // the embossed look: a white copy one pixel down-right, grey on top
      CairoColor(RGB(255, 255, 255));
      cairo_move_to(cairo_, origin_.x + at.x + 1, origin_.y + at.y + 1);
      pango_cairo_show_layout(cairo_, layout);
      CairoColor(GetSysColor(COLOR_GRAYTEXT));
    } else {
      CairoColor(state_.textColor);
    }
    cairo_move_to(cairo_, origin_.x + at.x, origin_.y + at.y);
    pango_cairo_show_layout(cairo_, layout);
    g_object_unref(layout);
  }
  return TRUE;
}

SIZE CDC::GetTextExtent(const std::wstring& text) {
  const SIZE size = platform::ui::MeasureText(state_.font, text);
  DrawCall& call = Record(DrawCall::Op::TextExtent);
  call.text = text;
  call.rect = RECT{0, 0, size.cx, size.cy};
  return size;
}

int CDC::SaveDC() {
  saved_.push_back(state_);
  if (cairo_) cairo_save(cairo_);
  const int level = static_cast<int>(saved_.size());
  Record(DrawCall::Op::SaveDC).saveLevel = level;
  return level;
}

BOOL CDC::RestoreDC(int level) {
  const int depth = static_cast<int>(saved_.size());
  const int target = level < 0 ? depth + level + 1 : level;
  if (target < 1 || target > depth) return FALSE;
  Record(DrawCall::Op::RestoreDC).saveLevel = level;
  state_ = saved_[static_cast<std::size_t>(target - 1)];
  for (int i = depth; i >= target; --i) {
    saved_.pop_back();
    if (cairo_) cairo_restore(cairo_);
  }
  return TRUE;
}

void CDC::IntersectClipRect(LPCRECT rect) {
  if (rect == nullptr) return;
  RECT clip = *rect;
  if (state_.clip) {
    clip.left = std::max(clip.left, state_.clip->left);
    clip.top = std::max(clip.top, state_.clip->top);
    clip.right = std::min(clip.right, state_.clip->right);
    clip.bottom = std::min(clip.bottom, state_.clip->bottom);
  }
  state_.clip = clip;
  Record(DrawCall::Op::ClipRect).rect = clip;
  if (cairo_) {
    cairo_rectangle(cairo_, origin_.x + clip.left, origin_.y + clip.top, std::max<LONG>(0, clip.Width()),
                    std::max<LONG>(0, clip.Height()));
    cairo_clip(cairo_);
  }
}

void CDC::DrawLike(const CDC& source) {
  BeginWindow(source.window_, source.origin_, source.windowClip_);
  cairo_ = source.cairo_;
  ApplyClip();
}

CPaintDC::CPaintDC(CWnd* wnd) : hwnd_(wnd ? wnd->m_hWnd : nullptr) {
  hdc_ = BeginPaint(hwnd_, &m_ps);
  if (hdc_ != nullptr) {
    DrawLike(*CDC::FromHandle(hdc_));
    if (Cairo() != nullptr) cairo_save(Cairo());
  }
}

CPaintDC::~CPaintDC() {
  if (hdc_ != nullptr) {
    if (Cairo() != nullptr) cairo_restore(Cairo());
    CDC::FromHandle(hdc_)->AppendCalls(Calls());
  }
  EndPaint(hwnd_, &m_ps);
}
