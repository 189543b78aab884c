/*
 * Provides the parts a chart frame is assembled from: drawn button pictures, option buttons,
 * scroll bars and a timer. Pictures are painted with cairo on first request and then shared from a
 * cache, while the elements paint themselves through a device context whenever their state
 * changes. Mouse releases lead to a new value, a repaint and then an event, in that order, so
 * handlers see the new state. The timer owns a hidden child window and passes its WM_TIMER
 * messages on to a callback.
 */
#include "controls/common/ChartConstituents.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

namespace controls {
namespace {

// The button face the bitmaps are drawn on (they have no transparency).
constexpr double kFace = 212 / 255.0;

// Takes channels from 0 to 255, while cairo expects 0 to 1.
void Rgb(cairo_t* cr, int r, int g, int b) { cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0); }

// A magnifier: a lens at the upper left with its handle to the lower right,
// and a plus or a minus sign in the lens.
void DrawMagnifier(cairo_t* cr, double size, bool plus) {
  // All measures follow from the size: at 20 pixels the lens has radius 6 around (8, 8), and the
  // handle runs from 12.5 to 18.5 on both axes. Its start, 0.75 of the radius along each axis,
  // lies about 1.06 radii from the centre, just outside the rim.
  const double r = size * 0.3, cx = size * 0.4, cy = size * 0.4;
  Rgb(cr, 255, 255, 255);
  cairo_arc(cr, cx, cy, r, 0, 2 * std::numbers::pi);
  // The path is kept so that the same circle can be outlined next.
  cairo_fill_preserve(cr);
  Rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, cx + r * 0.75, cy + r * 0.75);
  cairo_line_to(cr, size - 1.5, size - 1.5);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1.6);
  cairo_move_to(cr, cx - r * 0.55, cy);
  cairo_line_to(cr, cx + r * 0.55, cy);
  if (plus) {
    cairo_move_to(cr, cx, cy - r * 0.55);
    cairo_line_to(cr, cx, cy + r * 0.55);
  }
  cairo_stroke(cr);
}

// A house: a roof, a wall and a door.
void DrawHouse(cairo_t* cr, double size) {
  Rgb(cr, 176, 32, 32);
  cairo_move_to(cr, size / 2, 1.5);
  cairo_line_to(cr, size - 1, size * 0.48);
  cairo_line_to(cr, 1, size * 0.48);
  cairo_close_path(cr);
  cairo_fill(cr);
  Rgb(cr, 240, 224, 176);
  cairo_rectangle(cr, size * 0.2, size * 0.48, size * 0.6, size * 0.46);
  cairo_fill_preserve(cr);
  Rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  Rgb(cr, 96, 64, 32);
  cairo_rectangle(cr, size * 0.42, size * 0.64, size * 0.18, size * 0.3);
  cairo_fill(cr);
}

// An open hand: a palm, four fingers and a thumb.
void DrawHand(cairo_t* cr, double size) {
  Rgb(cr, 250, 214, 170);
  // Each pair is a finger's centre line and its tip, as fractions of the size.
  const double fingers[][2] = {{0.28, 0.22}, {0.43, 0.08}, {0.58, 0.1}, {0.73, 0.24}};
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (const auto& f : fingers) {
    cairo_set_line_width(cr, size * 0.13);
    cairo_move_to(cr, f[0] * size, 0.55 * size);
    cairo_line_to(cr, f[0] * size, f[1] * size + 1);
    cairo_stroke(cr);
  }
  cairo_move_to(cr, 0.3 * size, 0.6 * size);
  cairo_line_to(cr, 0.1 * size, 0.45 * size);
  cairo_stroke(cr);
  // The palm is filled after the fingers and thumb, so it covers their lower ends, which reach
  // down to 0.55 and 0.6 while the palm starts at 0.45.
  cairo_rectangle(cr, 0.22 * size, 0.45 * size, 0.58 * size, 0.42 * size);
  cairo_fill(cr);
  Rgb(cr, 96, 64, 32);
  cairo_set_line_width(cr, 0.8);
  for (const auto& f : fingers) {
    // Half of the finger width of 0.13 is 0.065, so these lines run along each finger's right
    // edge. They gather in one path with the palm's outline and are stroked together.
    cairo_move_to(cr, f[0] * size + size * 0.065, 0.5 * size);
    cairo_line_to(cr, f[0] * size + size * 0.065, f[1] * size + 2);
  }
  cairo_rectangle(cr, 0.22 * size, 0.45 * size, 0.58 * size, 0.42 * size);
  cairo_stroke(cr);
}

std::shared_ptr<const DtmControls::StdPicture> DrawBitmap(int id) {
  int size = 0;
  switch (id) {
    case 104: size = 20; break;
    case 105: size = 19; break;
    case 107: size = 21; break;
    case 108: size = 18; break;
    // Unknown ids leave before any cairo object exists, so nothing has to be released.
    default: return nullptr;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, kFace, kFace, kFace);
  cairo_paint(cr);
  if (id == 104 || id == 105) DrawMagnifier(cr, size, id == 104);
  if (id == 107) DrawHouse(cr, size);
  if (id == 108) DrawHand(cr, size);
  cairo_destroy(cr);
  // Pending drawing must reach the memory before the pixels are read directly.
  cairo_surface_flush(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  for (int y = 0; y < size; ++y) {
    // Rows are found through the stride, because cairo may pad them beyond size times four bytes.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < size; ++x) pixels.push_back(row[x] | 0xFF000000u);  // 24-bit: every pixel opaque
  }
  cairo_surface_destroy(surface);
  return std::make_shared<const DtmControls::StdPicture>(size, size, std::move(pixels));
}

// A raised (or sunken) edge: light top and left lines, dark bottom and right.
void Edge(CDC& dc, const RECT& r, COLORREF light, COLORREF dark) {
  CPen lightPen(PS_SOLID, 1, light), darkPen(PS_SOLID, 1, dark);
  CPen* old = dc.SelectObject(&lightPen);
  dc.MoveTo(r.left, r.bottom - 1);
  dc.LineTo(r.left, r.top);
  dc.LineTo(r.right - 1, r.top);
  // The dark pen carries on from the top right corner where the light one stopped, as the device
  // context keeps its position across the change of pen.
  dc.SelectObject(&darkPen);
  dc.LineTo(r.right - 1, r.bottom - 1);
  dc.LineTo(r.left, r.bottom - 1);
  // The old pen goes back in before the two local pens are destroyed, since a pen should not be
  // deleted while it is selected.
  dc.SelectObject(old);
}

constexpr int kArrow = 16;  // the length of a scroll bar's arrow button in pixels
constexpr int kThumb = 16;  // the thumb's length

}  // namespace

// The lock is held while drawing too, so two threads asking for the same id share one picture. An
// id without a picture gives null and is not remembered.
std::shared_ptr<const DtmControls::StdPicture> LoadResBitmap(int id) {
  static std::mutex lock;
  static std::map<int, std::shared_ptr<const DtmControls::StdPicture>> drawn;
  std::lock_guard guard(lock);
  auto found = drawn.find(id);
  if (found != drawn.end()) return found->second;
  auto picture = DrawBitmap(id);
  if (picture) drawn[id] = picture;
  return picture;
}

// ---- option button -----------------------------------------------------------------------------

OptionButtonElement::OptionButtonElement()
    : Constituent(ConstituentKind::OptionButton, kColorButtonFace, kColorButtonText) {}

// Choosing one button clears the others under the same parent window; clearing one chooses no
// replacement. Before the window exists only the value is stored, and siblings are left alone. No
// click is raised here, so setting the value from code is silent.
void OptionButtonElement::SetValue(bool value) {
  if (value && m_hWnd != nullptr) {
    // The other option buttons of the container window leave the group's choice.
    HWND parent = ::GetParent(m_hWnd);
    for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
      // Siblings that are not option buttons give null from the cast and are skipped.
      auto* other = dynamic_cast<OptionButtonElement*>(ConstituentFromWindow(child));
      if (other != nullptr && other != this && other->value_) {
        other->value_ = false;
        other->Repaint();
      }
    }
  }
  value_ = value;
  Repaint();
}

void OptionButtonElement::SetPicture(std::shared_ptr<const DtmControls::StdPicture> picture) {
  picture_ = std::move(picture);
  // The pixels are copied out row by row, top to bottom, so that Paint can hand over one
  // continuous block without asking the picture again.
  pixels_.clear();
  if (picture_) {
    for (int y = 0; y < picture_->Height(); ++y)
      for (int x = 0; x < picture_->Width(); ++x) pixels_.push_back(picture_->Pixel(x, y));
  }
  Repaint();
}

void OptionButtonElement::OnMouseUp(POINT at, short shift) {
  RECT client{};
  GetClientRect(&client);
  // A release outside the button counts as a change of mind and does nothing. The right and bottom
  // edges are exclusive: a button 33 pixels wide accepts x from 0 to 32.
  if (at.x < 0 || at.y < 0 || at.x >= client.Width() || at.y >= client.Height()) return;
  // The choice is made before the click is raised, so a handler already finds this button chosen.
  // Clicking a chosen button raises the click again.
  SetValue(true);
  (void)shift;
  RaiseClick();
}

void OptionButtonElement::Paint(CDC& dc, const RECT& client) {
  dc.FillSolidRect(&client, value_ ? RGB(232, 232, 232) : GetSysColor(COLOR_BTNFACE));
  // Raised edges, sunken while chosen.
  const COLORREF light = value_ ? RGB(105, 105, 105) : RGB(255, 255, 255);
  const COLORREF dark = value_ ? RGB(255, 255, 255) : RGB(105, 105, 105);
  Edge(dc, client, light, dark);
  if (picture_ && !pixels_.empty()) {
    // A chosen button moves its picture one pixel right and down to look pressed: 20 pixels
    // centred in 33 start at 6, or at 7 when chosen.
    const int shift = value_ ? 1 : 0;
    const int x = client.left + (client.Width() - picture_->Width()) / 2 + shift;
    const int y = client.top + (client.Height() - picture_->Height()) / 2 + shift;
    const RECT target{x, y, x + picture_->Width(), y + picture_->Height()};
    dc.DrawImage(target, picture_->Width(), picture_->Height(), pixels_.data());
  }
}

// ---- scroll bar ----------------------------------------------------------------------------------

ScrollBarElement::ScrollBarElement() : Constituent(ConstituentKind::ScrollBar, kColorButtonFace, kColorButtonText) {}

void ScrollBarElement::SetMin(int min) {
  min_ = std::clamp(min, 0, kLargest);
  // Setting the same value again pulls it into the new range. If the maximum drops from 100 to 50
  // while the value is 80, it becomes 50 and a change is raised. The repaint is needed even when
  // the value stays, because the thumb's place depends on the range.
  SetValue(value_);
  Repaint();
}

void ScrollBarElement::SetMax(int max) {
  max_ = std::clamp(max, 0, kLargest);
  SetValue(value_);
  Repaint();
}

void ScrollBarElement::SetValue(int value) {
  // The minimum may be larger than the maximum, which reverses the bar, so the bounds are ordered
  // before clamping.
  const int next = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
  // An unchanged value raises no event, which also stops a handler that sets the same value from
  // looping.
  if (next == value_) return;
  value_ = next;
  Repaint();
  RaiseChange();
}

bool ScrollBarElement::Horizontal() const {
  RECT client{};
  // Without a window the rectangle stays empty and the bar counts as vertical, as does a square
  // one.
  if (m_hWnd != nullptr) GetClientRect(&client);
  return client.Width() > client.Height();
}

RECT ScrollBarElement::ThumbRect(const RECT& client) const {
  const bool horizontal = client.Width() > client.Height();
  // This is the distance the thumb can travel, with both arrows and the thumb itself taken off. A
  // bar 300 pixels long leaves 252, so the value 50 in 0 to 100 gives an offset of 126 and a thumb
  // from 142 to 158. In a reversed range both differences are negative and the quotient stays
  // positive.
  const int length = (horizontal ? client.Width() : client.Height()) - 2 * kArrow - kThumb;
  const int span = max_ - min_;
  const int offset = span == 0 || length <= 0 ? 0 : static_cast<int>(std::lround(
                                                        static_cast<double>(value_ - min_) / span * length));
  if (horizontal) return RECT{client.left + kArrow + offset, client.top, client.left + kArrow + offset + kThumb, client.bottom};
  return RECT{client.left, client.top + kArrow + offset, client.right, client.top + kArrow + offset + kThumb};
}

int ScrollBarElement::ValueAt(POINT at, const RECT& client) const {
  const bool horizontal = client.Width() > client.Height();
  const int length = (horizontal ? client.Width() : client.Height()) - 2 * kArrow - kThumb;
  // The reverse of ThumbRect, taking the pointer as the middle of the thumb: at 150 in a bar of
  // 300 pixels this is 126 of 252, which gives 50 in a range of 0 to 100. Points beyond the track
  // are clamped to its ends.
  const int along = (horizontal ? at.x : at.y) - kArrow - kThumb / 2;
  if (length <= 0) return min_;
  const double fraction = std::clamp(static_cast<double>(along) / length, 0.0, 1.0);
  return min_ + static_cast<int>(std::lround(fraction * (max_ - min_)));
}

void ScrollBarElement::MoveBy(int delta) {
  // A positive delta moves towards the maximum's end, so in a range from 100 down to 0 it lowers
  // the value. SetValue keeps the result in range.
  SetValue(max_ >= min_ ? value_ + delta : value_ - delta);
}

void ScrollBarElement::OnMouseDown(POINT at, short shift) {
  RECT client{};
  GetClientRect(&client);
  const RECT thumb = ThumbRect(client);
  // Only notes whether the press hit the thumb; the value is worked out when the button is
  // released.
  dragging_ = at.x >= thumb.left && at.x < thumb.right && at.y >= thumb.top && at.y < thumb.bottom;
  Constituent::OnMouseDown(at, shift);
}

void ScrollBarElement::OnMouseUp(POINT at, short shift) {
  RECT client{};
  GetClientRect(&client);
  const bool horizontal = client.Width() > client.Height();
  // The flag is read and cleared in one step, so the drag is over before any handler runs.
  if (std::exchange(dragging_, false)) {
    const int next = ValueAt(at, client);
    if (next != value_) {
      // The value is stored directly instead of through SetValue so that Scroll comes before the
      // change event. ValueAt cannot leave the range, so no clamping is needed.
      value_ = next;
      Repaint();
      if (Scroll) Scroll();
      RaiseChange();
    }
  } else {
    const int along = horizontal ? at.x : at.y;
    const int length = horizontal ? client.Width() : client.Height();
    const RECT thumb = ThumbRect(client);
    const int thumbStart = horizontal ? thumb.left : thumb.top;
    // Arrow ends move by the small change, and the track before or after the thumb by the large
    // one. These steps go through SetValue and therefore raise a change but no Scroll.
    if (along < kArrow) MoveBy(-smallChange_);
    else if (along >= length - kArrow) MoveBy(smallChange_);
    else if (along < thumbStart) MoveBy(-largeChange_);
    else MoveBy(largeChange_);
  }
  Constituent::OnMouseUp(at, shift);
}

void ScrollBarElement::Paint(CDC& dc, const RECT& client) {
  dc.FillSolidRect(&client, RGB(240, 240, 240));
  const bool horizontal = client.Width() > client.Height();
  const RECT first = horizontal ? RECT{client.left, client.top, client.left + kArrow, client.bottom}
                                : RECT{client.left, client.top, client.right, client.top + kArrow};
  const RECT last = horizontal ? RECT{client.right - kArrow, client.top, client.right, client.bottom}
                               : RECT{client.left, client.bottom - kArrow, client.right, client.bottom};
  const RECT thumb = ThumbRect(client);
  for (const RECT& r : {first, last, thumb}) {
    dc.FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
    Edge(dc, r, RGB(255, 255, 255), RGB(105, 105, 105));
  }
  // The arrows: small triangles pointing outwards.
  CBrush black(RGB(0, 0, 0));
  // Here dx and dy give the pointing direction, one of them being zero. The tip lies 3 pixels
  // ahead of the centre and the base 2 behind: pointing left from centre 8, the tip is at 5 and
  // the base at 10.
  auto triangle = [&](const RECT& r, int dx, int dy) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    POINT p[3];
    if (dx != 0) {
      p[0] = POINT{cx + 3 * dx, cy};
      p[1] = POINT{cx - 2 * dx, cy - 4};
      p[2] = POINT{cx - 2 * dx, cy + 4};
    } else {
      p[0] = POINT{cx, cy + 3 * dy};
      p[1] = POINT{cx - 4, cy - 2 * dy};
      p[2] = POINT{cx + 4, cy - 2 * dy};
    }
    CBrush* old = dc.SelectObject(&black);
    dc.Polygon(p, 3);
    dc.SelectObject(old);
  };
  if (horizontal) {
    triangle(first, -1, 0);
    triangle(last, 1, 0);
  } else {
    triangle(first, 0, -1);
    triangle(last, 0, 1);
  }
}

// ---- timer -------------------------------------------------------------------------------------

class ControlTimer::Window : public CWnd {
 public:
  explicit Window(ControlTimer& owner) : owner_(owner) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TIMER) {
      // A WM_TIMER already queued can still arrive after KillTimer, so the enabled flag is tested
      // again here.
      if (owner_.enabled_ && owner_.Timer) owner_.Timer();
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  ControlTimer& owner_;
};

constexpr UINT_PTR kTimerId = 1;

// The window is a child without size or visibility, there only to receive timer messages. If no
// parent is found it is not created, and Restart then does nothing.
ControlTimer::ControlTimer(HWND container) : window_(std::make_unique<Window>(*this)) {
  if (CWnd* parent = CWnd::FromHandle(container))
    window_->CreateEx(0, L"CtlTimer", L"", WS_CHILD, RECT{0, 0, 0, 0}, parent, 0);
}

// The window goes first, while the owner it refers to is still intact.
ControlTimer::~ControlTimer() {
  if (window_->m_hWnd != nullptr) {
    window_->KillTimer(kTimerId);
    window_->DestroyWindow();
  }
}

void ControlTimer::SetInterval(unsigned milliseconds) {
  // A new interval starts a fresh period; zero stops the ticks but leaves the timer enabled, so a
  // later interval above zero starts it again.
  interval_ = milliseconds;
  Restart();
}

void ControlTimer::SetEnabled(bool enabled) {
  // Enabling a running timer again must not restart its current period.
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

void ControlTimer::Restart() {
  if (window_->m_hWnd == nullptr) return;
  window_->KillTimer(kTimerId);
  if (enabled_ && interval_ > 0) window_->SetTimer(kTimerId, interval_);
}

}  // namespace controls
