/*
 * Draws one line from X and Y arrays into a chart viewer and exposes that drawing to a COM host.
 * The host's setters only store labels, range ends and copied array elements; nothing is drawn
 * until DrawChart runs, called by the host or by the frame's view port callback. Draw rebuilds the
 * whole chart each time and picks the axis scales from the viewer's mouse mode, using full ranges
 * remembered from an earlier drawing when zoomed. StartWaveForm must come before any drawing,
 * because it builds the frame that the viewer and button pointers point into.
 */
#include "controls/charts/WaveFormControl.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "controls/common/ErrorTrap.h"
#include "controls/library/ControlClasses.h"
#include "platform/com/safearray.h"

namespace controls {
namespace {

using DtmControls::RuntimeError;
using Variant = DtmControls::Variant;

constexpr RECT kWaveFormViewer{0, 0, 11055, 7215};
// Each RECT here holds left, top, width and height in twips, not right and bottom: the fifth
// starts at 10800 and is 255 wide, which ends at 11055, the viewer's width. Reading the last two
// values as edges would give the later buttons negative widths.
constexpr ChartButtonPlaces kWaveFormButtons{
    RECT{0, 0, 495, 495},    RECT{480, 0, 495, 495},     RECT{960, 0, 495, 495},
    RECT{1440, 0, 495, 495}, RECT{10800, 0, 255, 6975}, RECT{0, 6960, 11055, 255},
    3, 1, 2, 0, 5, 4};


// Gives exactly one number per element, gaps included, so index i still means the same sample in
// the X and Y lists.
std::vector<double> Numbers(const std::vector<Variant>& values) {
  std::vector<double> numbers;
  numbers.reserve(values.size());
  // A value that is no finite number (NaN, an infinity in any spelling) is
  // a gap in the line; one that is no number at all fails the drawing.
  for (const Variant& v : values)
    numbers.push_back(IsNotANumber(v) ? std::numeric_limits<double>::quiet_NaN() : NumberOrZero(v));
  return numbers;
}

// The elements of a one-dimensional array of variants or numbers, from its lower bound.
std::vector<Variant> ElementsOf(SAFEARRAY** values) {
  if (values == nullptr || *values == nullptr) throw RuntimeError(DtmControls::kErrTypeMismatch);
  SAFEARRAY* array = *values;
  if (SafeArrayGetDim(array) != 1) throw RuntimeError(DtmControls::kErrTypeMismatch);
  LONG lower = 0, upper = -1;
  DtmControls::RaiseIfFailed(SafeArrayGetLBound(array, 1, &lower));
  DtmControls::RaiseIfFailed(SafeArrayGetUBound(array, 1, &upper));
  VARTYPE type = VT_EMPTY;
  DtmControls::RaiseIfFailed(SafeArrayGetVartype(array, &type));
  std::vector<Variant> elements;
  // An empty array has an upper bound one below its lower bound, so the loop does not run and the
  // result is an empty list, whatever the element type. The index handed over is the array's own,
  // so an array from 1 to 3 is read at 1, 2 and 3.
  for (LONG i = lower; i <= upper; ++i) {
    switch (type) {
      case VT_VARIANT: {
        com::Variant element;
        DtmControls::RaiseIfFailed(SafeArrayGetElement(array, &i, element.get()));
        elements.emplace_back(std::move(element));
        break;
      }
      case VT_R8: {
        double v = 0;
        DtmControls::RaiseIfFailed(SafeArrayGetElement(array, &i, &v));
        elements.push_back(Variant::Double(v));
        break;
      }
      case VT_R4: {
        float v = 0;
        DtmControls::RaiseIfFailed(SafeArrayGetElement(array, &i, &v));
        elements.push_back(Variant::Single(v));
        break;
      }
      case VT_I4: {
        LONG v = 0;
        DtmControls::RaiseIfFailed(SafeArrayGetElement(array, &i, &v));
        elements.push_back(Variant::Long(v));
        break;
      }
      // Other element types, such as 16-bit integers, are refused rather than converted.
      default: throw RuntimeError(DtmControls::kErrTypeMismatch);
    }
  }
  return elements;
}

}  // namespace

WaveFormCore::WaveFormCore() : HostedChartCore(L"DTMWaveFormControl") {}

WaveFormCore::~WaveFormCore() = default;

void WaveFormCore::StartWaveForm() {
  HWND own = OwnWindow().m_hWnd;
  enable_ = true;
  PutDataMode(2);
  PutBackColor(static_cast<LONG>(GetContainerBackColor()));
  // viewer_ and buttons_ are plain pointers into frame_, so they have to be fetched again whenever
  // the frame is replaced.
  frame_ = std::make_unique<ChartFrame>(own, kWaveFormViewer, L"ChartViewer1", kWaveFormButtons);
  viewer_ = &frame_->Viewer();
  buttons_ = &frame_->Buttons();
  zoomOut_ = false;

  frame_->OnViewPortChanged([this] { DrawChart(); });
  frame_->UseDirectModes([this] { HomeClicked(); });
  frame_->ScrollWithBars(false);
}

void WaveFormCore::StopWaveForm() {
  StopHosted();
  // viewer_ is still null if StartWaveForm never got as far as building the frame.
  if (viewer_) viewer_->SetPicture(nullptr);
  lastChart_.reset();
  node_ = nullptr;
}

void WaveFormCore::HomeClicked() {
  try {
    // The mode goes back to the default before the view port is updated, so that a drawing set off
    // by the update takes the branch with the host's X range. Without both arrays no update is
    // requested, since Draw would only raise a type mismatch.
    viewer_->SetMouseUsage(kMouseUsageDefault);
    viewer_->SetCursorShape(1);
    if (xValues_ && yValues_) viewer_->UpdateViewPort(true, false);
  } catch (...) {
    LogError(L"Home_Click");
  }
}

void WaveFormCore::PutTrendDataDef(IDispatch* node) {
  node_ = node;
  // The node is kept even if reading it fails; such a failure is logged and not passed to the
  // caller.
  ReadTrendNode();
}

void WaveFormCore::ReadTrendNode() {
  const xml::Node node = DomNodeOf(node_.get());
  if (node.isNull()) {
    logger_.Error(L"TrendNode is null for trend" + name_);
    return;
  }
  try {
    // Both ranges are only required to be there; their values are not used for the scales. If
    // either read raises an error, the line colour stays as it was.
    RequiredAttribute(node, L"lowerRange");
    RequiredAttribute(node, L"upperRange");
    lineColour_ = ColourAttributeText(RequiredAttribute(node, L"lineColor"));
    RequiredAttribute(node, L"isLegend");
  } catch (...) {
    LogError(L"Trend ReadTrendNode");
  }
}

void WaveFormCore::DrawChart() {
  try {
    Draw();
  } catch (...) {
    LogError(L"Trend IDtmWaveFormControl_DrawChart");
  }
}

void WaveFormCore::Draw() {
  if (!xValues_ || !yValues_) throw RuntimeError(DtmControls::kErrTypeMismatch);  // the arrays were not given
  const std::vector<double> ys = Numbers(*yValues_);
  const std::vector<double> xs = Numbers(*xValues_);
  const RECT r = platform::ui::WindowRectInParent(OwnWindow());
  const int w = PixelsToTwips(r.Width()), h = PixelsToTwips(r.Height());
  // The sizes are in twips and 15 twips make a pixel at 96 dpi, so w / 15 is the width in pixels.
  // The plot area scales the same way: a window of 737 by 481 pixels is 11055 by 7215 twips,
  // giving a plot 552 pixels wide and 300 high, 76 from the top.
  std::shared_ptr<gfx::XYChart> chart = library_.CreateXYChart(w / 15, h / 15, 0xF4F4F4, 0, 0);
  chart->SetPlotArea(90, h / 94, w / 20, h / 24, 0xFFFFFF, gfx::kColourNone, gfx::kColourNone, 0xCCCCCC,
                     gfx::kColourTransparent);
  chart->SetPlotAreaOption(0);
  chart->AddTitle(title_, L"timesbi.ttf", 15, gfx::kColourText, gfx::kColourTransparent, gfx::kColourTransparent)
      .SetBoxBackground(0xDDDDDD, 0, library_.ShadingEffect(3, 8, 5));
  gfx::LineLayer& layer = chart->AddLineLayerWithData(ys, gfx::ColourFromText(lineColour_), L"", 0);
  layer.SetXData(xs);
  // The full Y range over every value (any number of them) that is a
  // finite number and no missing-sample marker; without any, the layout
  // chooses the scale.
  if (ys.empty()) throw RuntimeError(DtmControls::kErrSubscriptOutOfRange);
  double yMax = std::numeric_limits<double>::quiet_NaN(), yMin = yMax;
  for (double y : ys) {
    if (!std::isfinite(y) || y >= gfx::kNoValue) continue;
    // The first usable value has to replace the NaN directly: std::max and std::min return their
    // first argument when a comparison with NaN is false, so the NaN would otherwise stay for
    // good.
    yMax = std::isnan(yMax) ? y : std::max(yMax, y);
    yMin = std::isnan(yMin) ? y : std::min(yMin, y);
  }
  const double yMajor = yMax / 10;  // not above 0 for data without a positive maximum: chosen by the layout
  gfx::Axis& yAxis = chart->YAxis();
  gfx::Axis& xAxis = chart->XAxis();
  yAxis.SetAxisTitle(yLabel_, L"arialbd.ttf", 10, gfx::kColourText);
  const double xMajor = xUpper_.ToDouble() / 10;
  xAxis.SetAxisTitle(xLabel_, L"arialbd.ttf", 10, gfx::kColourText);

  const long mode = viewer_->MouseUsage();
  if (mode == kMouseUsageDefault) {
    xAxis.SetLinearScale(NumberOrZero(xLower_), NumberOrZero(xUpper_), xMajor, 0);
    yAxis.SetLinearScale(yMin, yMax, yMajor, 0);
    zoomOut_ = false;
  } else if (viewer_->ZoomDirection() != kDirectionHorizontal && fullXMin_ != fullXMax_) {
    const double top = viewer_->ViewPortTop(), height = viewer_->ViewPortHeight();
    const double left = viewer_->ViewPortLeft(), width = viewer_->ViewPortWidth();
    // The view port is given in fractions of the full picture, and its top counts downwards while
    // Y grows upwards, hence the subtraction from the maximum. With a full Y range of 0 to 100,
    // top 0.25 and height 0.5 show 25 to 75. X needs no such turn: 0 to 200 with left 0.5 and
    // width 0.25 shows 100 to 150.
    const double yFrom = fullYMax_ - (top + height) * (fullYMax_ - fullYMin_);
    const double yTo = fullYMax_ - top * (fullYMax_ - fullYMin_);
    const double xFrom = fullXMin_ + left * (fullXMax_ - fullXMin_);
    const double xTo = fullXMin_ + (left + width) * (fullXMax_ - fullXMin_);
    // Once a zoom-out has been drawn, a view port back at the top ends zooming: this drawing still
    // uses the zoomed scale, and the next one in default mode clears zoomOut_.
    if (top == 0 && zoomOut_) viewer_->SetMouseUsage(kMouseUsageDefault);
    yAxis.SetLinearScale(yFrom, yTo, 0, 0);
    // Without this the axis ends could be rounded to whole ticks and no longer match the view
    // port's edges.
    yAxis.SetAxisRounding(false, false);
    xAxis.SetLinearScale(xFrom, xTo, 0, 0);
    xAxis.SetAxisRounding(false, false);
    // The mode is read again instead of using the saved one, because the line above may just have
    // reset it.
    if (viewer_->MouseUsage() == kMouseUsageZoomOut) zoomOut_ = true;
  } else {
    // The axis ends exist only after the layout has run. They become the full ranges that later
    // zoomed drawings map onto, and until X has a real extent the zoom branch is not taken.
    chart->LayoutChart();
    fullYMin_ = yAxis.GetAxisMinimum();
    fullYMax_ = yAxis.GetAxisMaximum();
    fullXMin_ = xAxis.GetAxisMinimum();
    fullXMax_ = xAxis.GetAxisMaximum();
  }
  // The picture straight from the drawing, the very pixels its PNG reads
  // back to: no PNG of the whole picture is written and read back.
  viewer_->SetChart(chart);
  // Reached only when everything above succeeded, so a failed drawing leaves both the previous
  // chart and the picture in place.
  lastChart_ = std::move(chart);
}

// ---- the COM side ----------------------------------------------------------------------------------

DTMWaveFormControl::DTMWaveFormControl() : Base(DtmControls::CLSID_DTMWaveFormControl, kEventsIID) {}

HRESULT DTMWaveFormControl::put_XLabel(BSTR text) {
  return DtmControls::ReturnErrors([&] { PutXLabel(com::BstrToWString(text)); });
}
HRESULT DTMWaveFormControl::put_YLabel(BSTR text) {
  return DtmControls::ReturnErrors([&] { PutYLabel(com::BstrToWString(text)); });
}
HRESULT DTMWaveFormControl::put_title(BSTR text) {
  return DtmControls::ReturnErrors([&] { PutTitle(com::BstrToWString(text)); });
}
HRESULT DTMWaveFormControl::SetXUpperValue(VARIANT value) {
  return DtmControls::ReturnErrors([&] { PutXUpper(Variant(value)); });
}
HRESULT DTMWaveFormControl::SetXLowerValue(VARIANT value) {
  return DtmControls::ReturnErrors([&] { PutXLower(Variant(value)); });
}
HRESULT DTMWaveFormControl::SetXAxisValues(SAFEARRAY** values) {
  // The elements are copied before anything is stored, so an array that is refused leaves the
  // earlier values untouched.
  return DtmControls::ReturnErrors([&] { PutXValues(ElementsOf(values)); });
}
HRESULT DTMWaveFormControl::SetYAxisValues(SAFEARRAY** values) {
  return DtmControls::ReturnErrors([&] { PutYValues(ElementsOf(values)); });
}
HRESULT DTMWaveFormControl::DrawChart() {
  // The qualified name is needed, as a plain DrawChart would call this method again without end.
  // The core logs drawing errors itself, so the host does not learn of them from the result.
  return DtmControls::ReturnErrors([&] { WaveFormCore::DrawChart(); });
}
HRESULT DTMWaveFormControl::putref_TrendDataDef(IDispatch* node) {
  return DtmControls::ReturnErrors([&] { PutTrendDataDef(node); });
}

const DtmControls::MemberTable<DTMWaveFormControl>& DTMWaveFormControl::Table() {
  using C = DTMWaveFormControl;
  using V = Variant;
  // Built once, on the first call, by adding this control's own entries to the members shared by
  // the chart controls.
  static const DtmControls::MemberTable<C> table = [] {
    DtmControls::MemberTable<C> t = ChartControlMembers<C>();
    t.Property(L"IDtmWaveFormControl_title", [](C& c) { return V::Text(c.Title()); },
               [](C& c, const V& v) { c.PutTitle(v.ToText()); })
        .Method(L"IDtmWaveFormControl_DrawChart", [](C& c, std::vector<V>&) {
          c.WaveFormCore::DrawChart();
          return V();
        });
    return t;
  }();
  return table;
}

}  // namespace controls
