#include "platform/ui/render.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "platform/com/oleview.h"
#include "platform/files/atomic_file.h"
#include "platform/gfx/png.h"
#include "platform/log.h"
#include "platform/ui/control_host.h"
#include "platform/ui/window_record.h"

namespace platform::ui {
namespace {

RECT Intersect(RECT a, RECT b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// A scroll bar as a user reads it: a darker track between two arrow
// buttons, and on the track a thumb whose length and place show how much of
// the content is in view and where; so a bar over a long content with a
// short thumb still shows at a glance that there is more.
void DrawScrollBarFrame(CDC& dc, RECT bar, const SCROLLINFO& s, bool vertical) {
  constexpr COLORREF kTrack = RGB(218, 218, 218);
  constexpr COLORREF kEdge = RGB(160, 160, 160);
  constexpr COLORREF kButton = RGB(236, 236, 236);
  constexpr COLORREF kArrow = RGB(80, 80, 80);
  constexpr COLORREF kThumb = RGB(128, 128, 128);
  dc.FillSolidRect(&bar, kTrack);
  CBrush edge(kEdge);
  dc.FrameRect(&bar, &edge);
  const int across = vertical ? bar.Width() : bar.Height();
  const int along = vertical ? bar.Height() : bar.Width();
  // The arrow buttons take a square at each end while the bar is long enough for them and a thumb.
  const int button = along >= 2 * across + 10 ? across : 0;
  CBrush arrowBrush(kArrow);
  CPen arrowPen(PS_SOLID, 1, kArrow);
  CPen* previousPen = dc.SelectObject(&arrowPen);
  CBrush* previousBrush = dc.SelectObject(&arrowBrush);
  for (int end = 0; button > 0 && end < 2; ++end) {
    RECT box = vertical ? RECT{bar.left, end == 0 ? bar.top : bar.bottom - button, bar.right, end == 0 ? bar.top + button : bar.bottom}
                        : RECT{end == 0 ? bar.left : bar.right - button, bar.top, end == 0 ? bar.left + button : bar.right, bar.bottom};
    dc.FillSolidRect(&box, kButton);
    dc.FrameRect(&box, &edge);
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    const int r = std::max(2, across / 4);
    POINT p[3];
    if (vertical) {
      const int tip = end == 0 ? cy - r / 2 - 1 : cy + r / 2 + 1;
      const int base = end == 0 ? tip + r : tip - r;
      p[0] = POINT{cx, tip};
      p[1] = POINT{cx - r, base};
      p[2] = POINT{cx + r, base};
    } else {
      const int tip = end == 0 ? cx - r / 2 - 1 : cx + r / 2 + 1;
      const int base = end == 0 ? tip + r : tip - r;
      p[0] = POINT{tip, cy};
      p[1] = POINT{base, cy - r};
      p[2] = POINT{base, cy + r};
    }
    dc.Polygon(p, 3);
  }
  dc.SelectObject(previousBrush);
  dc.SelectObject(previousPen);
  const int length = along - 2 * button;
  const long long range = static_cast<long long>(s.nMax) - s.nMin + 1;
  if (range <= 0 || length <= 0) return;
  const int thumb = std::min(length, std::max<int>(10, static_cast<int>(length * static_cast<long long>(std::max<UINT>(s.nPage, 1)) / range)));
  const long long travel = std::max<long long>(1, range - std::max<long long>(s.nPage, 1));
  const int start = button + static_cast<int>((length - thumb) * static_cast<long long>(s.nPos - s.nMin) / travel);
  RECT box = vertical ? RECT{bar.left + 2, bar.top + start, bar.right - 2, bar.top + start + thumb}
                      : RECT{bar.left + start, bar.top + 2, bar.left + start + thumb, bar.bottom - 2};
  dc.FillSolidRect(&box, kThumb);
}

// The non-client parts: frame, caption, client edge, scroll bars. `window`
// is the window rectangle in picture coordinates.
void DrawFrame(CDC& dc, UiWindowRecord& record, RECT window, RECT clip) {
  const bool was = dc.SetRecording(false);
  dc.BeginWindow(nullptr, POINT{}, clip);
  dc.SetBkMode(TRANSPARENT);
  const RECT in = ClientInsets(record.hwnd);
  CBrush border(RGB(100, 100, 100));
  if ((record.style & WS_CHILD) == 0 && (record.style & WS_CAPTION) == WS_CAPTION) {
    dc.FillSolidRect(&window, RGB(240, 240, 240));
    dc.FrameRect(&window, &border);
    RECT caption{window.left + 1, window.top + 1, window.right - 1, window.top + 3 + GetSystemMetrics(SM_CYCAPTION)};
    dc.FillSolidRect(&caption, RGB(0, 84, 153));
    dc.SetTextColor(RGB(255, 255, 255));
    RECT title{caption.left + 6, caption.top, caption.right - 4, caption.bottom};
    dc.SelectFont(DialogFont());
    dc.DrawText(record.text, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  } else if ((record.style & WS_BORDER) != 0) {
    dc.FrameRect(&window, &border);
  }
  if ((record.exStyle & WS_EX_CLIENTEDGE) != 0) {
    const int vs = (record.style & WS_VSCROLL) != 0 ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    const int hs = (record.style & WS_HSCROLL) != 0 ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    RECT edge{window.left + in.left - 2, window.top + in.top - 2, window.right - (in.right - 2 - vs),
              window.bottom - (in.bottom - 2 - hs)};
    CBrush edgeBrush(RGB(130, 135, 144));
    dc.FrameRect(&edge, &edgeBrush);
  }
  const RECT client{window.left + in.left, window.top + in.top, window.right - in.right, window.bottom - in.bottom};
  if ((record.style & WS_VSCROLL) != 0)
    DrawScrollBarFrame(dc, RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom},
                       record.scroll[SB_VERT], true);
  if ((record.style & WS_HSCROLL) != 0)
    DrawScrollBarFrame(dc, RECT{client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)},
                       record.scroll[SB_HORZ], false);
  dc.SetRecording(was);
}

void PaintTree(CDC& dc, HWND hwnd, POINT windowOrigin, RECT parentClip);

// IViewObject::Draw of the control in a host window, into the host's client
// area (`clientClip` in picture coordinates); false when the control offers
// no view or its Draw fails (the host's children are then painted as usual).
bool DrawHostedView(CDC& dc, HWND host, POINT clientOrigin, RECT clientClip) {
  IUnknown* control = HostedControlUnknown(host);
  if (control == nullptr) return false;
  com::ComPtr<IViewObject> view;
  if (FAILED(control->QueryInterface(uuidof<IViewObject>(), view.OutVoid())) || !view) return false;
  RECT client{};
  GetClientRect(host, &client);
  const RECTL bounds{clientOrigin.x, clientOrigin.y, clientOrigin.x + client.right, clientOrigin.y + client.bottom};
  // The control draws inside the part of the host that is visible.
  const RECTL visible{clientClip.left, clientClip.top, clientClip.right, clientClip.bottom};
  const HRESULT hr =
      view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc.GetSafeHdc(), &bounds, &visible, nullptr, 0);
  return SUCCEEDED(hr);
}

void PaintTree(CDC& dc, HWND hwnd, POINT windowOrigin, RECT parentClip) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr || (record->style & WS_VISIBLE) == 0) return;
  const RECT window{windowOrigin.x, windowOrigin.y, windowOrigin.x + record->rect.Width(),
                    windowOrigin.y + record->rect.Height()};
  const RECT clip = Intersect(parentClip, window);
  if (clip.Width() <= 0 || clip.Height() <= 0) return;
  DrawFrame(dc, *record, window, clip);
  const RECT in = ClientInsets(hwnd);
  const POINT clientOrigin{window.left + in.left, window.top + in.top};
  const RECT clientInPicture{clientOrigin.x, clientOrigin.y, window.right - in.right, window.bottom - in.bottom};
  const RECT clientClip = Intersect(clip, clientInPicture);
  const RECT local{clientClip.left - clientOrigin.x, clientClip.top - clientOrigin.y, clientClip.right - clientOrigin.x,
                   clientClip.bottom - clientOrigin.y};
  dc.BeginWindow(hwnd, clientOrigin, local);
  CDC* previous = RendererContext();
  SetRendererContext(&dc);
  SendMessageW(hwnd, WM_PAINT, 0, 0);
  SetRendererContext(previous);
  // A hosted control that offers its view draws itself (and whatever it
  // shows) into the context, as a control host asks it to.
  if (record->hosted != nullptr && DrawHostedView(dc, hwnd, clientOrigin, clientClip)) return;
  for (HWND child : ChildWindows(hwnd)) {
    auto* childRecord = RecordOf(child);
    if (childRecord == nullptr) continue;
    PaintTree(dc, child, POINT{clientOrigin.x + childRecord->rect.left, clientOrigin.y + childRecord->rect.top},
              clientClip);
  }
}

}  // namespace

COLORREF Picture::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const std::uint32_t v = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

std::string Picture::EncodePng() const {
  if (width_ <= 0 || height_ <= 0) {
    PLATFORM_LOG_ERROR("cannot encode an empty picture");
    return {};
  }
  // The pixels are opaque 0x00RRGGBB: their alpha bytes are not looked at.
  std::vector<std::uint8_t> bytes;
  if (!gfx::EncodePng(reinterpret_cast<const unsigned char*>(pixels_.data()), width_, height_, width_ * 4,
                      /*opaque=*/true, bytes)) {
    PLATFORM_LOG_ERROR("cannot encode a picture of " << width_ << " x " << height_);
    return {};
  }
  return std::string(bytes.begin(), bytes.end());
}

bool Picture::SavePng(const std::string& path) const {
  const std::string bytes = EncodePng();
  if (bytes.empty()) {
    PLATFORM_LOG_ERROR("cannot write picture " << path);
    return false;
  }
  // Through the one writer of kept files: a viewer never meets half a picture.
  std::string error;
  if (!files::WriteFileAtomically(path, bytes, &error)) {
    PLATFORM_LOG_ERROR("cannot write picture " << path << ": " << error);
    return false;
  }
  return true;
}

Picture RenderWindow(HWND hwnd) {
  Picture picture;
  auto* record = RecordOf(hwnd);
  if (record == nullptr || record->rect.Width() <= 0 || record->rect.Height() <= 0) return picture;
  picture.width_ = record->rect.Width();
  picture.height_ = record->rect.Height();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width_, picture.height_);
  cairo_t* cairo = cairo_create(surface);
  cairo_set_source_rgb(cairo, 1, 1, 1);
  cairo_paint(cairo);
  {
    CDC dc;
    dc.SetCairo(cairo);
    const RECT all{0, 0, picture.width_, picture.height_};
    const bool visible = (record->style & WS_VISIBLE) != 0;
    record->style |= WS_VISIBLE;  // the window asked for is drawn even while hidden
    PaintTree(dc, hwnd, POINT{}, all);
    if (!visible) record->style &= ~WS_VISIBLE;
    picture.calls_ = dc.Calls();
  }
  cairo_destroy(cairo);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  picture.pixels_.resize(static_cast<std::size_t>(picture.width_) * static_cast<std::size_t>(picture.height_));
  for (int y = 0; y < picture.height_; ++y)
    std::copy_n(reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride), picture.width_,
                picture.pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width_));
  cairo_surface_destroy(surface);
  return picture;
}

bool RenderWindowToPng(HWND hwnd, const std::string& path) { return RenderWindow(hwnd).SavePng(path); }

void PaintWindowInto(CDC& dc, HWND hwnd, POINT origin, RECT clip) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr) return;
  const bool visible = (record->style & WS_VISIBLE) != 0;
  record->style |= WS_VISIBLE;  // the window asked for is drawn even while hidden
  PaintTree(dc, hwnd, origin, clip);
  if (!visible) record->style &= ~WS_VISIBLE;
}

}  // namespace platform::ui
