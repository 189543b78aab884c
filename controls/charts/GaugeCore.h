// The meter gauges of the control library: the gauge (DTMDataGuageControl),
// the angular gauge (DTMDataAngularGuage) and the dynamic gauge
// (DTMDynamicGuageControl).
//
// GaugeCore holds what the three share: the members every chart control
// answers (IDtmControl, the IDTMDataControl_* properties, the enumeration,
// persistence, tooltip and layout), the subscription of the gauge's items and
// the drawing of the meter through the chart layer (platform/gfx) into the
// chart viewer constituent. The kind decides where the three differ: the
// gauge pins its pointer one micro step beyond a scale end and writes large
// ranges in scientific labels, the angular gauge draws the value as it is,
// the dynamic gauge works its scale out from the values it has shown.
//
// Home thread: the user-interface thread of the page; nothing is locked.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/charts/ChartItemCore.h"
#include "controls/common/ChartViewer.h"
#include "controls/common/ConstituentKinds.h"
#include "controls/common/DataTypeController.h"
#include "controls/common/Logger.h"
#include "controls/common/ResourceManager.h"
#include "controls/common/RuntimeVariant.h"
#include "controls/common/Tooltip.h"
#include "controls/common/UserControlPropertyBag.h"
#include "interfaces/DtmControls.h"
#include "platform/gfx/chart.h"
#include "platform/ui/wnd.h"

namespace controls {

enum class GaugeKind { Gauge, Angular, Dynamic };

// The layout of every gauge: the control's size in twips, the caption label
// and the chart viewer in pixels. The viewer spans the control's whole width
// below the label, and the meter is drawn at the viewer's size, so that no
// part of it is cut off at the right or at the bottom.
inline constexpr int kGaugeWidthTwips = 3113;
inline constexpr int kGaugeHeightTwips = 2458;
inline constexpr RECT kGaugeLabelRect{0, 0, 208, 18};
inline constexpr RECT kGaugeViewerRect{0, 19, 208, 164};

class GaugeCore : public ChartItemCore {
 public:
  explicit GaugeCore(GaugeKind kind);
  ~GaugeCore() override;

  GaugeKind Kind() const { return kind_; }

  // ---- where the gauges differ from the other charts ----------------------------------
  // The dynamic gauge shows or hides its parts; the others only store the flag.
  void PutVisible(bool visible) override;
  // Keeps the value; an error is logged and the call returns normally.
  void PutValue(const Variant& value) override;
  void SetDeviceValue(const Variant& value) override;  // the value, then the drawing
  void PutDataItemDef(IDispatch* node) override;
  void PutCaption(const std::wstring& key) override;
  LONG BackColor() const override;
  void PutBackColor(LONG color) override;
  const std::wstring& LowerRange() const { return lowerRange_; }
  void PutLowerRange(const std::wstring& item);
  const std::wstring& UpperRange() const { return upperRange_; }
  void PutUpperRange(const std::wstring& item);
  // ---- subscription and definition -------------------------------------------------
  // The item names the gauge subscribes (the gauge and the angular gauge:
  // unit, lower, upper, own item, the zones' items and an empty last name;
  // the dynamic gauge: unit and own item). Nothing when reading them failed
  // (logged).
  std::optional<std::vector<std::wstring>> SubscriptionItems() override;
  void UpdateSubscription(const std::wstring& name, const Variant& value) override;
  void PutGaugeDataDef(IDispatch* node);
  void ReadGaugeNode();
  // Draws the meter into the viewer; an error is logged and leaves the picture.
  void CreateChart() override;

  // ---- what the drawing used (the scene model of the last drawing) ---------------
  const gfx::MeterChart* LastMeter() const { return lastMeter_.get(); }
  ChartViewerField* Viewer() const { return viewer_.get(); }
  LabelElement* CaptionLabel() const { return label_.get(); }
  const std::wstring& PointerColour() const { return pointerColour_; }
  const std::wstring& ZoneType() const { return zoneType_; }
  int ZoneCount() const { return zoneCount_; }
  // The dynamic gauge's scale ends (empty before its first value).
  const Variant& DynamicLower() const { return lower_; }
  const Variant& DynamicUpper() const { return upper_; }

 protected:
  void InitMore() override;
  void ReadRangeProperties(DtmControls::PropertyBag& bag) override;
  void WriteRangeProperties(DtmControls::PropertyBag& bag) override;
  COLORREF OwnBackColor() const override;

  // Site routines.
  void StartGauge();
  void InitNewProperties() { PutDataMode(2); }
  void ReadGaugeProperties(DtmControls::PropertyBag& bag) { ReadItemProperties(bag); }
  void WriteGaugeProperties(DtmControls::PropertyBag& bag) { WriteItemProperties(bag); }
  void LayoutGauge();
  void StopGauge();

 private:
  void UpdateGuageControl();
  std::wstring GetUnitText() const;
  void CalculateZoneBounds();
  void CalculateRange(const Variant& value);
  void DrawMeter();

  // Everything the meter's picture is drawn from. A new device value that
  // leaves all of it as it was keeps the picture: a refresh that brings the
  // same values draws nothing.
  struct MeterInputs {
    Variant value, lowerEnd, upperEnd, lowerValue;
    std::vector<Variant> zoneValues;
    std::vector<std::wstring> zoneColours;
    std::wstring zoneType, pointerColour, unitText;
    int zoneCount = 0;
  };
  MeterInputs CurrentMeterInputs() const;
  static bool SameMeterInputs(const MeterInputs& a, const MeterInputs& b);

  GaugeKind kind_;
  std::unique_ptr<Constituent> labelWindow_;
  std::unique_ptr<Constituent> viewerWindow_;
  // Views of the two constituents (owned above).
  struct LabelView {
    LabelElement* p = nullptr;
    LabelElement* get() const { return p; }
    LabelElement* operator->() const { return p; }
  } label_;
  struct ViewerView {
    ChartViewerField* p = nullptr;
    ChartViewerField* get() const { return p; }
    ChartViewerField* operator->() const { return p; }
  } viewer_;
  std::shared_ptr<gfx::MeterChart> lastMeter_;
  std::optional<MeterInputs> drawnInputs_;  // what the picture of lastMeter_ was drawn from
  std::optional<Variant> pinnedValue_;       // the value that drawing pinned beyond a scale end

  // The gauge and the angular gauge.
  std::wstring lowerRange_, upperRange_;
  com::ComPtr<IDispatch> gaugeNode_;
  std::wstring pointerColour_ = L"&H0";
  std::wstring zoneType_;
  std::vector<std::wstring> zoneNames_, zoneColours_;
  int zoneCount_ = 0;
  std::vector<Variant> zoneValues_, zoneStarts_, zoneEnds_;
  Variant lowerValue_, upperValue_, unitValue_;

  // The dynamic gauge.
  Variant lower_, upper_;
  double previousLower_ = 0, previousUpper_ = 0;
  bool initialised_ = false;
};

}  // namespace controls
