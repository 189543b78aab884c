#include "controls/charts/MultiTrendControl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "controls/common/ErrorTrap.h"
#include "controls/library/ControlClasses.h"
#include "platform/ui/wnd.h"

namespace controls {
namespace {

using DtmControls::RuntimeError;
using Variant = DtmControls::Variant;

// The design places (twips) and tab indexes of the constituents.
constexpr RECT kMultiTrendViewer{0, 0, 11055, 7215};
constexpr ChartButtonPlaces kMultiTrendButtons{
    RECT{0, 0, 495, 495},   RECT{480, 0, 495, 495},     RECT{960, 0, 495, 495},
    RECT{1440, 0, 495, 495}, RECT{10800, 0, 255, 6975}, RECT{0, 6960, 11055, 255},
    3, 5, 4, 0, 1, 2};
constexpr unsigned kMultiTrendTimer = 250;
constexpr double kWindowWidth = 3600;  // seconds on the time axis
constexpr double kAxisLimit = 99999;   // beyond it the value axis writes exponents
// Values beyond it leave the scale to the chart layer, which clamps them.
constexpr double kLargestAxisValue = 1e300;
// A boundary line within this many axis lengths (of the axis around the
// value line) above or below it is brought into view.
constexpr double kBoundaryReach = 1.5;
// Lines that fill at least this share of the range items' span are drawn on
// the range items' scale.
constexpr double kRangeShare = 0.25;
// The legend's top-left corner in pixels: below the mouse-mode buttons
// (495 twips high, 33 pixels) and above the plot area (65 pixels down).
constexpr int kLegendLeft = 100;
constexpr int kLegendTop = 37;
// The height in pixels the turned time labels and the time axis's title take under the plot area.
constexpr double kTimeLabelsAndTitle = 44;

std::wstring Trimmed(const std::wstring& text) {
  const auto first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return L"";
  const auto last = text.find_last_not_of(L" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The first child element of that name (null when there is none).
xml::Node ChildNamed(const xml::Node& node, const wchar_t* name) {
  for (const xml::Node& child : node.childNodes())
    if (child.nodeName() == name) return child;
  return {};
}

bool Outside(double v) { return v > kAxisLimit || v < -kAxisLimit; }

// A value axis around the values from `lower` to `upper`: a tenth of their
// span more on either side (a flat line: a twentieth of its value, or 1 at
// zero), the ends rounded outwards to a step of 1, 2 or 5 times a power of
// ten, so that the line stands inside the plot area and not on its edge.
std::pair<double, double> AxisAround(double lower, double upper) {
  const double span = upper - lower;
  const double margin = span > 0 ? span * 0.1 : (lower != 0 ? std::fabs(lower) * 0.05 : 1);
  double from = lower - margin, to = upper + margin;
  if (!std::isfinite(from) || !std::isfinite(to) || !(to > from)) return {lower, upper};
  const double raw = (to - from) / 5;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double fraction = raw / power;
  const double step = (fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10) * power;
  if (step > 0 && std::isfinite(step)) {
    const double roundedFrom = std::floor(from / step) * step, roundedTo = std::ceil(to / step) * step;
    if (std::isfinite(roundedFrom) && std::isfinite(roundedTo)) {
      from = roundedFrom;
      to = roundedTo;
    }
  }
  return {from, to};
}

}  // namespace

MultiTrendCore::MultiTrendCore() : HostedChartCore(L"DtmDynamicTrend") {
  visible_ = false;  // until the stored properties are read
  for (auto& history : histories_) history = std::make_unique<ChartHistory>(kHistoryLength);
}

MultiTrendCore::~MultiTrendCore() = default;

// ---- site routines -------------------------------------------------------------------------------

void MultiTrendCore::StartTrend() {
  HWND own = OwnWindow().m_hWnd;
  enable_ = true;
  nextSample_ = CurrentChartTime(library_);
  PutDataMode(2);
  frame_ = std::make_unique<ChartFrame>(own, kMultiTrendViewer, L"MultiChartViewer", kMultiTrendButtons);
  viewer_ = &frame_->Viewer();
  buttons_ = &frame_->Buttons();
  chartUpdate_ = std::make_unique<ControlTimer>(own);
  chartUpdate_->SetInterval(kMultiTrendTimer);
  // A tick has no caller to hand a failure to: it is logged as the drawing logs its own.
  chartUpdate_->Timer = [this] {
    try {
      UpdateChart();
    } catch (...) {
      LogError(L"MultiTrend chartUpdate_Timer");
    }
  };
  dataRate_ = std::make_unique<ControlTimer>(own);
  dataRate_->SetInterval(kMultiTrendTimer);
  PutBackColor(static_cast<LONG>(GetContainerBackColor()));

  frame_->OnViewPortChanged([this] { CreateChart(); });
  viewer_->Events().MouseUp = [this](short, short, int, int) {
    MouseReleased();
    CreateChart();
  };
  buttons_->HandScroll().Events().Click = [this] { ButtonClicked(0); };
  buttons_->ZoomIn().Events().Click = [this] { ButtonClicked(1); };
  buttons_->ZoomOut().Events().Click = [this] { ButtonClicked(2); };
  buttons_->Home().Events().Click = [this] { ButtonClicked(3); };
  frame_->ScrollWithBars(false);
  frame_->FitTo(OwnWindow());
  window_ = TimeWindow{0, 0};
  zoomOutMode_ = zoomedIn_ = zoomInMode_ = false;
}

void MultiTrendCore::LayoutTrend() {
  CWnd& own = OwnWindow();
  if (own.m_hWnd == nullptr) return;
  logger_.Error(L"UserControl_Resize called");
  const SIZE size = KeepMinimumTrendSize(own);
  if (frame_) frame_->FitTo(own);
  logger_.Error(L"UserControl_Resize end" + std::to_wstring(size.cx) + L" " + std::to_wstring(size.cy));
}

void MultiTrendCore::StopTrend() {
  StopHosted();
  if (dataRate_) dataRate_->SetEnabled(false);
  if (chartUpdate_) chartUpdate_->SetEnabled(false);
  lastChart_.reset();
  drawn_.reset();
  trendNode_ = nullptr;
}

// ---- the trend definition ------------------------------------------------------------------------

void MultiTrendCore::PutTrendDataDef(IDispatch* node) {
  trendNode_ = node;
  ReadTrendNode();
}

bool MultiTrendCore::Included(const xml::Node& element, const wchar_t* attribute) {
  const std::optional<std::wstring> expression = element.getAttribute(attribute);
  if (!expression) return true;
  const std::wstring text = Trimmed(*expression);
  if (!dtm_) throw RuntimeError(DtmControls::kErrObjectNotSet);
  VARIANT_BOOL result = VARIANT_FALSE;
  DtmControls::RaiseIfFailed(dtm_->EvaluateExpression(com::Bstr(text).get(), &result));
  return text.empty() || result != VARIANT_FALSE;
}

void MultiTrendCore::ReadPair(const xml::Node& element, TrendPairSource& pair) {
  const bool high = Included(element, L"itemHiincludeIf");
  const bool low = Included(element, L"itemLowincludeIf");
  if (!high && !low) return;
  pair.colour = ColourAttributeText(RequiredAttribute(element, L"color"));
  pair.label = RequiredAttribute(element, L"label");
  if (high) pair.itemNameHigh = RequiredAttribute(element, L"itemNameHi");
  if (low) pair.itemNameLow = RequiredAttribute(element, L"itemNameLow");
}

void MultiTrendCore::ReadTrendNode() {
  ++definitionsRead_;
  const xml::Node node = DomNodeOf(trendNode_.get());
  if (node.isNull()) {
    logger_.Error(L"TrendNode is null for trend" + name_);
    return;
  }
  try {
    lowerRange_ = RequiredAttribute(node, L"lowerRange");
    upperRange_ = RequiredAttribute(node, L"upperRange");
    legend_ = RequiredAttribute(node, L"isLegend") == L"true";
    if (const xml::Node source = ChildNamed(node, L"trendSource")) {
      trend_.colour = ColourAttributeText(RequiredAttribute(source, L"color"));
      trend_.label = RequiredAttribute(source, L"label");
      trend_.itemName = RequiredAttribute(source, L"itemName");
    }
    if (const xml::Node range = ChildNamed(node, L"rangeSource")) ReadPair(range, range_);
    if (const xml::Node limit = ChildNamed(node, L"limitSource")) ReadPair(limit, limit_);
    if (const xml::Node alert = ChildNamed(node, L"alertSource")) ReadPair(alert, alert_);
  } catch (...) {
    LogError(L"Trend ReadTrendNode");
  }
}

void MultiTrendCore::PutItemValue(const Variant& value) {
  current_[kLine] = value;
  dataRate_->SetEnabled(true);
  UpdateChart();
}

void MultiTrendCore::UpdateChart() {
  // Once a chart is shown, the samples due are taken now, with the values
  // of this moment, and the drawing is left to the viewer: at once, or,
  // while painting is held, when it is next painted.
  if (lastChart_ == nullptr) {
    viewer_->UpdateViewPort(true, false);
    return;
  }
  SampleValues();
  // The time window moves on with each value or tick, as each drawing moves it.
  window_.Follow(times_.Newest(), kWindowWidth, 0);
  followed_ = true;
  viewer_->UpdateViewPortWhenSeen();
}

// ---- subscription ----------------------------------------------------------------------------------

std::optional<std::vector<std::wstring>> MultiTrendCore::SubscriptionItems() {
  try {
    return std::vector<std::wstring>{lowerRange_, upperRange_, L""};
  } catch (...) {
    LogError(L"MultiTrend IDtmDataSubscriptionControl_SubscriptionItems");
    return std::nullopt;
  }
}

void MultiTrendCore::UpdateSubscriptionValues(const std::wstring& name, const Variant& value) {
  try {
    // An end that is no finite number (NaN, an infinity in any spelling)
    // is kept as NaN: the drawing then leaves the value axis to the data.
    auto end = [](const Variant& v) {
      return IsNotANumber(v) ? std::numeric_limits<double>::quiet_NaN() : v.ToDouble();
    };
    if (name == lowerRange_) {
      axisLower_ = end(value);
    } else if (name == upperRange_) {
      axisUpper_ = end(value);
    }
  } catch (...) {
    LogError(L"MultiTrend IDtmDataSubscriptionControl_UpdateSubscriptionValues");
  }
}

// ---- sampling and drawing -------------------------------------------------------------------------

bool MultiTrendCore::SampleValues() {
  const double step = dataRate_->Interval() / 100.0;
  const DueSamples due = TakeDueSamples(nextSample_, CurrentChartTime(library_), step, kHistoryLength, false);
  if (due.count == 0) return false;
  // Every history moves with every sample, so that entry i of each belongs
  // to entry i of the times; a value that is empty or no number is a gap.
  times_.AppendRun(due.first, step, due.count);
  for (Line line : {kAlertHigh, kAlertLow, kLimitHigh, kLimitLow, kRangeHigh, kRangeLow, kLine})
    histories_[line]->AppendRun(SampleOf(current_[line]), 0, due.count);
  ++samplesTaken_;
  return true;
}

void MultiTrendCore::CreateChart() {
  try {
    DrawChart();
  } catch (...) {
    LogError(L"createChart ");
  }
}

void MultiTrendCore::DrawChart() {
  const bool sampled = SampleValues();
  const double last = times_.Newest();
  // The window moves a step per drawing; one whose value or tick moved it
  // already is not moved again when the drawing is made.
  if (sampled || !followed_) window_.Follow(last, kWindowWidth, 0);
  followed_ = false;

  const RECT r = platform::ui::WindowRectInParent(OwnWindow());
  const int w = PixelsToTwips(r.Width()), h = PixelsToTwips(r.Height());
  // A drawing of the same inputs as the last one would give the same
  // picture: the viewer keeps showing it.
  DrawingInputs inputs{w,          h,          xLabel_,    yLabel_,    samplesTaken_, definitionsRead_,
                       window_,    axisLower_, axisUpper_, fullLower_, fullUpper_,    viewer_->MouseUsage(),
                       viewer_->ZoomDirection(), viewer_->ViewPortTop(), viewer_->ViewPortHeight()};
  if (lastChart_ != nullptr && viewer_->Chart() == lastChart_ && drawn_ == inputs) return;

  std::shared_ptr<gfx::XYChart> chart = library_.CreateXYChart(w / 15, h / 15, 0xF4F4F4, 0, 0);
  chart->SetPlotArea(95, 65, static_cast<int>(w / 15.0 * 0.73), static_cast<int>(h / 15.0 * 0.59), 0xFFFFFF,
                     gfx::kColourNone, gfx::kColourNone, 0xCCCCCC, 0xCCCCCC);
  chart->SetPlotAreaOption(0);
  // The chart is titled by what its line shows ("Sensor 1"); the X label
  // ("Time") names the time axis under its labels. Without a line label the
  // X label titles the chart, as the definition gives nothing better.
  const bool lineTitle = !trend_.label.empty();
  chart->AddTitle(lineTitle ? trend_.label : xLabel_, L"arialbd.ttf", 12, gfx::kColourText, gfx::kColourTransparent,
                  gfx::kColourTransparent)
      .SetBoxBackground(0xDDDDDD, 0, library_.ShadingEffect(3, 8, 5));
  if (legend_) {
    // The entries in one row of 540 pixels between the title and the plot
    // area, below the row of mouse-mode buttons.
    gfx::Box& legend = chart->AddLegend(kLegendLeft, kLegendTop, false, L"arialbd.ttf", 9);
    legend.SetBoxBackground(gfx::ChartLibrary::LegendColourConstant, gfx::ChartLibrary::LegendColourConstant, 0);
    legend.SetLegendWidth(540);
  }
  gfx::Axis& values = chart->YAxis();
  gfx::Axis& times = chart->XAxis();
  values.SetAxisTitle(yLabel_, L"arialbd.ttf", 10, gfx::kColourText);
  // The time axis's title only where it fits between the time labels and
  // the horizontal scroll bar (17 pixels at the bottom).
  const double roomBelow = h / 15.0 - 17 - (65 + static_cast<int>(h / 15.0 * 0.59));
  if (lineTitle && roomBelow >= kTimeLabelsAndTitle) times.SetAxisTitle(xLabel_, L"arialbd.ttf", 10, gfx::kColourText);
  times.SetAxisTickSpacing(75, 15);
  times.SetAxisOption(0);
  values.SetAxisOption(0);

  if (last + kWindowWidth != gfx::kNoValue) {
    times.SetDateScale(window_.start, window_.end, (window_.end - window_.start) / 10, 0);
    times.SetAxisLabelFormat(L"{value|hh:nn:ss}");
    gfx::LineLayer& layer = chart->AddLineLayer(0, 0);
    layer.SetLineLayerOption(3);
    layer.AddDataSet(histories_[kLine]->Values(), gfx::ColourFromText(trend_.colour), trend_.label);
    layer.SetXData(times_.Values());
    times.SetAxisLabelStyle(L"SSERIFE.FON", 8, 0, 20);
    const struct {
      const TrendPairSource& pair;
      Line high, low;
    } pairs[] = {{range_, kRangeHigh, kRangeLow}, {limit_, kLimitHigh, kLimitLow}, {alert_, kAlertHigh, kAlertLow}};
    for (const auto& [pair, high, low] : pairs) {
      const gfx::Colour colour = gfx::ColourFromText(pair.colour);
      if (!pair.itemNameHigh.empty() && !pair.itemNameLow.empty()) {
        layer.AddDataSet(histories_[high]->Values(), colour, L"");
        layer.AddDataSet(histories_[low]->Values(), colour, pair.label);
      } else if (!pair.itemNameHigh.empty()) {
        layer.AddDataSet(histories_[high]->Values(), colour, pair.label);
      } else if (!pair.itemNameLow.empty()) {
        layer.AddDataSet(histories_[low]->Values(), colour, pair.label);
      }
    }
  }

  // The value axis.
  const bool captureFull = viewer_->ZoomDirection() == kDirectionHorizontal || fullLower_ == fullUpper_;
  // Range ends that are no finite numbers or equal give no scale: the
  // value axis follows the lines, the boundary lines among them.
  const bool rangeUsable = std::isfinite(axisLower_) && std::isfinite(axisUpper_) && axisLower_ != axisUpper_ &&
                           std::isfinite(axisUpper_ - axisLower_);
  if (viewer_->MouseUsage() == kMouseUsageDefault) {
    // The range items bound the value axis, unless the line's values (and
    // the boundary lines near them) lie outside the range or fill only a
    // small part of it: then the axis follows them, so that a value that
    // moves within a sliver of a wide range (21 degC on -200 ... 850,
    // 0.25 ohm on 0 ... 5000) reads as a line and not as a flat stroke at
    // the plot area's edge.
    const std::optional<std::pair<double, double>> around = rangeUsable ? ValueAxisAroundTheLine() : std::nullopt;
    if (around) {
      values.SetLinearScale(around->first, around->second, 0, 0);
    } else if (rangeUsable) {
      values.SetLinearScale(axisLower_, axisUpper_, (axisUpper_ - axisLower_) / 10, 0);
    }
    if (captureFull) {
      chart->LayoutChart();
      fullLower_ = values.GetAxisMinimum();
      fullUpper_ = values.GetAxisMaximum();
    }
  } else if (captureFull) {
    chart->LayoutChart();
    fullLower_ = values.GetAxisMinimum();
    fullUpper_ = values.GetAxisMaximum();
  } else {
    const double span = fullUpper_ - fullLower_;
    const double visibleLower = fullUpper_ - (viewer_->ViewPortTop() + viewer_->ViewPortHeight()) * span;
    const double visibleUpper = fullUpper_ - viewer_->ViewPortTop() * span;
    values.SetLinearScale(visibleLower, visibleUpper, 0, 0);
    values.SetAxisRounding(false, false);
    if (Outside(visibleUpper) || Outside(visibleLower)) values.SetAxisLabelFormat(L"{value|e5}");
  }
  chart->LayoutChart();
  if (Outside(values.GetAxisMaximum()) || Outside(values.GetAxisMinimum())) values.SetAxisLabelFormat(L"{value|e5}");

  viewer_->SetChart(chart);
  lastChart_ = std::move(chart);
  // The full range the drawing worked out is what the next one starts from.
  inputs.fullLower = fullLower_;
  inputs.fullUpper = fullUpper_;
  drawn_ = std::move(inputs);
}

std::optional<std::pair<double, double>> MultiTrendCore::ValueAxisAroundTheLine() const {
  const std::vector<double>& times = times_.Values();
  // The lowest and highest value a history holds inside the time window.
  auto extent = [&](Line line) -> std::optional<std::pair<double, double>> {
    const std::vector<double>& values = histories_[line]->Values();
    std::optional<std::pair<double, double>> found;
    for (std::size_t i = 0; i < values.size() && i < times.size(); ++i) {
      const double v = values[i];
      if (times[i] == gfx::kNoValue || times[i] < window_.start || !std::isfinite(v) || v == gfx::kNoValue) continue;
      if (v > kLargestAxisValue || v < -kLargestAxisValue) continue;
      found = found ? std::make_pair(std::min(found->first, v), std::max(found->second, v)) : std::make_pair(v, v);
    }
    return found;
  };
  const std::optional<std::pair<double, double>> line = extent(kLine);
  if (!line) return std::nullopt;
  auto [from, to] = AxisAround(line->first, line->second);
  // A boundary line near the value comes into view, so that the value is
  // seen against a limit it approaches; one far from it (a limit at the end
  // of the sensor's range) would flatten the line and stays out.
  const double reach = (to - from) * kBoundaryReach;
  double lower = line->first, upper = line->second;
  const struct {
    const TrendPairSource& pair;
    Line high, low;
  } pairs[] = {{range_, kRangeHigh, kRangeLow}, {limit_, kLimitHigh, kLimitLow}, {alert_, kAlertHigh, kAlertLow}};
  bool widened = false;
  for (const auto& [pair, high, low] : pairs) {
    for (const auto& [name, boundary] : {std::make_pair(&pair.itemNameHigh, high), std::make_pair(&pair.itemNameLow, low)}) {
      if (name->empty()) continue;
      const std::optional<std::pair<double, double>> b = extent(boundary);
      if (!b || b->first < from - reach || b->second > to + reach) continue;
      lower = std::min(lower, b->first);
      upper = std::max(upper, b->second);
      widened = true;
    }
  }
  if (widened) std::tie(from, to) = AxisAround(lower, upper);
  // Where the range items hold all of that and the lines fill a good part
  // of the range (a quarter or more), the range items bound the axis as
  // before there were values: the lines read well on it.
  const bool rangeHolds = axisLower_ < axisUpper_ && lower >= axisLower_ && upper <= axisUpper_;
  if (rangeHolds && upper - lower >= (axisUpper_ - axisLower_) * kRangeShare) return std::nullopt;
  return std::make_pair(from, to);
}

// ---- buttons, mouse and view port -----------------------------------------------------------------

void MultiTrendCore::ButtonClicked(int button) {
  switch (button) {
    case 0:  // HandScroll
      handScrollMode_ = true;
      viewer_->SetCursorShape(50);
      zoomOutMode_ = zoomInMode_ = false;
      break;
    case 1:  // zoomIn
      zoomOutMode_ = false;
      zoomInMode_ = true;
      handScrollMode_ = false;
      viewer_->SetCursorShape(51);
      break;
    case 2:  // ZoomOut
      zoomOutMode_ = true;
      viewer_->SetCursorShape(53);
      if (zoomedIn_) {
        viewer_->SetCursorShape(52);
        viewer_->SetMouseUsage(kMouseUsageZoomOut);
      }
      zoomInMode_ = handScrollMode_ = false;
      break;
    default:  // Home
      handScrollMode_ = false;
      viewer_->SetMouseUsage(kMouseUsageDefault);
      viewer_->SetCursorShape(1);
      zoomOutMode_ = zoomInMode_ = zoomedIn_ = false;
      FitViewPort();
      break;
  }
}

void MultiTrendCore::MouseReleased() {
  if (zoomInMode_) {
    viewer_->SetMouseUsage(kMouseUsageZoomIn);
    zoomedIn_ = true;
  } else if (zoomOutMode_) {
    if (zoomedIn_) viewer_->SetMouseUsage(kMouseUsageZoomOut);
  } else if (handScrollMode_) {
    viewer_->SetMouseUsage(kMouseUsageScrollOnDrag);
    viewer_->SetScrollDirection(kDirectionHorizontalVertical);
    viewer_->SetZoomDirection(kDirectionHorizontalVertical);
    zoomOutMode_ = zoomInMode_ = false;
  }
}

void MultiTrendCore::FitViewPort() {
  const double centre = viewer_->ViewPortTop() + viewer_->ViewPortHeight() / 2;
  const double ratio = viewer_->ViewPortWidth() / viewer_->ViewPortHeight();
  viewer_->SetViewPortHeight(ratio > 1 ? 1 : 1 / ratio);
  viewer_->SetViewPortTop(centre - viewer_->ViewPortHeight() / 2);
  viewer_->UpdateViewPort(true, false);
}

// ---- the COM side ------------------------------------------------------------------------------------

DTMMultiTrendControl::DTMMultiTrendControl() : Base(DtmControls::CLSID_DTMMultiTrendControl, kEventsIID) {}

HRESULT DTMMultiTrendControl::putref_TrendDataDef(IDispatch* node) {
  return DtmControls::ReturnErrors([&] { PutTrendDataDef(node); });
}

HRESULT DTMMultiTrendControl::put_ItemValue(VARIANT value) {
  return DtmControls::ReturnErrors([&] { PutItemValue(Variant(value)); });
}

HRESULT DTMMultiTrendControl::Boundary(Line line, const VARIANT& value) {
  return DtmControls::ReturnErrors([&] { PutBoundary(line, Variant(value)); });
}

HRESULT DTMMultiTrendControl::put_XLabel(BSTR text) {
  return DtmControls::ReturnErrors([&] { PutXLabel(com::BstrToWString(text)); });
}

HRESULT DTMMultiTrendControl::put_YLabel(BSTR text) {
  return DtmControls::ReturnErrors([&] { PutYLabel(com::BstrToWString(text)); });
}

HRESULT DTMMultiTrendControl::UpdateSubscriptionValues(BSTR name, VARIANT value) {
  return DtmControls::ReturnErrors(
      [&] { MultiTrendCore::UpdateSubscriptionValues(com::BstrToWString(name), Variant(value)); });
}

const DtmControls::MemberTable<DTMMultiTrendControl>& DTMMultiTrendControl::Table() {
  using C = DTMMultiTrendControl;
  using V = Variant;
  static const DtmControls::MemberTable<C> table = [] {
    DtmControls::MemberTable<C> t = ChartControlMembers<C>();
    t.Property(L"IDtmTrendControl_XLabel", [](C& c) { return V::Text(c.XLabel()); },
               [](C& c, const V& v) { c.PutXLabel(v.ToText()); })
        .Property(L"IDtmTrendControl_YLabel", [](C& c) { return V::Text(c.YLabel()); },
                  [](C& c, const V& v) { c.PutYLabel(v.ToText()); })
        .Property(L"IDtmTrendControl_ItemValue", [](C& c) { return c.Current(kLine); },
                  [](C& c, const V& v) { c.PutItemValue(v); })
        // Accepted and discarded; they read as empty texts.
        .Property(L"IDtmTrendControl_LowerRange", [](C&) { return V::Text(L""); }, [](C&, const V&) {})
        .Property(L"IDtmTrendControl_UpperRange", [](C&) { return V::Text(L""); }, [](C&, const V&) {});
    return t;
  }();
  return table;
}

}  // namespace controls
