// The default interface of the meter gauges of the control library (the
// gauge and the angular gauge): the gauge's public members in a fixed order.
// The DTM's screens that create a gauge at run time call Init, Name, Caption
// and Unit through this interface by table slot, so the order is part of the
// contract between the two libraries: never reorder, insert or remove a
// member. Slots 0-2 are IUnknown, 3-6 IDispatch; the slot stands after each
// member. Values follow the conventions of interfaces/DtmControls.h; a colour
// is an OLE colour value, the mouse icon a picture object.
#pragma once

#include "interfaces/DtmControls.h"

// The members both gauges' default interfaces share, in slot order.
struct GaugeDefaultMembers : IDispatch {
  virtual HRESULT get_IDtmControl_DtmContainer(IDtmContainerControl** value) = 0;  // 7
  virtual HRESULT put_IDtmControl_DtmContainer(IDtmContainerControl* value) = 0;  // 8
  virtual HRESULT put_IDtmControl_GenericDtm(IGenericDtm* value) = 0;  // 9
  virtual HRESULT get_IDtmControl_GenericDtm(IGenericDtm** value) = 0;  // 10
  virtual HRESULT put_IDtmControl_DataMode(DtmDataMode value) = 0;  // 11
  virtual HRESULT get_IDtmControl_DataMode(DtmDataMode* value) = 0;  // 12
  virtual HRESULT IDTMControl_Init(IGenericDtm* value) = 0;  // 13
  virtual HRESULT put_IDTMDataControl_Active(VARIANT_BOOL value) = 0;  // 14
  virtual HRESULT get_IDTMDataControl_Active(VARIANT_BOOL* value) = 0;  // 15
  virtual HRESULT put_BackColor(LONG value) = 0;  // 16
  virtual HRESULT get_BackColor(LONG* value) = 0;  // 17
  virtual HRESULT put_IDTMDataControl_CanSubscribe(VARIANT_BOOL value) = 0;  // 18
  virtual HRESULT get_IDTMDataControl_CanSubscribe(VARIANT_BOOL* value) = 0;  // 19
  virtual HRESULT putref_IDTMDataControl_DataItemDef(IDispatch* value) = 0;  // 20
  virtual HRESULT get_IDTMDataControl_DataItemDef(IDispatch** value) = 0;  // 21
  virtual HRESULT putref_IDTMDataControl_DeviceDataDef(IDispatch* value) = 0;  // 22
  virtual HRESULT get_IDTMDataControl_DeviceDataDef(IDispatch** value) = 0;  // 23
  virtual HRESULT put_IDtmControl_Enable(VARIANT_BOOL value) = 0;  // 24
  virtual HRESULT get_IDtmControl_Enable(VARIANT_BOOL* value) = 0;  // 25
  virtual HRESULT IDTMDataControl_ErrorString(BSTR* value) = 0;  // 26
  virtual HRESULT put_IDTMDataControl_Name(BSTR value) = 0;  // 27
  virtual HRESULT get_IDTMDataControl_Name(BSTR* value) = 0;  // 28
  virtual HRESULT IDTMDataControl_SetDeviceValue(VARIANT* value) = 0;  // 29
  virtual HRESULT IDTMDataControl_SetUserValue(VARIANT* value) = 0;  // 30
  virtual HRESULT put_IDTMDataControl_Source(DtmValueSource value) = 0;  // 31
  virtual HRESULT get_IDTMDataControl_Source(DtmValueSource* value) = 0;  // 32
  virtual HRESULT IDTMDataControl_Validate(VARIANT_BOOL* value) = 0;  // 33
  virtual HRESULT put_IDTMDataControl_Value(VARIANT value) = 0;  // 34
  virtual HRESULT get_IDTMDataControl_Value(VARIANT* value) = 0;  // 35
  virtual HRESULT put_IDTMDataControl_Caption(BSTR value) = 0;  // 36
  virtual HRESULT get_IDTMDataControl_Caption(BSTR* value) = 0;  // 37
  virtual HRESULT put_IDtmControl_Visible(VARIANT_BOOL value) = 0;  // 38
  virtual HRESULT get_IDtmControl_Visible(VARIANT_BOOL* value) = 0;  // 39
  virtual HRESULT get_MousePointer(SHORT* value) = 0;  // 40
  virtual HRESULT put_MousePointer(SHORT value) = 0;  // 41
  virtual HRESULT get_MouseIcon(IDispatch** value) = 0;  // 42
  virtual HRESULT putref_MouseIcon(IDispatch* value) = 0;  // 43
  virtual HRESULT get_ToolTipText(BSTR* value) = 0;  // 44
  virtual HRESULT put_ToolTipText(BSTR value) = 0;  // 45
  virtual HRESULT get_DTMDataGaugeControl_Unit(BSTR* value) = 0;  // 46
  virtual HRESULT put_DTMDataGaugeControl_Unit(BSTR value) = 0;  // 47
  virtual HRESULT get_DTMDataGaugeControl_LowerRange(BSTR* value) = 0;  // 48
  virtual HRESULT put_DTMDataGaugeControl_LowerRange(BSTR value) = 0;  // 49
  virtual HRESULT get_DTMDataGaugeControl_UpperRange(BSTR* value) = 0;  // 50
  virtual HRESULT put_DTMDataGaugeControl_UpperRange(BSTR value) = 0;  // 51
  virtual HRESULT put_IDtmControl_Name(BSTR value) = 0;  // 52
  virtual HRESULT get_IDtmControl_Name(BSTR* value) = 0;  // 53
  virtual HRESULT put_IDtmDataSubscriptionControl_SubscriptionItems(SAFEARRAY** value) = 0;  // 54
  virtual HRESULT get_IDtmDataSubscriptionControl_SubscriptionItems(SAFEARRAY** value) = 0;  // 55
  virtual HRESULT IDtmDataSubscriptionControl_UpdateSubscriptionValues(BSTR name, VARIANT value) = 0;  // 56
  virtual HRESULT putref_IDtmDataSubscriptionControlRange_GaugeDataDef(IDispatch* value) = 0;  // 57
  virtual HRESULT get_IDtmDataSubscriptionControlRange_GaugeDataDef(IDispatch** value) = 0;  // 58
  virtual HRESULT ReadGaugeNode() = 0;  // 59
  virtual HRESULT putref_IDTMEnumeration_EnumDataDef(IDispatch* value) = 0;  // 60
  virtual HRESULT get_IDTMEnumeration_EnumDataDef(IDispatch** value) = 0;  // 61
  virtual HRESULT getNoOfCharts(SHORT* value) = 0;  // 62
  virtual HRESULT createChart() = 0;  // 63
};

// DTMControlsVarnP.DTMDataGuageControl's default interface.
struct _DTMDataGuageControl : GaugeDefaultMembers {
  static constexpr GUID kIID{0x6C0B7E52, 0x3D1A, 0x4E8B, {0x9A, 0x41, 0x2F, 0x6D, 0x0C, 0x3B, 0x71, 0xA4}};
  using BaseInterface = IDispatch;
};

// DTMControlsVarnP.DTMDataAngularGuage's default interface (the same members).
struct _DTMDataAngularGuage : GaugeDefaultMembers {
  static constexpr GUID kIID{0x1F4C2A93, 0x8B57, 0x4D20, {0xB6, 0x3E, 0x5A, 0x90, 0x17, 0xC4, 0x2E, 0x8D}};
  using BaseInterface = IDispatch;
};
