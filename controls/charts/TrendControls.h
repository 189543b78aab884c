// The one-item trends of the control library: the trend (DTMDataTrendControl)
// samples its item's value every 2.5 s of chart time at each drawing into
// 1500 points over a one-hour window, its value axis 15 % round the values
// it received; the dynamic trend (DTMDynamicTrendControl) samples on its own
// timer every 0.25 s into 2500 points over ten minutes, its value axis 15
// units round the values. Both show the picture of the drawn chart in their
// viewer, with the mouse-mode buttons and scroll bars of the multi-trend.
//
// Home thread: the user-interface thread of the page; nothing is locked.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/charts/ChartItemCore.h"
#include "controls/charts/ChartObject.h"
#include "controls/charts/TrendParts.h"

namespace controls {

enum class TrendKind { Trend, Dynamic };

class TrendCore : public ChartItemCore {
 public:
  explicit TrendCore(TrendKind kind);
  ~TrendCore() override;

  TrendKind Kind() const { return kind_; }
  std::size_t HistoryLength() const { return kind_ == TrendKind::Trend ? 1500 : 2500; }

  // ---- where the trends differ from the other charts -----------------------------------
  // Shows or hides the viewer and the four buttons; the scroll bars keep theirs.
  void PutVisible(bool visible) override;
  void PutValue(const Variant& value) override;
  // The value kept and the data-rate timer started (the dynamic trend also redraws).
  void SetDeviceValue(const Variant& value) override;
  void PutDataItemDef(IDispatch* node) override;
  // The tooltip text and the background are not kept: get gives "" and 0.
  std::wstring ToolTipText() const override { return L""; }
  void PutToolTipText(const std::wstring&) override { NotifyChanged(L"ToolTipText"); }
  LONG BackColor() const override { return 0; }
  void PutBackColor(LONG) override { NotifyChanged(L"BackColor"); }
  // The trend: unit, "", "", own item; the dynamic trend: unit, own item.
  std::optional<std::vector<std::wstring>> SubscriptionItems() override;
  void UpdateSubscription(const std::wstring& name, const Variant& value) override;
  // Draws the chart's picture into the viewer; an error is logged and leaves it.
  void CreateChart() override;

  // ---- the trend's own public members ---------------------------------------------------
  // The value axis's range grows round the value: 15 % of it either side
  // (-2 ... 2 for 0), never narrower than the widest range before.
  void CalculateRange(const Variant& value);
  // A tenth of the range when first read, then that value for good.
  double yMajorTick();

  // ---- what tests and the drawing read ---------------------------------------------------
  const ChartHistory& Values() const { return *values_; }
  const ChartHistory& Times() const { return *times_; }
  const TimeWindow& TimeAxisWindow() const { return window_; }
  const Variant& RangeLower() const { return rangeLower_; }
  const Variant& RangeUpper() const { return rangeUpper_; }
  const Variant& UnitCode() const { return unitCode_; }
  std::wstring GetUnitLabel() const;
  ChartViewerField& Viewer() { return *viewer_; }
  ChartButtons& Buttons() { return *buttons_; }
  ControlTimer& DataRateTimer() { return *dataRate_; }
  // The chart of the last drawing without error (null before).
  const gfx::XYChart* LastChart() const { return lastChart_.get(); }
  // The samples of one tick of the dynamic trend's data-rate timer.
  void SampleTick();

 protected:
  void InitMore() override;
  COLORREF OwnBackColor() const override { return kColorButtonFace; }

  // Site routines.
  void StartTrend();
  void LayoutTrend();
  void StopTrend();

 private:
  void SampleValues();
  void AppendSamples(std::size_t count, double first, double step);
  void DrawChart();

  // What a drawing's picture is made from besides what never changes. A
  // drawing of the same inputs as the one the viewer shows would give the
  // same picture: it is not made again.
  struct DrawingInputs {
    int width = 0, height = 0;
    std::wstring title, unitLabel;
    std::uint64_t samples = 0;
    double windowStart = 0, windowEnd = 0, rangeLower = 0, rangeUpper = 0;
    double viewPortTop = 0, viewPortHeight = 0;
    long mouseUsage = 0, zoomDirection = 0;
    bool operator==(const DrawingInputs&) const = default;
  };

  TrendKind kind_;
  std::unique_ptr<ChartHistory> values_, times_;
  double nextSample_ = 0;
  TimeWindow window_{0, 0};
  Variant rangeLower_, rangeUpper_, widestLower_, widestUpper_;
  bool rangeInitialised_ = false;
  Variant unitCode_;
  double tickCache_ = 0;
  gfx::ChartLibrary library_;
  std::unique_ptr<ChartFrame> frame_;
  ChartViewerField* viewer_ = nullptr;  // in frame_
  ChartButtons* buttons_ = nullptr;     // in frame_
  std::unique_ptr<ControlTimer> chartUpdate_, dataRate_;
  std::shared_ptr<gfx::XYChart> lastChart_;
  std::optional<DrawingInputs> drawn_;
};

template <class Self>
class TrendObject : public ItemChartObject<Self, TrendCore, IDTMEnumeration1> {
  using Base = ItemChartObject<Self, TrendCore, IDTMEnumeration1>;

 public:
  TrendObject(const CLSID& clsid, const IID& events, TrendKind kind) : Base(clsid, events, kind) {}

  // IDTMEnumeration1
  HRESULT UpdateEnumString(BSTR code, BSTR text) override {
    return DtmControls::ReturnErrors(
        [&] { TrendCore::UpdateEnumString(com::BstrToWString(code), com::BstrToWString(text)); });
  }
  static const DtmControls::MemberTable<Self>& Table();

 protected:
  void Initialize() override { this->StartTrend(); }
  void ReadProperties(DtmControls::PropertyBag& bag) override { this->ReadItemProperties(bag); }
  void WriteProperties(DtmControls::PropertyBag& bag) override { this->WriteItemProperties(bag); }
  void Resize() override { this->LayoutTrend(); }
  void Terminate() override { this->StopTrend(); }
};

class DTMDataTrendControl : public TrendObject<DTMDataTrendControl> {
 public:
  static constexpr IID kEventsIID{0x6F2A81C4, 0x0B95, 0x4D3E, {0xA7, 0x21, 0xC4, 0x5E, 0x93, 0x0D, 0x7B, 0x18}};
  DTMDataTrendControl();
};

class DTMDynamicTrendControl : public TrendObject<DTMDynamicTrendControl> {
 public:
  static constexpr IID kEventsIID{0x9B4E27D0, 0x5C13, 0x48A2, {0x86, 0xF9, 0x1D, 0x70, 0xB2, 0x4C, 0xE5, 0x63}};
  DTMDynamicTrendControl();
};

}  // namespace controls
