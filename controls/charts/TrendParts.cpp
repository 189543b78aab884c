/*
 * Turns elapsed chart time and incoming values into the samples a trend chart draws, and builds
 * and wires the viewer, mouse-mode buttons and scroll bars it is shown with. On the sampling side,
 * TakeDueSamples says which sample times have come, a ChartHistory takes them in as one run, and a
 * TimeWindow shifts to keep up with the newest. On the window side, ChartFrame creates the viewer
 * first and the buttons after it. Its handlers are installed by separate calls once it is built,
 * and from then on view-port changes refit the bars before the chart is redrawn.
 */
#include "controls/charts/TrendParts.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "controls/common/RuntimeError.h"
#include "platform/win/clock.h"
#include "platform/xml/node_object.h"

namespace controls {

using DtmControls::RuntimeError;

// The counter takes the full count, including samples that a run longer than the history drops at
// once.
void ChartHistory::AppendRun(double first, double step, std::size_t count) {
  const std::size_t n = values_.size();
  if (count == 0 || n == 0) return;
  appended_ += count;
  // Only the last n of a longer run stay.
  if (count > n) {
    // With 1500 places and a run of 1600, the first 100 steps are skipped and the remaining 1500
    // fill the history.
    first += step * static_cast<double>(count - n);
    count = n;
  }
  // The target lies before the source, so the overlapping forward move is well defined. A run as
  // long as the history moves nothing and overwrites every entry.
  std::move(values_.begin() + static_cast<std::ptrdiff_t>(count), values_.end(), values_.begin());
  for (std::size_t i = 0; i < count; ++i) values_[n - count + i] = first + step * static_cast<double>(i);
}

DueSamples TakeDueSamples(double& next, double now, double step, std::size_t cap, bool strict) {
  DueSamples due;
  // The negated comparisons also turn away NaN. Leaving early when strict and next equals now
  // means at least one sample is due below, so count cannot fall to 0.
  if (!(step > 0) || !(next <= now) || (strict && next == now)) return due;
  // Every step k with next + k * step <= now (< now when strict).
  const double span = (now - next) / step;
  // With next 10, now 15 and step 2.5, span is 2 and count 3: samples at 10, 12.5 and 15. When
  // strict, the one at 15 is taken off again and next ends at 15 instead of 17.5.
  auto count = static_cast<std::size_t>(std::floor(span)) + 1;
  if (strict && next + static_cast<double>(count - 1) * step >= now) --count;
  if (count > cap) {
    next += step * static_cast<double>(count - cap);
    count = cap;
  }
  due.first = next;
  due.count = count;
  next += step * static_cast<double>(count);
  return due;
}

void TimeWindow::Follow(double last, double width, double unset) {
  if (start == unset && last + width != gfx::kNoValue) {
    start = last;
    end = last + width;
  }
  // One call moves the window by a single tenth, so a long gap needs several calls to catch up.
  // With width 3600, a window of 0 to 3600 and a sample at 3601, it becomes 360 to 3960.
  if (last != gfx::kNoValue && last > end) {
    start += (end - start) / 10;
    end = start + width;
  }
}

// Milliseconds are left out, so calls within the same second give the same time.
double CurrentChartTime(const gfx::ChartLibrary& library) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return library.ChartTime(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
}

double SampleOf(const DtmControls::Variant& value) {
  // Tested before the conversion so that a missing value leaves a gap in the curve. Infinity, NaN
  // and a conversion that raises RuntimeError end as the same gap; other exceptions pass through.
  if (value.IsEmpty() || value.IsNull()) return gfx::kNoValue;
  try {
    const double number = value.ToDouble();
    return std::isfinite(number) ? number : gfx::kNoValue;
  } catch (const RuntimeError&) {
    return gfx::kNoValue;
  }
}

std::wstring ColourAttributeText(const std::wstring& attribute) {
  std::size_t digits = 0;
  while (digits < attribute.size() && std::iswxdigit(attribute[digits])) ++digits;
  // "12G4" is read as hexadecimal 12 and gives "18", while "#FF" stops at once and gives "0".
  // Leading zeros count as digits, so nine digits overflow even when their value is small.
  if (digits == 0) return L"0";
  if (digits > 8) throw RuntimeError(DtmControls::kErrOverflow);
  const std::optional<std::int32_t> value = gfx::HexLiteral(std::wstring_view(attribute).substr(0, digits));
  if (!value) throw RuntimeError(DtmControls::kErrTypeMismatch);
  return std::to_wstring(*value);
}

// Only an absent attribute raises; one that is there with empty text is returned as it is.
std::wstring RequiredAttribute(const xml::Node& node, const wchar_t* name) {
  std::optional<std::wstring> value = node.getAttribute(name);
  if (!value) throw RuntimeError(DtmControls::kErrInvalidUseOfNull);
  return *value;
}

xml::Node DomNodeOf(IDispatch* node) {
  if (node == nullptr) return {};
  com::ComPtr<IXMLDOMNode> dom;
  if (FAILED(node->QueryInterface(uuidof<IXMLDOMNode>(), dom.OutVoid())) || !dom) return {};
  return dom->Handle();
}

namespace {
// In a design place, right and bottom hold the width and height, not edges. Adding before
// converting makes the shared edge of two adjoining places round to the same pixel.
RECT PixelsOf(const RECT& twips) {
  return RECT{TwipsToPixels(twips.left), TwipsToPixels(twips.top), TwipsToPixels(twips.left + twips.right),
              TwipsToPixels(twips.top + twips.bottom)};
}
}  // namespace

template <class T>
std::unique_ptr<T> ChartButtons::Make(ConstituentKind kind, HWND window, const RECT& twips, UINT id,
                                      const wchar_t* name, int tab) {
  std::unique_ptr<Constituent> made = CreateConstituent(kind, window, PixelsOf(twips), id, name);
  // The first owner keeps the object until the cast has succeeded, so an object of the wrong type
  // is destroyed when the error is thrown.
  auto* typed = dynamic_cast<T*>(made.get());
  if (typed == nullptr) throw RuntimeError(DtmControls::kErrOutOfMemory);
  made.release();
  typed->SetTabIndex(tab);
  return std::unique_ptr<T>(typed);
}

// The six elements take consecutive window ids from firstId; ChartFrame passes 2, which gives 2 to
// 7 beside the viewer's 1.
ChartButtons::ChartButtons(HWND window, const ChartButtonPlaces& p, UINT firstId) {
  handScroll_ = Make<OptionButtonElement>(ConstituentKind::OptionButton, window, p.handScroll, firstId, L"HandScroll",
                                          p.tabHandScroll);
  zoomIn_ = Make<OptionButtonElement>(ConstituentKind::OptionButton, window, p.zoomIn, firstId + 1, L"zoomIn",
                                      p.tabZoomIn);
  zoomOut_ = Make<OptionButtonElement>(ConstituentKind::OptionButton, window, p.zoomOut, firstId + 2, L"ZoomOut",
                                       p.tabZoomOut);
  home_ = Make<OptionButtonElement>(ConstituentKind::OptionButton, window, p.home, firstId + 3, L"Home", p.tabHome);
  vScroll_ = Make<ScrollBarElement>(ConstituentKind::ScrollBar, window, p.vScroll, firstId + 4, L"VScrollbar",
                                    p.tabVScroll);
  hScroll_ = Make<ScrollBarElement>(ConstituentKind::ScrollBar, window, p.hScroll, firstId + 5, L"HScrollbar",
                                    p.tabHScroll);
  // Made after the viewer, the buttons and bars lie over it.
  // In the order of creation: each button's picture cleared, then loaded.
  const std::pair<OptionButtonElement*, int> pictures[] = {
      {zoomIn_.get(), 104}, {zoomOut_.get(), 105}, {home_.get(), 107}, {handScroll_.get(), 108}};
  for (const auto& [button, id] : pictures) {
    button->SetPicture(nullptr);
    button->SetPicture(LoadResBitmap(id));
  }
}

void ChartButtons::ShowButtons(bool visible) {
  for (OptionButtonElement* b : {handScroll_.get(), home_.get(), zoomIn_.get(), zoomOut_.get()}) b->SetVisible(visible);
}

void ScrollViewPort(ChartViewerField& viewer, const ScrollBarElement& bar) {
  const auto value = static_cast<std::int16_t>(bar.Value() - bar.Min());
  const auto range = static_cast<std::int16_t>(bar.Max() - bar.Min());
  // Tested after the narrowing to 16 bits, because the narrowed number is the divisor.
  if (range == 0) throw RuntimeError(11, L"Division by zero");
  // 1 minus the view port's width is the farthest its left edge can go. With width 0.25 and a bar
  // at 50 of 100, the edge goes to 0.375.
  viewer.SetViewPortLeft((1 - viewer.ViewPortWidth()) * value / range);
  viewer.UpdateViewPort(true, false);
}

ChartFrame::ChartFrame(HWND window, const RECT& viewerPlace, const wchar_t* viewerName,
                       const ChartButtonPlaces& buttons)
    : viewer_(MakeChartViewer(window, viewerPlace, 1, viewerName)),
      buttons_(std::make_unique<ChartButtons>(window, buttons, 2)) {
  // Of the settings on by default, the bars leave the tab order.
  buttons_->VScroll().ModifyStyle(WS_TABSTOP, 0);
  buttons_->HScroll().ModifyStyle(WS_TABSTOP, 0);
  // Needed here because no view-port handler is installed yet to fit the bars.
  FitScrollBars();
}

void ChartFrame::OnViewPortChanged(std::function<void()> draw) {
  // The handler holds this frame's address, so the frame must not move while the viewer can call
  // it. An empty draw is allowed, and the bars are then only refitted.
  viewer_->ViewPortChanged = [this, draw = std::move(draw)](bool, bool) {
    FitScrollBars();
    if (draw) draw();
  };
}

void ChartFrame::FitTo(CWnd& window) {
  RECT client{};
  window.GetClientRect(&client);
  const LONG width = client.Width(), height = client.Height();
  // A window not yet placed (no size) leaves the design places.
  if (width <= 0 || height <= 0) return;
  // The bars' thickness at the design size (255 twips).
  const LONG bar = TwipsToPixels(255);
  viewer_->MovePixels(RECT{0, 0, width, height});
  // The horizontal bar takes the corner and the vertical one stops above it. In a 400 by 300
  // client area with 17-pixel bars, they start at y 283 and x 383, and the vertical one ends at
  // 283.
  buttons_->HScroll().MovePixels(RECT{0, height - bar, width, height});
  buttons_->VScroll().MovePixels(RECT{width - bar, 0, width, height - bar});
}

void ChartFrame::FitScrollBars() {
  // A view port of the whole length, within the rounding of a zoom out that
  // doubled it back, leaves nothing to scroll.
  constexpr double kWhole = 1 - 1e-9;
  const auto fit = [](ScrollBarElement& bar, bool needed) {
    // This runs on every view-port change, so visibility is set only when it differs.
    if (bar.Visible() != needed) bar.SetVisible(needed);
  };
  fit(buttons_->HScroll(), viewer_->ViewPortWidth() < kWhole);
  fit(buttons_->VScroll(), viewer_->ViewPortHeight() < kWhole);
}

void ChartFrame::Show(bool visible) {
  viewer_->SetVisible(visible);
  buttons_->ShowButtons(visible);
}

void ChartFrame::UseDirectModes(std::function<void()> home) {
  // The handlers refer to the viewer itself, not to this local name. As buttons_ is declared after
  // viewer_, the buttons holding them are destroyed first.
  ChartViewerField& viewer = *viewer_;
  buttons_->HandScroll().Events().Click = [&viewer] {
    viewer.SetCursorShape(50);
    viewer.SetMouseUsage(kMouseUsageScrollOnDrag);
    viewer.SetScrollDirection(kDirectionHorizontalVertical);
    viewer.SetZoomDirection(kDirectionHorizontalVertical);
  };
  // The zoom buttons change only the mouse usage; the zoom direction stays as MakeChartViewer or
  // HandScroll set it.
  buttons_->ZoomIn().Events().Click = [&viewer] { viewer.SetMouseUsage(kMouseUsageZoomIn); };
  buttons_->ZoomOut().Events().Click = [&viewer] { viewer.SetMouseUsage(kMouseUsageZoomOut); };
  buttons_->Home().Events().Click = std::move(home);
}

void ChartFrame::ScrollWithBars(bool verticalChange) {
  ChartViewerField& viewer = *viewer_;
  ScrollBarElement& h = buttons_->HScroll();
  ScrollBarElement& v = buttons_->VScroll();
  h.Scroll = h.Events().Change = [&viewer, &h] { ScrollViewPort(viewer, h); };
  v.Scroll = [&viewer, &v] { ScrollViewPort(viewer, v); };
  // Without verticalChange, a Change handler already on the vertical bar stays in place.
  if (verticalChange) v.Events().Change = v.Scroll;
}

// Unlike in SampleOf, an error raised by the conversion reaches the caller.
double NumberOrZero(const DtmControls::Variant& value) { return value.IsEmpty() ? 0 : value.ToDouble(); }

SIZE KeepMinimumTrendSize(CWnd& window) {
  constexpr int kMinWidth = 6630, kMinHeight = 3610;
  const RECT r = platform::ui::WindowRectInParent(window);
  int width = r.Width(), height = r.Height();
  // With 15 twips to a pixel, 3610 rounds up to 241 pixels, so the returned height is 3615. A
  // second call then finds nothing to correct and does not move the window.
  if (PixelsToTwips(height) <= kMinHeight) height = (kMinHeight + kTwipsPerPixel - 1) / kTwipsPerPixel;
  if (PixelsToTwips(width) <= kMinWidth) width = (kMinWidth + kTwipsPerPixel - 1) / kTwipsPerPixel;
  if (width != r.Width() || height != r.Height()) window.MoveWindow(r.left, r.top, width, height);
  return SIZE{PixelsToTwips(width), PixelsToTwips(height)};
}

std::unique_ptr<ChartViewerField> MakeChartViewer(HWND window, const RECT& twips, UINT id, const wchar_t* name) {
  std::unique_ptr<Constituent> made = CreateConstituent(ConstituentKind::ChartViewer, window, PixelsOf(twips), id, name);
  auto* viewer = dynamic_cast<ChartViewerField*>(made.get());
  if (viewer == nullptr) throw RuntimeError(DtmControls::kErrOutOfMemory);
  made.release();
  // These are the starting modes, in force until a button handler changes them.
  viewer->SetZoomDirection(kDirectionHorizontalVertical);
  viewer->SetScrollDirection(kDirectionHorizontalVertical);
  viewer->SetMouseUsage(kMouseUsageDefault);
  return std::unique_ptr<ChartViewerField>(viewer);
}

}  // namespace controls
