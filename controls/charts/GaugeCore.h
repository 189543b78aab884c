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
// and the chart viewer in pixels.
inline constexpr int kGaugeWidthTwips = 3113;
inline constexpr int kGaugeHeightTwips = 2458;
inline constexpr RECT kGaugeLabelRect{0, 0, 208, 18};
inline constexpr RECT kGaugeViewerRect{0, 19, 200, 164};

// True when the value written as a general number holds "nan" or "#" (the
// texts NaN and 1.#QNAN, and the numbers not-a-number and infinity).
bool IsNotANumber(const DtmControls::Variant& value);

// The entries of an enumeration node as the chart controls read them: one
// place per child and one more (empty places after the last entry); a child
// without "name" or "code" takes no place; a child with both but without
// "label" raises an error (the entries read before it stay in `entries`).
// Nothing changes for a node that is none or no "enumeration" element with
// children.
void ReadChartEnumeration(IDispatch* node, const DtmControls::ResourceManager& strings,
                          std::optional<std::vector<DtmControls::EnumData>>& entries);

class GaugeCore {
 public:
  using Variant = DtmControls::Variant;

  explicit GaugeCore(GaugeKind kind);
  virtual ~GaugeCore();
  GaugeCore(const GaugeCore&) = delete;
  GaugeCore& operator=(const GaugeCore&) = delete;

  GaugeKind Kind() const { return kind_; }
  const wchar_t* LoggerName() const;

  // ---- IDtmControl ------------------------------------------------------------
  void InitControl(IGenericDtm* dtm);
  LONG DataMode() const { return dataMode_; }
  void PutDataMode(LONG mode);
  const std::wstring& Name() const { return name_; }
  void PutName(const std::wstring& name);             // IDtmControl_Name
  void PutDataControlName(const std::wstring& name);  // IDTMDataControl_Name
  bool Enable() const { return enable_; }
  void PutEnable(bool enable);
  bool Visible() const { return visible_; }
  void PutVisible(bool visible);

  // ---- the public IDTMDataControl_* properties -----------------------------------
  bool Active() const { return active_; }
  void PutActive(bool active);
  bool CanSubscribe() const { return canSubscribe_; }
  void PutCanSubscribe(bool canSubscribe);
  LONG Source() const { return source_; }
  void PutSource(LONG source);
  bool Validate() const { return validation_; }
  // The value as text.
  Variant Value() const;
  // Keeps the value; an error is logged and the call returns normally.
  void PutValue(const Variant& value);
  void SetDeviceValue(const Variant& value);  // the value, then the drawing
  void SetUserValue(const Variant& value);    // the value only
  IDispatch* DataItemDef() const { return itemNode_.get(); }
  void PutDataItemDef(IDispatch* node);
  IDispatch* DeviceDataDef() const { return deviceNode_.get(); }
  void PutDeviceDataDef(IDispatch* node);
  const std::wstring& Caption() const { return caption_; }
  void PutCaption(const std::wstring& key);
  const std::wstring& ToolTipText() const { return toolTipText_; }
  void PutToolTipText(const std::wstring& text);
  LONG BackColor() const;
  void PutBackColor(LONG color);
  void PutMousePointer();
  void PutMouseIcon();
  const std::wstring& Unit() const { return unit_; }
  void PutUnit(const std::wstring& item);
  const std::wstring& LowerRange() const { return lowerRange_; }
  void PutLowerRange(const std::wstring& item);
  const std::wstring& UpperRange() const { return upperRange_; }
  void PutUpperRange(const std::wstring& item);
  const DtmControls::DeviceDataItem& ItemRecord() const { return item_; }

  // ---- enumeration --------------------------------------------------------------
  IDispatch* EnumDataDef() const { return enumNode_.get(); }
  void PutEnumDataDef(IDispatch* node);
  void UpdateEnumString(const std::wstring& code, const std::wstring& label);
  const std::optional<std::vector<DtmControls::EnumData>>& Enumeration() const { return enumeration_; }

  // ---- subscription and definition -------------------------------------------------
  // The item names the gauge subscribes (the gauge and the angular gauge:
  // unit, lower, upper, own item, the zones' items and an empty last name;
  // the dynamic gauge: unit and own item). Nothing when reading them failed
  // (logged).
  std::optional<std::vector<std::wstring>> SubscriptionItems();
  void UpdateSubscriptionValues(const std::wstring& name, const Variant& value);
  void PutGaugeDataDef(IDispatch* node);
  void ReadGaugeNode();
  // Draws the meter into the viewer; an error is logged and leaves the picture.
  void CreateChart();

  // ---- what the drawing used (the scene model of the last drawing) ---------------
  const gfx::MeterChart* LastMeter() const { return lastMeter_.get(); }
  ChartViewerField* Viewer() const { return viewer_.get(); }
  LabelElement* CaptionLabel() const { return label_.get(); }
  // The balloon tooltip's window (null before the item definition came).
  HWND TooltipWindow() const { return tooltip_ ? tooltip_->Window() : nullptr; }
  const std::wstring& PointerColour() const { return pointerColour_; }
  const std::wstring& ZoneType() const { return zoneType_; }
  int ZoneCount() const { return zoneCount_; }
  // The dynamic gauge's scale ends (empty before its first value).
  const Variant& DynamicLower() const { return lower_; }
  const Variant& DynamicUpper() const { return upper_; }

 protected:
  virtual CWnd& OwnWindow() = 0;
  // The container's property-changed notification under the member's name.
  virtual void NotifyChanged(std::wstring_view name) = 0;

  // Site routines.
  void StartGauge();
  void InitNewProperties() { PutDataMode(2); }
  void ReadGaugeProperties(DtmControls::PropertyBag& bag);
  void WriteGaugeProperties(DtmControls::PropertyBag& bag);
  void LayoutGauge();
  void StopGauge();

 private:
  COLORREF GetContainerBackColor();
  void ReadDataItem();
  void UpdateGuageControl();
  void CreateTooltip(HWND first, HWND second);
  std::wstring GetUnitText() const;
  void CalculateZoneBounds();
  void CalculateRange(const Variant& value);
  void DrawMeter();
  void LogError(std::wstring_view operation);  // inside a catch block

  GaugeKind kind_;
  com::ComPtr<IGenericDtm> dtm_;
  DtmControls::ResourceManager resources_;
  DtmControls::Logger logger_;
  std::wstring name_;
  bool active_ = true, enable_ = true, visible_ = true, canSubscribe_ = true;
  LONG dataMode_ = 2;
  LONG source_ = 0;
  std::wstring caption_;
  Variant value_ = Variant::Text(L"");
  std::wstring unit_;
  std::wstring toolTipText_;
  com::ComPtr<IDispatch> itemNode_, deviceNode_, enumNode_;
  DtmControls::DeviceDataItem item_;
  std::optional<std::vector<DtmControls::EnumData>> enumeration_;
  bool validation_ = true;
  std::unique_ptr<cTooltip> tooltip_;
  std::unique_ptr<DtmControls::DataTypeController> dataType_;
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
  std::unique_ptr<gfx::MeterChart> lastMeter_;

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
