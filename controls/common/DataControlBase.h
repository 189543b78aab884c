// The shared behaviour of the data controls: the state every control that
// shows one data item's value keeps, its answers to the page framework's
// contract calls (IDtmControl, IDTMDataControl), the embedded status icon,
// the item parsing, the tooltip, the hot and status rules and the way a
// user's edit is reported to the page's container.
//
// DataControlCore holds the logic; a control derives from
// DataControlObject<Control, ExtraInterfaces...>, a user control of the
// library (UserControl) that answers the contract interfaces by forwarding
// to the core and runs the core from its site routines, and overrides the
// hooks where its behaviour differs (its edit element, how it shows and
// reads its value, its hot state, its tooltip timings and log texts).
//
// Home thread: the user-interface thread of the page; nothing is locked.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/common/ConstituentKinds.h"
#include "controls/common/ControlFont.h"
#include "controls/common/DataTypeController.h"
#include "controls/common/ErrorTrap.h"
#include "controls/common/Logger.h"
#include "controls/common/MemberTable.h"
#include "controls/common/ResourceManager.h"
#include "controls/common/RuntimeVariant.h"
#include "controls/common/StatusControl.h"
#include "controls/common/Tooltip.h"
#include "controls/common/UserControl.h"
#include "interfaces/DtmContainerControl.h"
#include "interfaces/DtmControls.h"

namespace controls {

// The background of a value the user changed and has not yet written.
inline constexpr OleColor kColorHot = 0x0000FFFF;

// The run-time error of a property put with a value the property refuses.
inline constexpr LONG kErrInvalidPropertyValue = 380;

// One persisted property: its name (stored lower-case), the default with
// which it is read and the one with which it is written (the same unless the
// control says otherwise). The value is read and put through the member of
// the control's table of the same name unless the entry says otherwise.
class DataControlCore;
struct PersistedProperty {
  std::wstring name;
  std::function<com::Variant(DataControlCore&)> readDefault;
  std::function<com::Variant(DataControlCore&)> writeDefault;  // empty: as readDefault
  // Where the stored value goes and comes from when not the member of that name.
  std::function<DtmControls::Variant(DataControlCore&)> get;
  std::function<void(DataControlCore&, const DtmControls::Variant&)> put;
};

// Builds a control's list of persisted properties in read order.
class PersistedList {
 public:
  // A property read and written with a fixed default.
  PersistedList& Add(std::wstring name, com::Variant fixedDefault);
  // A property whose default the control gives when it is read.
  PersistedList& Add(std::wstring name, std::function<com::Variant(DataControlCore&)> readDefault);
  PersistedList& Add(PersistedProperty property);
  // The flags and names most data controls store first, in this order:
  // "IDTMDataControl_Active" (true), "IDtmControl_Enable" (true),
  // "IDTMDataControl_Hot" (false), "IDtmControl_Visible" (true),
  // "IDTMDataControl_Name" ("") and "IDtmControl_Name" (by default the name
  // just read, so that either stored name sets both).
  PersistedList& AddFlagsAndNames();
  // "Font": the font object, by default the host's ambient font, put and
  // read through the control's Font member.
  PersistedList& AddFont();
  // "MouseIcon": a picture object, by default none, kept as put.
  PersistedList& AddMouseIcon();
  // "ToolTipText" as the edit element's own tooltip text (not the balloon
  // tooltip's), by default "".
  PersistedList& AddElementToolTip();
  std::vector<PersistedProperty> Take() { return std::move(list_); }

 private:
  std::vector<PersistedProperty> list_;
};

class DataControlCore {
 public:
  using Variant = DtmControls::Variant;

  DataControlCore(std::wstring loggerName, std::wstring tooltipKind);
  virtual ~DataControlCore();
  DataControlCore(const DataControlCore&) = delete;
  DataControlCore& operator=(const DataControlCore&) = delete;

  // The control's own window and its size in twips.
  virtual CWnd& OwnWindow() = 0;
  int WidthTwips();
  int HeightTwips();
  // Whole pixels, rounded up, so that a minimum size in twips holds.
  void SetSizeTwips(int width, int height);
  DTMStatusControl& StatusControl() { return *status_; }
  // The element that shows the value and takes the user's input.
  virtual Constituent* EditElement() const = 0;
  // The caption-less label that carries the plain tooltip and is shown and
  // hidden with the control (null when the control has none).
  virtual Constituent* TooltipLabelElement() const { return nullptr; }

  // Sizes the control (twips) and lays it out by its own rule.
  void ResizeTwips(int widthTwips, int heightTwips);

  // ---- IDtmControl ------------------------------------------------------------
  virtual void InitControl(IGenericDtm* dtm);
  IGenericDtm* GenericDtm() const { return dtm_.get(); }
  virtual void PutGenericDtm(IGenericDtm* dtm);
  IDtmContainerControl* Container() const { return container_.get(); }
  void PutContainer(IDtmContainerControl* container);
  LONG DataMode() const { return dataMode_; }
  void PutDataMode(LONG mode);
  const std::wstring& Name() const { return name_; }
  void PutName(const std::wstring& name);
  void PutDataControlName(const std::wstring& name);  // IDTMDataControl_Name
  virtual bool Enable();
  virtual void PutEnable(bool enable);
  bool Visible() const { return visible_; }
  virtual void PutVisible(bool visible);

  // ---- IDTMDataControl --------------------------------------------------------
  bool Hot() const { return hot_; }
  virtual void PutHot(bool hot);
  LONG Source() const { return source_; }
  void PutSource(LONG source);
  LONG Access() const { return access_; }
  virtual void PutAccess(LONG access);
  virtual Variant Value() = 0;
  virtual void PutValue(const Variant& value) = 0;
  Variant PreviousValue() const { return previousValue_; }
  void PutPreviousValue(const Variant& value);
  bool Active() const { return active_; }
  void PutActive(bool active);
  bool CanSubscribe() const { return canSubscribe_; }
  void PutCanSubscribe(bool canSubscribe);
  IDispatch* DataItemDef() const { return itemNode_.get(); }
  // What a get of DataItemDef yields: the node; a control may do its own work
  // first (the picture button builds its tooltip there).
  virtual IDispatch* ReadDataItemDef() { return itemNode_.get(); }
  virtual void PutDataItemDef(IDispatch* node);
  IDispatch* DeviceDataDef() const { return deviceNode_.get(); }
  virtual void PutDeviceDataDef(IDispatch* node);
  virtual void SetStatusMode(LONG mode, const std::wstring& message);
  LONG StatusMode() const { return statusMode_; }
  virtual bool ValidateResult() const { return true; }
  virtual bool ReportPendingError();
  virtual void PutUserValue(const Variant& value) { PutValue(value); }
  virtual void PutDeviceValue(const Variant& value) = 0;

  // ---- shared extras ----------------------------------------------------------
  // Pass-through properties of the edit element that it keeps no state for:
  // the value last put (empty before).
  Variant KeptProperty(const std::wstring& name) const;
  void PutKeptProperty(const std::wstring& name, const Variant& value);
  // The container's property-changed notification under the member's name.
  void NotifyProperty(const wchar_t* name);
  const DtmControls::DeviceDataItem& ItemDefinition() const { return item_; }
  const std::wstring& ToolTipText() const { return tooltipText_; }
  virtual void PutToolTipText(const std::wstring& text);
  // The balloon tooltip's window (null when none stands).
  HWND TooltipWindow() const { return tooltip_ ? tooltip_->Window() : nullptr; }
  // Receiving the focus (the control's own focus event).
  virtual void FocusEntered() { UpdateTooltip(); }
  virtual void FocusLost() {}

  // The persisted properties, restored in order through the control's
  // members of the same names; the first failure ends the routine.
  void ReadPersisted(const DtmControls::PropertyBag& bag);
  void WritePersisted(DtmControls::PropertyBag& bag);
  // A newly placed control without stored properties.
  virtual void InitNewProperties() {}

  const DtmControls::Logger& ControlLogger() const { return logger_; }
  // The font object that the control's Font property passes to its edit
  // element, and the host's ambient font it starts from.
  ControlFont& FontHolder() { return font_; }
  virtual DtmControls::FontDescription HostFont() const = 0;

 protected:
  // The control as IDtmControl (for UserValueChanged).
  virtual IDtmControl* SelfAsControl() = 0;
  // The container's property-changed notification.
  virtual void NotifyChanged(std::wstring_view name) = 0;
  // Start-up (the control's Initialize): the status control, the
  // constituents and the control's own start values.
  void StartControl();
  // Termination: the status control, the tooltip and the item node go.
  void StopControl();
  // Creates the edit element and the other constituents in the surface.
  virtual bool CreateParts() = 0;
  // The control's start-up after its windows exist.
  virtual void StartUp() = 0;
  // Lays the constituents out for the control's size (twips).
  virtual void Layout() = 0;
  // Persisted properties in read order, and the write order as indexes.
  virtual const std::vector<PersistedProperty>& Persisted() const = 0;
  virtual std::vector<std::size_t> WriteOrder() const;
  // Late-bound get / put of a member by name (the control's own table).
  virtual Variant GetMember(std::wstring_view name) = 0;
  virtual void PutMember(std::wstring_view name, const Variant& value) = 0;

  // Refuses (type mismatch) an object that is not an XML DOM node; none passes.
  static void CheckNodeObject(IDispatch* node);
  // Item parsing and the tooltip. UpdateTooltip builds over the edit
  // element and the control's own window when the control is visible.
  void ReadDataItem();
  virtual void UpdateTooltip();
  void DestroyTooltip();
  void CreateTooltip(HWND first, HWND second, std::int32_t visibleTime, std::int32_t delayTime);
  virtual void BuildTooltip() = 0;

  // The status control by member name.
  LONG StatusControlMode();
  void PutStatusControlMode(LONG mode);
  void PutStatusControlText(const std::wstring& text);

  // Tells the container about an edit (nothing without a container).
  void ReportUserEdit();
  std::wstring LocalString(const std::wstring& key) const { return resources_.GetResourceString(key); }
  // The text box family: hot decision against the device text, then the report.
  void JudgeEditAgainstDeviceText(const std::wstring& shownText, bool trimDeviceText);
  // The judgement alone, without the report to the page.
  void JudgeHotAgainstDeviceText(const std::wstring& shownText, bool trimDeviceText);
  void CaptureDeviceText(const std::wstring& shownText);

  com::ComPtr<IGenericDtm> dtm_;
  com::ComPtr<IDtmContainerControl> container_;
  DtmControls::ResourceManager resources_;
  DtmControls::Logger logger_;
  std::wstring loggerName_;
  std::wstring tooltipKind_;
  LONG dataMode_ = 2;
  std::wstring name_;
  bool enabled_ = true;
  bool visible_ = true;
  bool hot_ = false;
  bool active_ = true;
  bool canSubscribe_ = true;
  LONG access_ = 2;
  LONG source_ = 0;
  LONG statusMode_ = 0;
  Variant value_ = Variant::Text(L"");
  Variant previousValue_ = Variant::Text(L"");
  std::wstring deviceText_;
  // The status text last put and the status control's text after it (the
  // text localised), to know a put of the same text again changes nothing.
  std::optional<std::pair<std::wstring, std::wstring>> statusTextPut_;
  bool deviceTextKnown_ = false;
  com::ComPtr<IDispatch> itemNode_;
  com::ComPtr<IDispatch> deviceNode_;
  DtmControls::DeviceDataItem item_;
  std::wstring tooltipText_;
  std::unique_ptr<DtmControls::DataTypeController> dataType_;
  std::unique_ptr<cTooltip> tooltip_;
  com::ComPtr<DTMStatusControl> status_;
  bool startedUp_ = false;
  std::map<std::wstring, Variant> kept_;
  ControlFont font_;
};

// The trimmed forms the controls use.
std::wstring TrimTrailingBlanks(const std::wstring& text);
std::wstring TrimBlanks(const std::wstring& text);

// The COM side of a data control: IDtmControl, IDTMDataControl and the
// control's further interfaces, IDispatch through Control::Table().
template <class Control, class... Extra>
class DataControlObject : public DtmControls::MemberTableControl<Control, IDtmControl, IDTMDataControl, Extra...>,
                          public DataControlCore {
  using ControlBase = DtmControls::MemberTableControl<Control, IDtmControl, IDTMDataControl, Extra...>;

 public:
  DataControlObject(const CLSID& clsid, const IID& events, std::wstring loggerName, std::wstring tooltipKind)
      : ControlBase(clsid, events), DataControlCore(std::move(loggerName), std::move(tooltipKind)) {}

  CWnd& OwnWindow() override { return this->Window(); }
  DtmControls::FontDescription HostFont() const override { return this->AmbientFont(); }

  // IDtmControl
  HRESULT Init(IGenericDtm* genericDtm) override {
    return DtmControls::ReturnErrors([&] { Core().InitControl(genericDtm); });
  }
  HRESULT get_GenericDtm(IGenericDtm** dtm) override { return OutObject(Core().GenericDtm(), dtm); }
  HRESULT put_GenericDtm(IGenericDtm* dtm) override {
    return DtmControls::ReturnErrors([&] { Core().PutGenericDtm(dtm); });
  }
  HRESULT get_DtmContainer(IDtmContainerControl** container) override {
    return OutObject(Core().Container(), container);
  }
  HRESULT put_DtmContainer(IDtmContainerControl* container) override {
    return DtmControls::ReturnErrors([&] { Core().PutContainer(container); });
  }
  HRESULT get_DataMode(DtmDataMode* mode) override {
    if (mode == nullptr) return E_POINTER;
    *mode = static_cast<DtmDataMode>(Core().DataMode());
    return S_OK;
  }
  HRESULT put_DataMode(DtmDataMode mode) override {
    return DtmControls::ReturnErrors([&] { Core().PutDataMode(mode); });
  }
  HRESULT get_Name(BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = com::Bstr(Core().Name()).Detach();
    return S_OK;
  }
  HRESULT put_Name(BSTR name) override {
    return DtmControls::ReturnErrors([&] { Core().PutName(com::BstrToWString(name)); });
  }
  HRESULT get_Enable(VARIANT_BOOL* enable) override {
    return OutBool([&] { return Core().Enable(); }, enable);
  }
  HRESULT put_Enable(VARIANT_BOOL enable) override {
    return DtmControls::ReturnErrors([&] { Core().PutEnable(enable != VARIANT_FALSE); });
  }
  HRESULT get_Visible(VARIANT_BOOL* visible) override {
    return OutBool([&] { return Core().Visible(); }, visible);
  }
  HRESULT put_Visible(VARIANT_BOOL visible) override {
    return DtmControls::ReturnErrors([&] { Core().PutVisible(visible != VARIANT_FALSE); });
  }

  // IDTMDataControl
  HRESULT get_Hot(VARIANT_BOOL* hot) override { return OutBool([&] { return Core().Hot(); }, hot); }
  HRESULT put_Hot(VARIANT_BOOL hot) override {
    // Only true (-1) counts as true.
    return DtmControls::ReturnErrors([&] { Core().PutHot(hot == VARIANT_TRUE); });
  }
  HRESULT get_Source(DtmValueSource* source) override {
    if (source == nullptr) return E_POINTER;
    *source = static_cast<DtmValueSource>(Core().Source());
    return S_OK;
  }
  HRESULT put_Source(DtmValueSource source) override {
    return DtmControls::ReturnErrors([&] { Core().PutSource(source); });
  }
  HRESULT get_Access(DtmAccess* access) override {
    if (access == nullptr) return E_POINTER;
    *access = static_cast<DtmAccess>(Core().Access());
    return S_OK;
  }
  HRESULT put_Access(DtmAccess access) override {
    return DtmControls::ReturnErrors([&] { Core().PutAccess(access); });
  }
  HRESULT get_Value(VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    return DtmControls::ReturnErrors([&] { RaiseIfFailedCopy(Core().Value(), value); });
  }
  HRESULT put_Value(VARIANT value) override {
    return DtmControls::ReturnErrors([&] { Core().PutValue(Variant(value)); });
  }
  HRESULT get_PreviousValue(VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    return Core().PreviousValue().CopyTo(value);
  }
  HRESULT put_PreviousValue(VARIANT value) override {
    return DtmControls::ReturnErrors([&] { Core().PutPreviousValue(Variant(value)); });
  }
  HRESULT get_Active(VARIANT_BOOL* active) override {
    return OutBool([&] { return Core().Active(); }, active);
  }
  HRESULT put_Active(VARIANT_BOOL active) override {
    return DtmControls::ReturnErrors([&] { Core().PutActive(active != VARIANT_FALSE); });
  }
  HRESULT get_CanSubscribe(VARIANT_BOOL* canSubscribe) override {
    return OutBool([&] { return Core().CanSubscribe(); }, canSubscribe);
  }
  HRESULT put_CanSubscribe(VARIANT_BOOL canSubscribe) override {
    return DtmControls::ReturnErrors([&] { Core().PutCanSubscribe(canSubscribe != VARIANT_FALSE); });
  }
  HRESULT get_DataItemDef(IDispatch** node) override { return OutObject(Core().ReadDataItemDef(), node); }
  HRESULT putref_DataItemDef(IDispatch* node) override {
    return DtmControls::ReturnErrors([&] { Core().PutDataItemDef(node); });
  }
  HRESULT get_DeviceDataDef(IDispatch** node) override { return OutObject(Core().DeviceDataDef(), node); }
  HRESULT putref_DeviceDataDef(IDispatch* node) override {
    return DtmControls::ReturnErrors([&] { Core().PutDeviceDataDef(node); });
  }
  HRESULT SetMode(DtmStatusMode mode, BSTR message) override {
    return DtmControls::ReturnErrors([&] { Core().SetStatusMode(mode, com::BstrToWString(message)); });
  }
  HRESULT Validate(VARIANT_BOOL* result) override {
    return OutBool([&] { return Core().ValidateResult(); }, result);
  }
  HRESULT CanWrite(VARIANT_BOOL* result) override {
    return OutBool([] { return false; }, result);
  }
  HRESULT IsError(VARIANT_BOOL* result) override {
    return OutBool([&] { return Core().ReportPendingError(); }, result);
  }
  HRESULT ErrorString(BSTR* text) override {
    if (text == nullptr) return E_POINTER;
    *text = com::Bstr(L"").Detach();
    return S_OK;
  }
  HRESULT SetUserValue(VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    return DtmControls::ReturnErrors([&] { Core().PutUserValue(Variant(*value)); });
  }
  HRESULT SetDeviceValue(VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    return DtmControls::ReturnErrors([&] { Core().PutDeviceValue(Variant(*value)); });
  }

 protected:
  // Calls through the core dispatch to the control's own overrides.
  DataControlCore& Core() { return *this; }
  IDtmControl* SelfAsControl() override { return static_cast<IDtmControl*>(this); }
  void NotifyChanged(std::wstring_view name) override { this->PropertyChanged(name); }

  // The site routines of the user control.
  void Initialize() override { StartControl(); }
  void InitProperties() override { InitNewProperties(); }
  void ReadProperties(DtmControls::PropertyBag& bag) override { ReadPersisted(bag); }
  void WriteProperties(DtmControls::PropertyBag& bag) override { WritePersisted(bag); }
  void Resize() override { Layout(); }
  void EnterFocus() override { FocusEntered(); }
  void ExitFocus() override { FocusLost(); }
  void Terminate() override { StopControl(); }
  Variant GetMember(std::wstring_view name) override { return Control::Table().Get(static_cast<Control&>(*this), name); }
  void PutMember(std::wstring_view name, const Variant& value) override {
    Control::Table().Put(static_cast<Control&>(*this), name, value);
  }

 private:
  template <class T, class Out>
  static HRESULT OutObject(T* object, Out** out) {
    if (out == nullptr) return E_POINTER;
    *out = object;
    if (object != nullptr) object->AddRef();
    return S_OK;
  }
  template <class Get>
  static HRESULT OutBool(Get&& get, VARIANT_BOOL* out) {
    if (out == nullptr) return E_POINTER;
    return DtmControls::ReturnErrors([&] { *out = get() ? VARIANT_TRUE : VARIANT_FALSE; });
  }
  static void RaiseIfFailedCopy(const Variant& value, VARIANT* out) {
    VariantInit(out);
    DtmControls::RaiseIfFailed(value.CopyTo(out));
  }
};

// The contract members of every data control under their automation names
// (IDtmControl_Name, IDTMDataControl_Value ...), for a control's own table.
template <class Control>
DtmControls::MemberTable<Control> DataControlMembers();

}  // namespace controls

#include "controls/common/DataControlMembers.h"
