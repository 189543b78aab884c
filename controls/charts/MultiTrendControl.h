// The multi-trend control (DTMMultiTrendControl): one device value and up to
// three pairs of boundary values (range, limit, alert) sampled every 2.5 s
// of chart time into fixed histories of 1500 samples and drawn as lines over
// a one-hour time axis that moves on with the newest sample. What it shows is
// named by a dtmTrend definition the page hands it; the value axis follows
// the definition's two range items. Four option buttons choose the viewer's
// mouse mode and two scroll bars move its view port.
//
// Home thread: the user-interface thread of the page; nothing is locked.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/charts/ChartItemCore.h"
#include "controls/charts/ChartObject.h"
#include "controls/charts/TrendParts.h"
#include "controls/common/Logger.h"
#include "controls/common/ResourceManager.h"
#include "controls/common/UserControlPropertyBag.h"
#include "controls/entry/EntryControlClasses.h"

namespace controls {

// One trend line: its label, colour (decimal text) and item.
struct TrendLineSource {
  std::wstring label, itemName, colour;
};
// One pair of boundary lines.
struct TrendPairSource {
  std::wstring label, colour, itemNameHigh, itemNameLow;
};

class MultiTrendCore : public HostedChartCore {
 public:
  // The histories' order.
  enum Line { kLine, kRangeHigh, kRangeLow, kAlertHigh, kAlertLow, kLimitHigh, kLimitLow, kLines };
  static constexpr std::size_t kHistoryLength = 1500;

  MultiTrendCore();
  ~MultiTrendCore() override;

  // ---- IDtmTrendControl ----------------------------------------------------------
  IDispatch* TrendDataDef() const { return trendNode_.get(); }
  void PutTrendDataDef(IDispatch* node);
  const Variant& Current(Line line) const { return current_[line]; }
  // The line value: kept, the data-rate timer enabled, the view port updated (a drawing).
  void PutItemValue(const Variant& value);
  void PutBoundary(Line line, const Variant& value) { current_[line] = value; }
  const std::wstring& XLabel() const { return xLabel_; }
  void PutXLabel(const std::wstring& text) { xLabel_ = text; }
  const std::wstring& YLabel() const { return yLabel_; }
  void PutYLabel(const std::wstring& text) { yLabel_ = text; }

  // ---- IDtmDataSubscriptionControl --------------------------------------------------
  std::optional<std::vector<std::wstring>> SubscriptionItems();
  void UpdateSubscriptionValues(const std::wstring& name, const Variant& value);

  // ---- what tests and the drawing read ------------------------------------------------
  const ChartHistory& History(Line line) const { return *histories_[line]; }
  const ChartHistory& TimeHistory() const { return times_; }
  double NextSampleTime() const { return nextSample_; }
  const TimeWindow& TimeAxisWindow() const { return window_; }
  double AxisLower() const { return axisLower_; }
  double AxisUpper() const { return axisUpper_; }
  bool Legend() const { return legend_; }
  const std::wstring& LowerRangeItem() const { return lowerRange_; }
  const std::wstring& UpperRangeItem() const { return upperRange_; }
  const TrendLineSource& TrendSource() const { return trend_; }
  const TrendPairSource& RangeSource() const { return range_; }
  const TrendPairSource& LimitSource() const { return limit_; }
  const TrendPairSource& AlertSource() const { return alert_; }
  bool ZoomedIn() const { return zoomedIn_; }
  ChartViewerField& Viewer() { return *viewer_; }
  ChartButtons& Buttons() { return *buttons_; }
  ControlTimer& DataRateTimer() { return *dataRate_; }
  ControlTimer& ChartUpdateTimer() { return *chartUpdate_; }
  // The chart of the last drawing without error (null before).
  const gfx::XYChart* LastChart() const { return lastChart_.get(); }

  // Draws the chart from the histories into the viewer; an error is logged
  // and leaves the viewer's chart.
  void CreateChart();
  // Takes the samples due since the last one (each drawing runs it first):
  // one per 2.5 s step, at most as many as the histories hold.
  // Takes the samples due; true when it took any.
  bool SampleValues();

 protected:

  // Site routines.
  void StartTrend();
  void LayoutTrend();
  void StopTrend();

 private:
  // What a drawing is made of besides the fixed definition: equal inputs
  // give an equal picture.
  struct DrawingInputs {
    int width, height;
    std::wstring xLabel, yLabel;
    std::uint64_t samplesTaken, definitionsRead;
    TimeWindow window;
    double axisLower, axisUpper, fullLower, fullUpper;
    long mouseUsage, zoomDirection;
    double viewPortTop, viewPortHeight;
    // Range ends that are both NaN (no usable end) are alike.
    static bool Same(double a, double b) { return a == b || (a != a && b != b); }
    bool operator==(const DrawingInputs& other) const {
      return width == other.width && height == other.height && xLabel == other.xLabel && yLabel == other.yLabel &&
             samplesTaken == other.samplesTaken && definitionsRead == other.definitionsRead &&
             window.start == other.window.start && window.end == other.window.end &&
             Same(axisLower, other.axisLower) && Same(axisUpper, other.axisUpper) && fullLower == other.fullLower && fullUpper == other.fullUpper &&
             mouseUsage == other.mouseUsage && zoomDirection == other.zoomDirection &&
             viewPortTop == other.viewPortTop && viewPortHeight == other.viewPortHeight;
    }
  };

  void ReadTrendNode();
  void ReadPair(const xml::Node& element, TrendPairSource& pair);
  bool Included(const xml::Node& element, const wchar_t* attribute);
  void DrawChart();
  // A timer tick's or a new value's drawing.
  void UpdateChart();
  // The value axis's ends around the line's values inside the time window
  // and the boundary lines near them; none when the line has no value there
  // or when they fill a good part of the range items' span.
  std::optional<std::pair<double, double>> ValueAxisAroundTheLine() const;
  void FitViewPort();
  void ButtonClicked(int button);
  void MouseReleased();

  com::ComPtr<IDispatch> trendNode_;
  std::wstring lowerRange_, upperRange_;
  double axisLower_ = 0, axisUpper_ = 0;
  double fullLower_ = 0, fullUpper_ = 0;
  bool legend_ = false;
  std::wstring xLabel_, yLabel_;
  TrendLineSource trend_;
  TrendPairSource range_, limit_, alert_;
  std::array<Variant, kLines> current_;
  ChartHistory times_{kHistoryLength};
  std::array<std::unique_ptr<ChartHistory>, kLines> histories_;
  double nextSample_ = 0;
  TimeWindow window_{0, 0};
  bool zoomInMode_ = false, zoomOutMode_ = false, handScrollMode_ = false, zoomedIn_ = false;

  gfx::ChartLibrary library_;
  ChartViewerField* viewer_ = nullptr;  // in frame_
  ChartButtons* buttons_ = nullptr;     // in frame_
  std::unique_ptr<ControlTimer> chartUpdate_, dataRate_;
  std::shared_ptr<gfx::XYChart> lastChart_;
  // Counted as they change the drawing: sample runs taken, definitions read.
  std::uint64_t samplesTaken_ = 0, definitionsRead_ = 0;
  std::optional<DrawingInputs> drawn_;  // those of the last drawing (none before)
  // The time window has followed the samples taken since the last drawing
  // (a value or tick whose drawing was left to the paint moves it on, as
  // its drawing would have).
  bool followed_ = false;
};

class DTMMultiTrendControl
    : public ChartControlObject<DTMMultiTrendControl, MultiTrendCore, IDtmTrendControl, IDtmDataSubscriptionControl> {
  using Base = ChartControlObject<DTMMultiTrendControl, MultiTrendCore, IDtmTrendControl, IDtmDataSubscriptionControl>;

 public:
  static constexpr IID kEventsIID{0x3C91D5A2, 0x7E04, 0x4A6B, {0x9D, 0x17, 0x52, 0xB8, 0x0E, 0x6F, 0xC3, 0x41}};
  DTMMultiTrendControl();

  // IDtmTrendControl
  HRESULT get_TrendDataDef(IDispatch** node) override { return ChartOut::Object(TrendDataDef(), node); }
  HRESULT putref_TrendDataDef(IDispatch* node) override;
  HRESULT get_ItemValue(VARIANT* value) override { return ChartOut::Value(Current(kLine), value); }
  HRESULT put_ItemValue(VARIANT value) override;
  HRESULT get_RangeHighValue(VARIANT* value) override { return ChartOut::Value(Current(kRangeHigh), value); }
  HRESULT put_RangeHighValue(VARIANT value) override { return Boundary(kRangeHigh, value); }
  HRESULT get_RangeLowValue(VARIANT* value) override { return ChartOut::Value(Current(kRangeLow), value); }
  HRESULT put_RangeLowValue(VARIANT value) override { return Boundary(kRangeLow, value); }
  HRESULT get_AlertHighValue(VARIANT* value) override { return ChartOut::Value(Current(kAlertHigh), value); }
  HRESULT put_AlertHighValue(VARIANT value) override { return Boundary(kAlertHigh, value); }
  HRESULT get_AlertLowValue(VARIANT* value) override { return ChartOut::Value(Current(kAlertLow), value); }
  HRESULT put_AlertLowValue(VARIANT value) override { return Boundary(kAlertLow, value); }
  HRESULT get_LimitHighValue(VARIANT* value) override { return ChartOut::Value(Current(kLimitHigh), value); }
  HRESULT put_LimitHighValue(VARIANT value) override { return Boundary(kLimitHigh, value); }
  HRESULT get_LimitLowValue(VARIANT* value) override { return ChartOut::Value(Current(kLimitLow), value); }
  HRESULT put_LimitLowValue(VARIANT value) override { return Boundary(kLimitLow, value); }
  HRESULT get_XLabel(BSTR* text) override { return ChartOut::Text(XLabel(), text); }
  HRESULT put_XLabel(BSTR text) override;
  HRESULT get_YLabel(BSTR* text) override { return ChartOut::Text(YLabel(), text); }
  HRESULT put_YLabel(BSTR text) override;

  // IDtmDataSubscriptionControl
  HRESULT get_SubscriptionItems(SAFEARRAY** items) override { return ChartOut::Names(SubscriptionItems(), items); }
  HRESULT put_SubscriptionItems(SAFEARRAY**) override { return S_OK; }
  HRESULT UpdateSubscriptionValues(BSTR name, VARIANT value) override;

  static const DtmControls::MemberTable<DTMMultiTrendControl>& Table();

 protected:
  DtmControls::UserControl& Host() override { return *this; }
  void Initialize() override { StartTrend(); }
  void ReadProperties(DtmControls::PropertyBag& bag) override { ReadFrameProperties(bag); }
  void WriteProperties(DtmControls::PropertyBag& bag) override { WriteFrameProperties(bag); }
  void Resize() override { LayoutTrend(); }
  void Terminate() override { StopTrend(); }

 private:
  HRESULT Boundary(Line line, const VARIANT& value);
};

}  // namespace controls
