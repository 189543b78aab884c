// The members every single-item chart of the library shares (the three
// gauges and the two one-item trends): IDtmControl, the public
// IDTMDataControl_* properties, the enumeration of the unit item, the data
// item record, the tooltip, the container's background and persistence.
// Each chart's core derives from it and tells where it differs through the
// virtual members.
//
// Home thread: the user-interface thread of the page; nothing is locked.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/common/DataTypeController.h"
#include "controls/common/Logger.h"
#include "controls/common/ResourceManager.h"
#include "controls/common/RuntimeVariant.h"
#include "controls/common/Tooltip.h"
#include "controls/common/UserControl.h"
#include "controls/common/UserControlPropertyBag.h"
#include "interfaces/DtmControls.h"
#include "platform/ui/wnd.h"

namespace controls {

// True when the value is no finite number: written as a general number it
// holds "nan" or "#" (the texts NaN, -nan, 1.#QNAN, 1.#INF, -1.#IND and the
// numbers not-a-number and infinity), or it reads, blanks and case aside,
// as an optionally signed "inf" or "infinity" (the C library's spellings).
// Numbers whose text looks finite but that overflow a double ("1E+400")
// count as well.
bool IsNotANumber(const DtmControls::Variant& value);

// The entries of an enumeration node as the chart controls read them: one
// place per child and one more (empty places after the last entry); a child
// without "name" or "code" takes no place; a child with both but without
// "label" raises an error (the entries read before it stay in `entries`).
// Nothing changes for a node that is none or no "enumeration" element with
// children.
void ReadChartEnumeration(IDispatch* node, const DtmControls::ResourceManager& strings,
                          std::optional<std::vector<DtmControls::EnumData>>& entries);

// What every chart control of the library shares: the DTM object, strings
// and logger set up by Init, IDtmControl's stored members, the container's
// background and, for the charts with a frame of buttons (the multi-trend
// and the wave form), their five stored properties.
class ChartControlCore {
 public:
  using Variant = DtmControls::Variant;

  explicit ChartControlCore(std::wstring loggerName) : loggerName_(std::move(loggerName)) {}
  virtual ~ChartControlCore();
  ChartControlCore(const ChartControlCore&) = delete;
  ChartControlCore& operator=(const ChartControlCore&) = delete;

  const wchar_t* LoggerName() const { return loggerName_.c_str(); }

  // ---- IDtmControl ------------------------------------------------------------
  // The common steps (the DTM object kept and handed to the strings, the
  // logger made, the container's background put), then InitMore.
  void InitControl(IGenericDtm* dtm);
  LONG DataMode() const { return dataMode_; }
  void PutDataMode(LONG mode);
  const std::wstring& Name() const { return name_; }
  void PutName(const std::wstring& name);  // IDtmControl_Name
  bool Enable() const { return enable_; }
  void PutEnable(bool enable);
  bool Visible() const { return visible_; }
  // Stores the flag; the charts that show or hide their parts do it here.
  virtual void PutVisible(bool visible);
  virtual LONG BackColor() const = 0;
  virtual void PutBackColor(LONG color) = 0;

 protected:
  virtual CWnd& OwnWindow() = 0;
  // The container's property-changed notification under the member's name.
  virtual void NotifyChanged(std::wstring_view name) = 0;
  // The chart's own steps of Init, after the common ones.
  virtual void InitMore() {}
  // The colour behind the control when its container has none.
  virtual COLORREF OwnBackColor() const = 0;

  COLORREF GetContainerBackColor();
  void LogError(std::wstring_view operation);  // inside a catch block
  // "IDtmControl_Enable", "IDtmControl_Visible", "IDtmControl_Name",
  // "IDtmControl_DataMode" and "BackColor", with their defaults.
  void ReadFrameProperties(DtmControls::PropertyBag& bag);
  void WriteFrameProperties(DtmControls::PropertyBag& bag);

  com::ComPtr<IGenericDtm> dtm_;
  DtmControls::ResourceManager resources_;
  DtmControls::Logger logger_;
  std::wstring name_;
  bool enable_ = true, visible_ = true;
  LONG dataMode_ = 2;

 private:
  std::wstring loggerName_;
};

class ChartFrame;

// The charts that colour the user control itself and show a chart frame
// (viewer, buttons, scroll bars): the multi-trend and the wave form.
class HostedChartCore : public ChartControlCore {
 public:
  using ChartControlCore::ChartControlCore;
  ~HostedChartCore() override;
  // Shows or hides the viewer and the four buttons; the scroll bars keep theirs.
  void PutVisible(bool visible) override;
  // The user control's own background.
  LONG BackColor() const override;
  void PutBackColor(LONG color) override;

 protected:
  virtual DtmControls::UserControl& Host() = 0;
  COLORREF OwnBackColor() const override;
  // The common end: the logger, the strings' and the control's DTM object.
  void StopHosted();
  std::unique_ptr<ChartFrame> frame_;
};

class ChartItemCore : public ChartControlCore {
 public:
  using ChartControlCore::ChartControlCore;
  ~ChartItemCore() override;

  void PutDataControlName(const std::wstring& name);  // IDTMDataControl_Name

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
  virtual void PutValue(const Variant& value) = 0;
  virtual void SetDeviceValue(const Variant& value) = 0;
  void SetUserValue(const Variant& value) { PutValue(value); }  // the value only
  IDispatch* DataItemDef() const { return itemNode_.get(); }
  virtual void PutDataItemDef(IDispatch* node) = 0;
  IDispatch* DeviceDataDef() const { return deviceNode_.get(); }
  void PutDeviceDataDef(IDispatch* node);
  const std::wstring& Caption() const { return caption_; }
  virtual void PutCaption(const std::wstring& key);
  virtual std::wstring ToolTipText() const { return toolTipText_; }
  virtual void PutToolTipText(const std::wstring& text);
  void PutMousePointer();
  void PutMouseIcon();
  const std::wstring& Unit() const { return unit_; }
  void PutUnit(const std::wstring& item);
  const DtmControls::DeviceDataItem& ItemRecord() const { return item_; }

  // ---- enumeration --------------------------------------------------------------
  IDispatch* EnumDataDef() const { return enumNode_.get(); }
  void PutEnumDataDef(IDispatch* node);
  void UpdateEnumString(const std::wstring& code, const std::wstring& label);
  const std::optional<std::vector<DtmControls::EnumData>>& Enumeration() const { return enumeration_; }

  // ---- subscription and drawing ------------------------------------------------------
  virtual std::optional<std::vector<std::wstring>> SubscriptionItems() = 0;
  virtual void UpdateSubscription(const std::wstring& name, const Variant& value) = 0;
  virtual void CreateChart() = 0;

  // The balloon tooltip's window (null before it was made).
  HWND TooltipWindow() const { return tooltip_ ? tooltip_->Window() : nullptr; }

 protected:
  // The range items' entries of the gauges (none for the other charts).
  virtual void ReadRangeProperties(DtmControls::PropertyBag&) {}
  virtual void WriteRangeProperties(DtmControls::PropertyBag&) {}

  // Site routines: the common state of a new control, persistence, the end.
  void StartItem();
  void ReadItemProperties(DtmControls::PropertyBag& bag);
  void WriteItemProperties(DtmControls::PropertyBag& bag);
  void StopItem();

  // The data item record from the data item node.
  void ReadDataItem();
  // The tooltip: made on first use for the control's window, 400 pixels wide,
  // shown 10 s after 0.5 s, over `windows` with the tooltip text; an error
  // is logged as the tooltip error of `kind`.
  void CreateTooltip(std::initializer_list<HWND> windows, std::wstring_view kind);
  // The value stored and marked changed.
  void StoreValue(const Variant& value);
  // The value as saved: its text, as Value gives it; a value that has no
  // text (Null, an object that gives none) as it is held, so that a control
  // loaded from its stored properties saves them again whatever they hold.
  Variant SavedValue() const;

  bool active_ = true, canSubscribe_ = true;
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
};

}  // namespace controls
