// The three gauge controls as user controls of the library: the contract
// interfaces the page framework binds them through (IDtmControl,
// IDtmDataSubscriptionControl, IDTMEnumeration and, for the gauge and the
// angular gauge, IDtmDataSubscriptionControlRange, IDTMEnumeration1 and their
// default interface), and their late-bound members.
#pragma once

#include <span>

#include "controls/charts/ChartObject.h"
#include "controls/charts/GaugeCore.h"
#include "controls/common/DataControlBase.h"
#include "controls/common/ErrorTrap.h"
#include "controls/common/UserControl.h"
#include "controls/entry/EntryControlClasses.h"
#include "interfaces/DtmGaugeControl.h"

namespace controls {

// The late-bound members of a single-item chart (names as on its default interface).
template <class C>
DtmControls::MemberTable<C> ChartItemMembers(bool dataControlName, bool gaugeRanges);

// The COM side shared by the three gauges.
template <class Self, class... Interfaces>
class GaugeObject : public ItemChartObject<Self, GaugeCore, Interfaces...> {
  using Base = ItemChartObject<Self, GaugeCore, Interfaces...>;

 public:
  // The kind travels through ItemChartObject and ChartControlObject into GaugeCore, which chooses
  // its behaviour by it at run time.
  GaugeObject(const CLSID& clsid, const IID& events, GaugeKind kind) : Base(clsid, events, kind) {}

  static const DtmControls::MemberTable<Self>& Table() {
    // Built once per gauge class, on the first call, and shared by its instances. The two flags,
    // dataControlName and gaugeRanges, are true for the gauge and the angular gauge and false for
    // the dynamic gauge.
    static const DtmControls::MemberTable<Self> table = ChartItemMembers<Self>(Self::kKind != GaugeKind::Dynamic, Self::kKind != GaugeKind::Dynamic);
    return table;
  }

 protected:
  // StartGauge makes the label and the viewer that the later routines work on, and raises an error
  // when either is missing.
  void Initialize() override { this->StartGauge(); }
  void InitProperties() override { this->InitNewProperties(); }
  void ReadProperties(DtmControls::PropertyBag& bag) override { this->ReadGaugeProperties(bag); }
  void WriteProperties(DtmControls::PropertyBag& bag) override { this->WriteGaugeProperties(bag); }
  // The gauge has a fixed size: LayoutGauge sets the window back to it whatever size the container
  // asked for.
  void Resize() override { this->LayoutGauge(); }
  void Terminate() override { this->StopGauge(); }
};

// The gauge and the angular gauge: the range interface, the enumeration
// update and the default interface on top.
template <class Self, class Default>
class MeterGaugeObject : public GaugeObject<Self, Default, IDtmDataSubscriptionControlRange, IDTMEnumeration1> {
  using Base = GaugeObject<Self, Default, IDtmDataSubscriptionControlRange, IDTMEnumeration1>;

 public:
  using Base::Base;

  // IDtmDataSubscriptionControlRange: get gives no node.
  HRESULT get_GaugeDataDef(IDispatch** node) override { return ChartOut::Null(node); }
  // Putting the node also reads it. ReadGaugeNode logs errors in the node's content and does not
  // pass them on, so the caller is not told of a malformed node.
  HRESULT putref_GaugeDataDef(IDispatch* node) override {
    return DtmControls::ReturnErrors([&] { this->PutGaugeDataDef(node); });
  }
  // IDTMEnumeration1
  HRESULT UpdateEnumString(BSTR code, BSTR text) override {
    // The GaugeCore:: prefix is needed: the BSTR method declared here hides the core's method of
    // the same name.
    return DtmControls::ReturnErrors(
        [&] { GaugeCore::UpdateEnumString(com::BstrToWString(code), com::BstrToWString(text)); });
  }

  // The default interface, slot by slot.
  HRESULT get_IDtmControl_DtmContainer(IDtmContainerControl** value) override { return ChartOut::Null(value); }
  HRESULT put_IDtmControl_DtmContainer(IDtmContainerControl*) override { return S_OK; }
  // Accepted without effect; the DTM object comes in through IDTMControl_Init.
  HRESULT put_IDtmControl_GenericDtm(IGenericDtm*) override { return S_OK; }
  HRESULT get_IDtmControl_GenericDtm(IGenericDtm** value) override { return ChartOut::Null(value); }
  // Slots that repeat an IDtmControl member forward to it, so both interfaces work on the same
  // stored state.
  HRESULT put_IDtmControl_DataMode(DtmDataMode value) override { return this->put_DataMode(value); }
  HRESULT get_IDtmControl_DataMode(DtmDataMode* value) override { return this->get_DataMode(value); }
  HRESULT IDTMControl_Init(IGenericDtm* value) override { return this->Init(value); }
  HRESULT put_IDTMDataControl_Active(VARIANT_BOOL value) override {
    return DtmControls::ReturnErrors([&] { this->PutActive(value != VARIANT_FALSE); });
  }
  HRESULT get_IDTMDataControl_Active(VARIANT_BOOL* value) override { return ChartOut::Bool(this->Active(), value); }
  // GaugeCore keeps the colour in its label, and the getter below reads it back from there.
  HRESULT put_BackColor(LONG value) override {
    return DtmControls::ReturnErrors([&] { this->PutBackColor(value); });
  }
  HRESULT get_BackColor(LONG* value) override {
    if (value == nullptr) return E_POINTER;
    *value = GaugeCore::BackColor();
    return S_OK;
  }
  HRESULT put_IDTMDataControl_CanSubscribe(VARIANT_BOOL value) override {
    return DtmControls::ReturnErrors([&] { this->PutCanSubscribe(value != VARIANT_FALSE); });
  }
  HRESULT get_IDTMDataControl_CanSubscribe(VARIANT_BOOL* value) override {
    return ChartOut::Bool(this->CanSubscribe(), value);
  }
  // Besides keeping the node, this rereads the data item record and renews the tooltip from its
  // description.
  HRESULT putref_IDTMDataControl_DataItemDef(IDispatch* value) override {
    return DtmControls::ReturnErrors([&] { this->PutDataItemDef(value); });
  }
  HRESULT get_IDTMDataControl_DataItemDef(IDispatch** value) override {
    return ChartOut::Object(this->DataItemDef(), value);
  }
  HRESULT putref_IDTMDataControl_DeviceDataDef(IDispatch* value) override {
    return DtmControls::ReturnErrors([&] { this->PutDeviceDataDef(value); });
  }
  HRESULT get_IDTMDataControl_DeviceDataDef(IDispatch** value) override {
    return ChartOut::Object(this->DeviceDataDef(), value);
  }
  HRESULT put_IDtmControl_Enable(VARIANT_BOOL value) override { return this->put_Enable(value); }
  HRESULT get_IDtmControl_Enable(VARIANT_BOOL* value) override { return this->get_Enable(value); }
  // The text is empty in every case; errors of value and drawing go to the log instead.
  HRESULT IDTMDataControl_ErrorString(BSTR* value) override { return ChartOut::Text(L"", value); }
  // The getter below reads the same stored name as IDtmControl_Name. That name is also the item
  // whose updates move the pointer.
  HRESULT put_IDTMDataControl_Name(BSTR value) override {
    return DtmControls::ReturnErrors([&] { this->PutDataControlName(com::BstrToWString(value)); });
  }
  HRESULT get_IDTMDataControl_Name(BSTR* value) override { return ChartOut::Text(this->Name(), value); }
  // The value comes by pointer, so null is refused before it is read. The core stores the value
  // and redraws the meter if something it shows has changed; a drawing error is logged there and
  // not returned.
  HRESULT IDTMDataControl_SetDeviceValue(VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    return DtmControls::ReturnErrors([&] { this->SetDeviceValue(DtmControls::Variant(*value)); });
  }
  // Unlike SetDeviceValue, this stores the value and leaves the picture as it is until the next
  // drawing.
  HRESULT IDTMDataControl_SetUserValue(VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    return DtmControls::ReturnErrors([&] { this->SetUserValue(DtmControls::Variant(*value)); });
  }
  HRESULT put_IDTMDataControl_Source(DtmValueSource value) override {
    return DtmControls::ReturnErrors([&] { this->PutSource(value); });
  }
  HRESULT get_IDTMDataControl_Source(DtmValueSource* value) override {
    if (value == nullptr) return E_POINTER;
    *value = static_cast<DtmValueSource>(this->Source());
    return S_OK;
  }
  // Gives the stored flag; no check of the value runs here.
  HRESULT IDTMDataControl_Validate(VARIANT_BOOL* value) override { return ChartOut::Bool(this->Validate(), value); }
  HRESULT put_IDTMDataControl_Value(VARIANT value) override {
    return DtmControls::ReturnErrors([&] { this->PutValue(DtmControls::Variant(value)); });
  }
  HRESULT get_IDTMDataControl_Value(VARIANT* value) override { return ChartOut::Value(this->Value(), value); }
  // The text is a resource key: the label shows the string looked up for it and not the key
  // itself.
  HRESULT put_IDTMDataControl_Caption(BSTR value) override {
    return DtmControls::ReturnErrors([&] { this->PutCaption(com::BstrToWString(value)); });
  }
  HRESULT get_IDTMDataControl_Caption(BSTR* value) override { return ChartOut::Text(this->Caption(), value); }
  HRESULT put_IDtmControl_Visible(VARIANT_BOOL value) override { return this->put_Visible(value); }
  HRESULT get_IDtmControl_Visible(VARIANT_BOOL* value) override { return this->get_Visible(value); }
  // The pointer shape is not kept: 0 comes back whatever was put, and the put below drops its
  // argument.
  HRESULT get_MousePointer(SHORT* value) override {
    if (value == nullptr) return E_POINTER;
    *value = 0;
    return S_OK;
  }
  HRESULT put_MousePointer(SHORT) override {
    return DtmControls::ReturnErrors([&] { this->PutMousePointer(); });
  }
  HRESULT get_MouseIcon(IDispatch** value) override { return ChartOut::Null(value); }
  HRESULT putref_MouseIcon(IDispatch*) override {
    return DtmControls::ReturnErrors([&] { this->PutMouseIcon(); });
  }
  HRESULT get_ToolTipText(BSTR* value) override { return ChartOut::Text(GaugeCore::ToolTipText(), value); }
  HRESULT put_ToolTipText(BSTR value) override {
    return DtmControls::ReturnErrors([&] { this->PutToolTipText(com::BstrToWString(value)); });
  }
  // Unit and the two ranges below hold the names of subscribed items, not values or limits; the
  // values arrive through UpdateSubscriptionValues under these names. Put them before the
  // subscription list is read, since it is built from them.
  HRESULT get_DTMDataGaugeControl_Unit(BSTR* value) override { return ChartOut::Text(this->Unit(), value); }
  HRESULT put_DTMDataGaugeControl_Unit(BSTR value) override {
    return DtmControls::ReturnErrors([&] { this->PutUnit(com::BstrToWString(value)); });
  }
  HRESULT get_DTMDataGaugeControl_LowerRange(BSTR* value) override { return ChartOut::Text(this->LowerRange(), value); }
  HRESULT put_DTMDataGaugeControl_LowerRange(BSTR value) override {
    return DtmControls::ReturnErrors([&] { this->PutLowerRange(com::BstrToWString(value)); });
  }
  HRESULT get_DTMDataGaugeControl_UpperRange(BSTR* value) override { return ChartOut::Text(this->UpperRange(), value); }
  HRESULT put_DTMDataGaugeControl_UpperRange(BSTR value) override {
    return DtmControls::ReturnErrors([&] { this->PutUpperRange(com::BstrToWString(value)); });
  }
  HRESULT put_IDtmControl_Name(BSTR value) override { return this->put_Name(value); }
  HRESULT get_IDtmControl_Name(BSTR* value) override { return this->get_Name(value); }
  HRESULT put_IDtmDataSubscriptionControl_SubscriptionItems(SAFEARRAY** value) override {
    return this->put_SubscriptionItems(value);
  }
  HRESULT get_IDtmDataSubscriptionControl_SubscriptionItems(SAFEARRAY** value) override {
    return this->get_SubscriptionItems(value);
  }
  HRESULT IDtmDataSubscriptionControl_UpdateSubscriptionValues(BSTR name, VARIANT value) override {
    return this->UpdateSubscriptionValues(name, value);
  }
  HRESULT putref_IDtmDataSubscriptionControlRange_GaugeDataDef(IDispatch* value) override {
    return putref_GaugeDataDef(value);
  }
  HRESULT get_IDtmDataSubscriptionControlRange_GaugeDataDef(IDispatch** value) override {
    return get_GaugeDataDef(value);
  }
  // Reads the node put last once more. Without the GaugeCore:: prefix the call would find this
  // very method and recurse without end.
  HRESULT ReadGaugeNode() override {
    return DtmControls::ReturnErrors([&] { GaugeCore::ReadGaugeNode(); });
  }
  HRESULT putref_IDTMEnumeration_EnumDataDef(IDispatch* value) override { return this->putref_EnumDataDef(value); }
  HRESULT get_IDTMEnumeration_EnumDataDef(IDispatch** value) override { return this->get_EnumDataDef(value); }
  HRESULT getNoOfCharts(SHORT* value) override {
    if (value == nullptr) return E_POINTER;
    *value = 1;
    return S_OK;
  }
  // Draws even when nothing has changed, where SetDeviceValue would keep the picture.
  HRESULT createChart() override {
    return DtmControls::ReturnErrors([&] { this->CreateChart(); });
  }
};

// The class names itself as Self so that the templates can read kKind and build its member table;
// _DTMDataGuageControl is the interface whose slots MeterGaugeObject fills.
class DTMDataGuageControl : public MeterGaugeObject<DTMDataGuageControl, _DTMDataGuageControl> {
 public:
  // Must match the kind the constructor passes: Table chooses the late-bound members by this one,
  // the core its drawing by the other.
  static constexpr GaugeKind kKind = GaugeKind::Gauge;
  static constexpr IID kEventsIID{0x2B7E4C19, 0x6A3D, 0x4F52, {0x8E, 0x01, 0x93, 0xC5, 0x2A, 0x7D, 0x44, 0x1E}};
  DTMDataGuageControl();
};

// Has the same COM side as the gauge. The differences lie in GaugeCore: the pointer is not pinned
// at the scale ends, the labels keep one number format, and a blank takes the place of a minus
// sign.
class DTMDataAngularGuage : public MeterGaugeObject<DTMDataAngularGuage, _DTMDataAngularGuage> {
 public:
  static constexpr GaugeKind kKind = GaugeKind::Angular;
  static constexpr IID kEventsIID{0x5D0A93E6, 0x1C84, 0x4B7F, {0xA2, 0x6C, 0x38, 0xE1, 0x0F, 0x95, 0xB3, 0x70}};
  DTMDataAngularGuage();
};

// Built on GaugeObject directly, so it has no range interface, no IDTMEnumeration1 and no default
// interface slots; its item properties are reached through the late-bound table. GaugeCore works
// out its scale from the values themselves.
class DTMDynamicGuageControl : public GaugeObject<DTMDynamicGuageControl> {
 public:
  static constexpr GaugeKind kKind = GaugeKind::Dynamic;
  static constexpr IID kEventsIID{0x8E61F2B4, 0x47A9, 0x4C0D, {0x9B, 0x53, 0xD6, 0x2F, 0x81, 0x0E, 0x5A, 0xC7}};
  DTMDynamicGuageControl();
};

// The gauge classes by class name, for the library's class table.
std::span<const EntryControlCreator> ChartControlCreators();

}  // namespace controls

#include "controls/charts/GaugeMembers.h"
