/*
 * Draws one device value as a line over a moving time axis, for two kinds of control that share
 * TrendCore: Trend and Dynamic. A new value comes in through SetDeviceValue or UpdateSubscription,
 * is stored, and a view port update leads to CreateChart, which draws from the paired histories
 * values_ and times_. Trend takes its due samples as part of drawing, while Dynamic takes them on
 * the dataRate_ timer that SetDeviceValue enables. Trend gets its value range from CalculateRange;
 * Dynamic widens its own while drawing. StartTrend has to run before values arrive, because it
 * creates the timers, the frame and the viewer these paths use.
 */
#include "controls/charts/TrendControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <limits>
#include <string>
#include <type_traits>

#include "controls/charts/GaugeControls.h"
#include "controls/common/ErrorTrap.h"
#include "controls/library/ControlClasses.h"
#include "platform/ui/dc.h"

namespace controls {
namespace {

using DtmControls::RuntimeError;
using Variant = DtmControls::Variant;

// The four numbers are left, top, width and height. The button places below must agree with them:
// the bar at 10320 is 255 wide and ends at 10575, and the one at 5520 is 255 high and ends at
// 5775.
constexpr RECT kTrendViewer{0, 0, 10575, 5775};
constexpr ChartButtonPlaces kTrendButtons{
    RECT{0, 0, 495, 375},    RECT{480, 0, 495, 375},     RECT{960, 0, 495, 375},
    RECT{1440, 0, 495, 375}, RECT{10320, 0, 255, 5535}, RECT{0, 5520, 10575, 255},
    2, 0, 1, 5, 4, 3};
// The same places as kTrendButtons; only the six closing numbers differ.
constexpr ChartButtonPlaces kDynamicButtons{
    RECT{0, 0, 495, 375},    RECT{480, 0, 495, 375},     RECT{960, 0, 495, 375},
    RECT{1440, 0, 495, 375}, RECT{10320, 0, 255, 5535}, RECT{0, 5520, 10575, 255},
    3, 5, 4, 0, 1, 2};
// In milliseconds. The sample step is derived from it as well, 2.5 s for Trend and 0.25 s for
// Dynamic, so a change here also changes how finely the histories are sampled.
constexpr unsigned kTrendTimer = 250;

std::wstring NumberText(const Variant& value) { return value.IsEmpty() ? L"" : value.ToText(); }

// The number in the form "0.00", as long as the number needs (a value of
// 1E+300 has 301 digits before the point).
std::wstring TwoDecimals(double value) {
  // The first call only measures. For 1.5 it returns 4, the length of "1.50" without the
  // terminating null, so the buffer gets 5 characters and is cut back to 4 after the second call.
  const int length = std::snprintf(nullptr, 0, "%.2f", value);
  if (length <= 0) return L"";
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.2f", value);
  text.resize(static_cast<std::size_t>(length));
  return std::wstring(text.begin(), text.end());
}

}  // namespace

TrendCore::TrendCore(TrendKind kind)
    : ChartItemCore(kind == TrendKind::Trend ? L"DTMDataTrendControl" : L"DtmDynamicTrend"),
      kind_(kind),
      values_(std::make_unique<ChartHistory>(HistoryLength())),
      times_(std::make_unique<ChartHistory>(HistoryLength())) {
  // Both ends start at zero, an empty range, which DrawChart widens around the first numeric value
  // it meets.
  if (kind_ == TrendKind::Dynamic) {
    window_ = TimeWindow{gfx::kNoValue, gfx::kNoValue};
    rangeLower_ = Variant::Double(0);
    rangeUpper_ = Variant::Double(0);
  }
}

TrendCore::~TrendCore() = default;

// ---- site routines -------------------------------------------------------------------------------

void TrendCore::StartTrend() {
  HWND own = OwnWindow().m_hWnd;
  StartItem();
  PutSource(0);
  PutDataMode(2);
  PutBackColor(static_cast<LONG>(GetContainerBackColor()));
  // The first sample falls due at the start of the control, so the time before it is not filled
  // with samples.
  nextSample_ = CurrentChartTime(library_);
  frame_ = std::make_unique<ChartFrame>(own, kTrendViewer, L"ChartViewer1",
                                        kind_ == TrendKind::Trend ? kTrendButtons : kDynamicButtons);
  // Viewer and buttons belong to frame_; these pointers are valid only as long as it lives.
  viewer_ = &frame_->Viewer();
  buttons_ = &frame_->Buttons();
  chartUpdate_ = std::make_unique<ControlTimer>(own);
  chartUpdate_->SetInterval(kTrendTimer);
  dataRate_ = std::make_unique<ControlTimer>(own);
  dataRate_->SetInterval(kTrendTimer);
  // Only Dynamic samples on the tick. Trend reads just the interval of this timer, in
  // SampleValues.
  if (kind_ == TrendKind::Dynamic) dataRate_->Timer = [this] { SampleTick(); };

  // This hook is what turns an UpdateViewPort call elsewhere in the class into a drawing.
  frame_->OnViewPortChanged([this] { CreateChart(); });
  frame_->UseDirectModes([this] {
    viewer_->SetMouseUsage(kMouseUsageDefault);
    viewer_->SetCursorShape(1);
  });
  frame_->ScrollWithBars(true);
  frame_->FitTo(OwnWindow());
}

void TrendCore::LayoutTrend() {
  if (OwnWindow().m_hWnd == nullptr) return;
  // The minimum size is enforced first, so that the frame is fitted to the size the window ends up
  // with.
  KeepMinimumTrendSize(OwnWindow());
  if (frame_) frame_->FitTo(OwnWindow());
}

// Dropping lastChart_ and drawn_ together with the picture makes sure that a later drawing is not
// skipped as equal to the one removed here.
void TrendCore::StopTrend() {
  StopItem();
  if (dataRate_) dataRate_->SetEnabled(false);
  if (viewer_) viewer_->SetPicture(nullptr);
  lastChart_.reset();
  drawn_.reset();
}

void TrendCore::InitMore() {
  if (kind_ == TrendKind::Trend) {
    widestLower_ = Variant::Double(0);
    widestUpper_ = Variant::Double(0);
  }
}

// ---- members -------------------------------------------------------------------------------------

void TrendCore::PutVisible(bool visible) {
  visible_ = visible;
  // The flag is kept even while there is no frame to show or hide.
  if (frame_) frame_->Show(visible);
  NotifyChanged(L"IDtmControl_Visible");
}

// A value that cannot be stored is handled by kind: Dynamic lets the exception reach the caller,
// Trend logs it and returns normally. In SetDeviceValue a failed store therefore skips the timer
// and the redraw for Dynamic, while Trend still enables its timer.
void TrendCore::PutValue(const Variant& value) {
  if (kind_ == TrendKind::Dynamic) {
    StoreValue(value);
    return;
  }
  try {
    StoreValue(value);
  } catch (...) {
    LogError(L"IDTMDataControl_Value");
  }
}

void TrendCore::SetDeviceValue(const Variant& value) {
  try {
    PutValue(value);
    dataRate_->SetEnabled(true);
    // Trend is not redrawn here; UpdateSubscription does that for it.
    if (kind_ == TrendKind::Dynamic) viewer_->UpdateViewPort(true, false);
  } catch (...) {
    LogError(kind_ == TrendKind::Trend ? L"Data TrendControl IDTMDataControl_SetDeviceValue"
                                       : L"Dynamic Trend IDTMDataControl_SetDeviceValue");
  }
}

void TrendCore::PutDataItemDef(IDispatch* node) {
  itemNode_ = node;
  if (kind_ == TrendKind::Dynamic) {
    // The item is read before its description is looked up, and the text is set before the tool
    // tip is created.
    ReadDataItem();
    toolTipText_ = resources_.GetResourceString(item_.Description.str());
    // The two window arguments are the control's own window; it is added once.
    CreateTooltip({OwnWindow().m_hWnd}, L"DynamicTrend");
  }
  NotifyChanged(L"IDTMDataControl_DataItemDef");
}

std::optional<std::vector<std::wstring>> TrendCore::SubscriptionItems() {
  if (kind_ == TrendKind::Trend) return std::vector<std::wstring>{unit_, L"", L"", name_};
  return std::vector<std::wstring>{unit_, name_};
}

void TrendCore::UpdateSubscription(const std::wstring& name, const Variant& value) {
  if (kind_ == TrendKind::Trend) {
    if (name == unit_) {
      unitCode_ = value;
    } else if (name == name_) {
      // The range is widened before the value is stored and drawn, so that the redraw below
      // already has room for it.
      CalculateRange(value);
      SetDeviceValue(value);
    }
    // Trend redraws for a new unit too. Dynamic shows a new unit with its next drawing.
    viewer_->UpdateViewPort(true, false);
    return;
  }
  try {
    if (name == unit_) {
      unitCode_ = value;
    } else if (name == name_) {
      SetDeviceValue(value);
    }
  } catch (...) {
    LogError(L"DynamicTrend Control IDtmDataSubscriptionControl_UpdateSubscriptionValues");
  }
}

// Keeps a range of 15 % either side of the value that only widens from one value to the next. A
// first value of 100 gives 85 to 115; a following 200 asks for 170 to 230, so the lower end stays
// 85 and the upper end becomes 230.
void TrendCore::CalculateRange(const Variant& value) {
  // A value that is no finite number leaves the range as it was.
  if (IsNotANumber(value)) return;
  const double v = value.ToDouble();
  if (!std::isfinite(v)) return;
  constexpr double kLargest = std::numeric_limits<double>::max();
  // The absolute value keeps the ends in order for negative input: -100 gives -115 to -85. Zero
  // gets -2 to 2, since 15 % of it would be an empty range. The limits stop the ends of huge
  // values from overflowing to infinity.
  const double lower = v == 0 ? -2 : std::max(-kLargest, v - 0.15 * std::fabs(v));
  const double upper = v == 0 ? 2 : std::min(kLargest, v + 0.15 * std::fabs(v));
  // The first value sets the range outright. Compared with the zeros from InitMore, a first value
  // of 100 would leave the lower end at 0 instead of 85.
  if (!rangeInitialised_) {
    rangeLower_ = widestLower_ = Variant::Double(lower);
    rangeUpper_ = widestUpper_ = Variant::Double(upper);
    rangeInitialised_ = true;
    logger_.Error(L" GAUGE Prev Value Initialized for " + name_);
    return;
  }
  // Taken now because the branches below may overwrite the ends, and the log is to show the
  // previous ones.
  const std::wstring widestLowerText = NumberText(widestLower_), widestUpperText = NumberText(widestUpper_);
  if (NumberOrZero(widestLower_) < lower) {
    // Assigned even though the widest end has not changed, because DrawChart may have replaced
    // rangeLower_ with the end of an automatic axis.
    rangeLower_ = widestLower_;
    logger_.DebugL(L" GAUGE Prev Lower value taken for " + name_ + L" Prev Value= " + widestLowerText +
                   L" Currnet Value= " + Variant::Double(lower).ToText());
  } else {
    rangeLower_ = widestLower_ = Variant::Double(lower);
    logger_.DebugL(L" GAUGE Current Lower value taken for " + name_ + L" Prev Value= " + widestLowerText +
                   L" Currnet Value= " + Variant::Double(lower).ToText());
  }
  if (NumberOrZero(widestUpper_) > upper) {
    rangeUpper_ = widestUpper_;
    logger_.DebugL(L" GAUGE Prev Upper value taken for " + name_ + L"Prev Value = " + widestUpperText +
                   L" Currnet Value= " + Variant::Double(upper).ToText());
  } else {
    rangeUpper_ = widestUpper_ = Variant::Double(upper);
    logger_.DebugL(L" GAUGE Current Upper value taken for " + name_ + L"Prev Value = " + widestUpperText +
                   L" Currnet Value= " + Variant::Double(upper).ToText());
  }
}

// A tenth of the range: 85 to 115 gives 3. Zero means nothing is cached, so an empty range is
// calculated again at the next call.
double TrendCore::yMajorTick() {
  if (tickCache_ != 0) return tickCache_;
  tickCache_ = (NumberOrZero(rangeUpper_) - NumberOrZero(rangeLower_)) / 10;
  return tickCache_;
}

std::wstring TrendCore::GetUnitLabel() const {
  const std::wstring code = unitCode_.IsNull() || unitCode_.IsEmpty() ? L"" : unitCode_.ToText();
  std::wstring label = code;
  // A separate flag is needed because a matched entry's text may equal its code. With several
  // matching entries the last one wins.
  bool matched = false;
  if (enumeration_ && !unitCode_.IsNull()) {
    for (std::size_t i = 0; i + 1 < enumeration_->size(); ++i) {
      if ((*enumeration_)[i].code.str() == code) {
        label = (*enumeration_)[i].Local.str();
        matched = true;
      }
    }
  }
  // Without a match Dynamic shows a fixed text, whereas Trend shows the code itself.
  if (kind_ == TrendKind::Dynamic && !matched && !code.empty()) return L"Unknown Units";
  return label;
}

// ---- sampling --------------------------------------------------------------------------------------

void TrendCore::AppendSamples(std::size_t count, double first, double step) {
  if (count == 0) return;
  const Variant value = Value();
  // The value is converted before either history is touched, so an exception leaves both unchanged
  // and SampleTick can still append gaps for the same moments.
  const double sample = IsNotANumber(value) ? gfx::kNoValue : SampleOf(value);
  // Both runs have the same count, which keeps value and time paired by position. Three samples
  // from 10 with a step of 0.25 store the value three times, at 10, 10.25 and 10.5.
  values_->AppendRun(sample, 0, count);
  times_->AppendRun(first, step, count);
}

void TrendCore::SampleValues() {
  // 250 / 100 gives a step of 2.5 s of chart time.
  const double step = dataRate_->Interval() / 100.0;
  const DueSamples due = TakeDueSamples(nextSample_, CurrentChartTime(library_), step, HistoryLength(), false);
  AppendSamples(due.count, due.first, step);
}

void TrendCore::SampleTick() {
  const double step = dataRate_->Interval() / 1000.0;
  // Taken outside the try because the handler needs the same count and first moment.
  const DueSamples due = TakeDueSamples(nextSample_, CurrentChartTime(library_), step, HistoryLength(), true);
  try {
    AppendSamples(due.count, due.first, step);
  } catch (...) {
    // A tick has no caller to hand a failure to: a value it cannot read
    // (Null, an object) is logged as the value's other paths log theirs, and
    // the moments due are gaps in the line, so that the time axis moves on.
    LogError(L"Dynamic Trend dataRate_Timer");
    if (due.count == 0) return;
    values_->AppendRun(gfx::kNoValue, 0, due.count);
    times_->AppendRun(due.first, step, due.count);
  }
}

// ---- drawing ---------------------------------------------------------------------------------------

void TrendCore::CreateChart() {
  try {
    DrawChart();
  } catch (...) {
    LogError(L"createChart ");
  }
}

void TrendCore::DrawChart() {
  const bool dynamic = kind_ == TrendKind::Dynamic;
  const RECT r = platform::ui::WindowRectInParent(OwnWindow());
  const int w = PixelsToTwips(r.Width()), h = PixelsToTwips(r.Height());
  if (dynamic) {
    // The range follows the value, 15 units either side, and only grows.
    const Variant value = Value();
    if (!IsNotANumber(value)) {
      const double v = value.ToDouble();
      if (v - 15 < NumberOrZero(rangeLower_)) rangeLower_ = Variant::Double(v - 15);
      if (v + 15 > NumberOrZero(rangeUpper_)) rangeUpper_ = Variant::Double(v + 15);
    }
  } else {
    // Has to come before the newest time is read below, or the window would lag behind the samples
    // just due.
    SampleValues();
  }
  // Seconds: ten minutes for Dynamic, one hour for Trend.
  const double width = dynamic ? 600 : 3600;
  const double last = times_->Newest();
  window_.Follow(last, width, dynamic ? gfx::kNoValue : 0);

  // Whatever the picture depends on must be listed here, or a change to it would not be drawn. The
  // histories only change by appending, so the appended count stands for their content.
  DrawingInputs inputs{w,
                       h,
                       resources_.GetResourceString(caption_),
                       GetUnitLabel(),
                       values_->Appended(),
                       window_.start,
                       window_.end,
                       NumberOrZero(rangeLower_),
                       NumberOrZero(rangeUpper_),
                       viewer_->ViewPortTop(),
                       viewer_->ViewPortHeight(),
                       viewer_->MouseUsage(),
                       viewer_->ZoomDirection()};
  // The viewer must also still hold the last chart; equal inputs alone would not bring back a
  // picture that was replaced or removed.
  if (lastChart_ != nullptr && viewer_->Chart() == lastChart_ && drawn_ == inputs) return;

  std::shared_ptr<gfx::XYChart> chart = library_.CreateXYChart(w / 15, h / 15, 0xF4F4F4, 0, 0);
  // The left margin takes the wider of the visible range's ends in the form "0.00".
  auto visible = [&](double& lower, double& upper) {
    const double lo = NumberOrZero(rangeLower_), hi = NumberOrZero(rangeUpper_);
    // The view port is a fraction of the range measured from the top. For a range of 0 to 100, a
    // top of 0.25 and a height of 0.5 show 25 to 75.
    lower = hi - (viewer_->ViewPortTop() + viewer_->ViewPortHeight()) * (hi - lo);
    upper = hi - viewer_->ViewPortTop() * (hi - lo);
  };
  double visibleLower = 0, visibleUpper = 0;
  visible(visibleLower, visibleUpper);
  // The margin never takes more than half the plot area's width: the
  // labels of huge values are written in scientific form, far narrower.
  const int margin = std::min(
      static_cast<int>(std::max(platform::ui::MeasureText(nullptr, TwoDecimals(visibleLower)).cx,
                                platform::ui::MeasureText(nullptr, TwoDecimals(visibleUpper)).cx)),
      static_cast<int>(w / 17.0f / 2));
  // The margin is added to the left edge and taken off the width, so the right edge stays in place
  // whatever the label width.
  chart->SetPlotArea(margin + 75, static_cast<int>(h / 94.0f), static_cast<int>(w / 17.0f - static_cast<float>(margin)),
                     static_cast<int>(h / 24.0f), 0xFFFFFF, gfx::kColourNone, gfx::kColourNone, 0xCCCCCC, 0xCCCCCC);
  chart->SetPlotAreaOption(0);
  chart->AddTitle(inputs.title, L"", 13, 0xFFFFFF, 0x033166, gfx::kColourTransparent);
  gfx::Axis& values = chart->YAxis();
  gfx::Axis& times = chart->XAxis();
  values.SetAxisTitle(inputs.unitLabel, L"arialbd.ttf", 10, gfx::kColourText);
  times.SetAxisTickSpacing(75, 15);
  times.SetAxisOption(2);
  values.SetAxisOption(2);
  values.SetAxisLabelFormat(L"{value|P4}");

  // Otherwise the chart gets neither time scale nor line, but still has its title and value axis.
  if (last + width != gfx::kNoValue) {
    // Ten intervals across the window: 360 s each for one hour, 60 s each for ten minutes.
    times.SetDateScale(window_.start, window_.end, (window_.end - window_.start) / 10, 0);
    times.SetAxisLabelFormat(L"{value|hh:nn:ss}");
    gfx::LineLayer& layer = chart->AddLineLayer(0, 0);
    layer.SetXData(times_->Values());
    times.SetAxisLabelStyle(L"SSERIFE.FON", 8, 0, 20);
    const std::wstring name = chart->FormatValue(
        values_->Newest(), dynamic ? L"<*bgColor=FFCCCC*> {value|2} " : L"Software: <*bgColor=FFCCCC*> {value|2} ");
    layer.AddDataSet(values_->Values(), 0xFF0000, name);
  }

  // The value scale: laid out automatically while the range is empty.
  if (viewer_->ZoomDirection() == kDirectionHorizontal || NumberOrZero(rangeLower_) == NumberOrZero(rangeUpper_)) {
    chart->LayoutChart();
    // The automatic ends become the range, so later drawings and yMajorTick start from them. The
    // inputs recorded for this drawing still hold the old range, so the next call draws again if
    // the ends differ.
    rangeLower_ = Variant::Double(values.GetAxisMinimum());
    rangeUpper_ = Variant::Double(values.GetAxisMaximum());
  } else {
    // The default mouse mode shows the whole range; the other modes show only the part inside the
    // view port.
    if (viewer_->MouseUsage() == kMouseUsageDefault) {
      values.SetLinearScale(NumberOrZero(rangeLower_), NumberOrZero(rangeUpper_), 0, 0);
    } else {
      visible(visibleLower, visibleUpper);
      values.SetLinearScale(visibleLower, visibleUpper, 0, 0);
    }
    values.SetAxisRounding(true, false);
  }

  // The picture straight from the drawing, the very pixels its PNG reads
  // back to, in the memory of the picture it replaces: a trend drawn for
  // every value neither writes and reads a PNG of its whole picture nor
  // asks for new memory.
  drawn_.reset();
  // With drawn_ empty during the exchange, an error in SetChart makes the next call draw again.
  // The inputs are recorded last, once the viewer holds the chart.
  viewer_->SetChart(chart);
  lastChart_ = std::move(chart);
  drawn_ = std::move(inputs);
}

// ---- the COM side ----------------------------------------------------------------------------------

template <class Self>
const DtmControls::MemberTable<Self>& TrendObject<Self>::Table() {
  using V = Variant;
  // Built once for each control type, on the first call.
  static const DtmControls::MemberTable<Self> table = [] {
    DtmControls::MemberTable<Self> t = ChartItemMembers<Self>(true, false);
    // An ordinary if, so the body is compiled for both control types and the members it names must
    // exist in both, although only DTMDataTrendControl gets the entries.
    if (std::is_same_v<Self, DTMDataTrendControl>) {
      t.Method(L"CalculateRange",
               [](Self& c, std::vector<V>& a) {
                 if (a.size() != 1) throw RuntimeError(DtmControls::kErrInvalidProcedureCall);
                 c.CalculateRange(a[0]);
                 return V();
               })
          .Property(L"yMajorTick", [](Self& c) { return V::Double(c.yMajorTick()); });
    }
    return t;
  }();
  return table;
}

DTMDataTrendControl::DTMDataTrendControl()
    : TrendObject(DtmControls::CLSID_DTMDataTrendControl, kEventsIID, TrendKind::Trend) {}

DTMDynamicTrendControl::DTMDynamicTrendControl()
    : TrendObject(DtmControls::CLSID_DTMDynamicTrendControl, kEventsIID, TrendKind::Dynamic) {}

// Table() is defined in this source file, so it is instantiated here for both controls; another
// control type built on TrendObject needs its own line.
template class TrendObject<DTMDataTrendControl>;
template class TrendObject<DTMDynamicTrendControl>;

}  // namespace controls
