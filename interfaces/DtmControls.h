// The control contract: the in-house interfaces through which the page framework
// of the DTM library binds, feeds and reads the controls of the control library,
// with the enumerations that cross them. Also the chart interfaces the pages
// drive, the navigation tree's interface, and the enumerations and records of
// the control library's own type library.
//
// Every interface is dual and is called by table slot: slots 0-2 are IUnknown,
// 3-6 IDispatch, and the interface's own members follow from slot 7 in
// declaration order (the slot stands after each member). A property has a get
// slot followed by its put slot (putref for an object reference). Never reorder,
// insert or remove a member.
//
// Argument conventions: input strings are borrowed for the call; an out string
// is newly allocated and belongs to the caller; an out interface pointer carries
// a reference for the caller. Booleans are VARIANT_BOOL (true = -1). XML DOM
// nodes (item definitions, enumerations, chart definitions) travel as plain
// automation objects (IDispatch) and are queried for the DOM node interface by
// whoever reads them. Enumerations are signed 32-bit values.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

struct IGenericDtm;           // interfaces/GenericDtm.h
struct IDtmContainerControl;  // interfaces/DtmContainerControl.h

// The mode of operation a control is meant for. The host disables an online-only
// control while the DTM is offline and an offline-only one while it is online.
enum DtmDataMode : LONG {
  DtmDataModeOnline = 0,
  DtmDataModeOffline = 1,
  DtmDataModeBoth = 2,  // every control's default
};

// The access the user has to a data control's value (the values of AccessType).
enum DtmAccess : LONG {
  DtmAccessReadOnly = 0,  // the control accepts no edits
  DtmAccessWriteOnly = 1,
  DtmAccessReadWrite = 2,  // the default
};

// Where a data control's value comes from. Any value but DtmValueSourceDevice
// means "not the device": the host neither reads nor subscribes the item.
enum DtmValueSource : LONG {
  DtmValueSourceDevice = 0,  // the default: read, and subscribed when the control allows it
  DtmValueSourceHost = 1,    // set only by host code
};

// The status shown beside a value. 0 clears icon and tip text; 1 to 100 show no
// icon and keep the tip text.
enum DtmStatusMode : LONG {
  DtmStatusNone = 0,
  DtmStatusGood = 100,         // a value read without fault
  DtmStatusReadError = 101,
  DtmStatusUserChanged = 102,  // changed by the user, not yet written
  DtmStatusWriteError = 103,
  DtmStatusInvalidValue = 104,
  DtmStatusNotLoaded = 105,    // every data control's status when the host adds it
  DtmStatusDynamic = 106,      // a value the device changes by itself
};

// How a launch control opens a DTM function.
enum LaunchType : LONG {
  LaunchTypeOpenActiveX = 0,        // IGenericDtm::OpenActiveXControl
  LaunchTypeOpenDialogActiveX = 1,  // IGenericDtm::OpenDialogActiveXControl
  LaunchTypeContainerLaunchUI = 2,  // IDtmContainerControl::LaunchUI
};

// Every control but the navigation tree.
struct IDtmControl : IDispatch {
  static constexpr GUID kIID{0x65bd1d7c, 0xb921, 0x4456, {0xba, 0xa6, 0x64, 0xfc, 0x5f, 0x0c, 0x87, 0xc1}};
  using BaseInterface = IDispatch;

  // Hands the control the DTM object; it keeps it and sets up its string lookup and logger.
  virtual HRESULT Init(IGenericDtm* genericDtm) = 0;                      // 7
  virtual HRESULT get_GenericDtm(IGenericDtm** genericDtm) = 0;           // 8
  virtual HRESULT put_GenericDtm(IGenericDtm* genericDtm) = 0;            // 9
  virtual HRESULT get_DtmContainer(IDtmContainerControl** container) = 0;  // 10
  virtual HRESULT put_DtmContainer(IDtmContainerControl* container) = 0;   // 11
  virtual HRESULT get_DataMode(DtmDataMode* mode) = 0;                    // 12
  virtual HRESULT put_DataMode(DtmDataMode mode) = 0;                     // 13
  // A data control's item name; the static label's caption key.
  virtual HRESULT get_Name(BSTR* name) = 0;                               // 14
  virtual HRESULT put_Name(BSTR name) = 0;                                // 15
  virtual HRESULT get_Enable(VARIANT_BOOL* enable) = 0;                   // 16
  virtual HRESULT put_Enable(VARIANT_BOOL enable) = 0;                    // 17
  virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;                 // 18
  virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;                  // 19
};

// The controls that show one data item's value.
struct IDTMDataControl : IDispatch {
  static constexpr GUID kIID{0xb32e015e, 0x9175, 0x4ebf, {0x88, 0xf6, 0x0f, 0x4c, 0xe1, 0xea, 0x98, 0x7f}};
  using BaseInterface = IDispatch;

  // True while the value shown is the user's edit and not yet written.
  virtual HRESULT get_Hot(VARIANT_BOOL* hot) = 0;                         // 7
  virtual HRESULT put_Hot(VARIANT_BOOL hot) = 0;                          // 8
  virtual HRESULT get_Source(DtmValueSource* source) = 0;                 // 9
  virtual HRESULT put_Source(DtmValueSource source) = 0;                  // 10
  virtual HRESULT get_Access(DtmAccess* access) = 0;                      // 11
  virtual HRESULT put_Access(DtmAccess access) = 0;                       // 12
  // get yields the current (possibly edited) value.
  virtual HRESULT get_Value(VARIANT* value) = 0;                          // 13
  virtual HRESULT put_Value(VARIANT value) = 0;                           // 14
  // The last value set from outside the control.
  virtual HRESULT get_PreviousValue(VARIANT* value) = 0;                  // 15
  virtual HRESULT put_PreviousValue(VARIANT value) = 0;                   // 16
  // Whether the host reads the item for this control.
  virtual HRESULT get_Active(VARIANT_BOOL* active) = 0;                   // 17
  virtual HRESULT put_Active(VARIANT_BOOL active) = 0;                    // 18
  // Whether the host subscribes the item for cyclic update.
  virtual HRESULT get_CanSubscribe(VARIANT_BOOL* canSubscribe) = 0;       // 19
  virtual HRESULT put_CanSubscribe(VARIANT_BOOL canSubscribe) = 0;        // 20
  // The "dataItem" element of the DTM configuration.
  virtual HRESULT get_DataItemDef(IDispatch** node) = 0;                  // 21
  virtual HRESULT putref_DataItemDef(IDispatch* node) = 0;                // 22
  // A second definition node; stored, used for nothing.
  virtual HRESULT get_DeviceDataDef(IDispatch** node) = 0;                // 23
  virtual HRESULT putref_DeviceDataDef(IDispatch* node) = 0;              // 24
  // Shows a status and its tip text.
  virtual HRESULT SetMode(DtmStatusMode mode, BSTR message) = 0;          // 25
  // The outcome of the control's last own input check.
  virtual HRESULT Validate(VARIANT_BOOL* result) = 0;                     // 26
  virtual HRESULT CanWrite(VARIANT_BOOL* result) = 0;                     // 27
  virtual HRESULT IsError(VARIANT_BOOL* result) = 0;                      // 28
  virtual HRESULT ErrorString(BSTR* text) = 0;                            // 29
  // Shows a value as if the user had entered it.
  virtual HRESULT SetUserValue(VARIANT* value) = 0;                       // 30
  // Shows a value read from the device.
  virtual HRESULT SetDeviceValue(VARIANT* value) = 0;                     // 31
};

// Enumerated controls and charts.
struct IDTMEnumeration : IDispatch {
  static constexpr GUID kIID{0x5571f598, 0x2104, 0x41d8, {0xb1, 0x95, 0x3e, 0xc0, 0xed, 0x3f, 0x33, 0x2d}};
  using BaseInterface = IDispatch;

  // The item's "enumeration" element; put parses its entries and rebuilds the list.
  virtual HRESULT get_EnumDataDef(IDispatch** node) = 0;    // 7
  virtual HRESULT putref_EnumDataDef(IDispatch* node) = 0;  // 8
};

// Gives every enumeration entry whose code equals `code` the text to show.
struct IDTMEnumeration1 : IDispatch {
  static constexpr GUID kIID{0xa8ad5ce1, 0xc758, 0x477c, {0xbd, 0x2f, 0x32, 0xa3, 0x92, 0xfb, 0x73, 0x1e}};
  using BaseInterface = IDispatch;

  virtual HRESULT UpdateEnumString(BSTR code, BSTR text) = 0;  // 7
};

// The text boxes: the item's edit format, from which they derive an input pattern.
struct IDTMControlFormatter : IDispatch {
  static constexpr GUID kIID{0x7559a6e2, 0x597c, 0x4c38, {0x88, 0xa0, 0x2c, 0xaa, 0x71, 0x52, 0x74, 0x44}};
  using BaseInterface = IDispatch;

  virtual HRESULT get_EditFormat(BSTR* format) = 0;  // 7
  virtual HRESULT put_EditFormat(BSTR format) = 0;   // 8
};

// The check box: the string key of its caption, shown localised.
struct IDtmDataControlCaption : IDispatch {
  static constexpr GUID kIID{0x7ce90f2e, 0xa77c, 0x4ae1, {0x9f, 0xd5, 0x35, 0xbc, 0x7d, 0xfa, 0x3c, 0x8b}};
  using BaseInterface = IDispatch;

  virtual HRESULT get_Text(BSTR* text) = 0;  // 7
  virtual HRESULT put_Text(BSTR text) = 0;   // 8
};

// The status icon control.
struct IDTMStatusControl : IDispatch {
  static constexpr GUID kIID{0xacc601ed, 0xcedc, 0x442c, {0xab, 0x02, 0x30, 0x50, 0x89, 0x46, 0x3b, 0x80}};
  using BaseInterface = IDispatch;

  virtual HRESULT get_Text(BSTR* text) = 0;                 // 7
  virtual HRESULT put_Text(BSTR text) = 0;                  // 8
  virtual HRESULT get_Mode(DtmStatusMode* mode) = 0;        // 9
  virtual HRESULT put_Mode(DtmStatusMode mode) = 0;         // 10
  virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;   // 11
  virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;    // 12
};

// Gauges and trends: the items they want, and each new value of one of them.
struct IDtmDataSubscriptionControl : IDispatch {
  static constexpr GUID kIID{0xb2357f49, 0x32b5, 0x4698, {0xb4, 0x61, 0xee, 0xe6, 0xe7, 0xd3, 0x3d, 0x59}};
  using BaseInterface = IDispatch;

  // A new array of BSTR item names; the caller destroys it.
  virtual HRESULT get_SubscriptionItems(SAFEARRAY** items) = 0;         // 7
  // Accepted and ignored; the array stays the caller's.
  virtual HRESULT put_SubscriptionItems(SAFEARRAY** items) = 0;         // 8
  virtual HRESULT UpdateSubscriptionValues(BSTR name, VARIANT value) = 0;  // 9
};

// The two fixed-range gauges: their "dtmDataGauge" definition node.
struct IDtmDataSubscriptionControlRange : IDispatch {
  static constexpr GUID kIID{0xc146a893, 0x6538, 0x49b0, {0xb4, 0xa3, 0xd4, 0x97, 0xf6, 0xf6, 0x31, 0x5e}};
  using BaseInterface = IDispatch;

  virtual HRESULT get_GaugeDataDef(IDispatch** node) = 0;    // 7
  virtual HRESULT putref_GaugeDataDef(IDispatch* node) = 0;  // 8
};

// The multi-item trend.
struct IDtmTrendControl : IDispatch {
  static constexpr GUID kIID{0x96291281, 0x5f16, 0x4aca, {0x86, 0x8d, 0x4c, 0x25, 0xc2, 0x13, 0x99, 0x7e}};
  using BaseInterface = IDispatch;

  // The "dtmTrend" definition node.
  virtual HRESULT get_TrendDataDef(IDispatch** node) = 0;    // 7
  virtual HRESULT putref_TrendDataDef(IDispatch* node) = 0;  // 8
  virtual HRESULT get_ItemValue(VARIANT* value) = 0;         // 9
  virtual HRESULT put_ItemValue(VARIANT value) = 0;          // 10
  virtual HRESULT get_RangeHighValue(VARIANT* value) = 0;    // 11
  virtual HRESULT put_RangeHighValue(VARIANT value) = 0;     // 12
  virtual HRESULT get_RangeLowValue(VARIANT* value) = 0;     // 13
  virtual HRESULT put_RangeLowValue(VARIANT value) = 0;      // 14
  virtual HRESULT get_AlertHighValue(VARIANT* value) = 0;    // 15
  virtual HRESULT put_AlertHighValue(VARIANT value) = 0;     // 16
  virtual HRESULT get_AlertLowValue(VARIANT* value) = 0;     // 17
  virtual HRESULT put_AlertLowValue(VARIANT value) = 0;      // 18
  virtual HRESULT get_LimitHighValue(VARIANT* value) = 0;    // 19
  virtual HRESULT put_LimitHighValue(VARIANT value) = 0;     // 20
  virtual HRESULT get_LimitLowValue(VARIANT* value) = 0;     // 21
  virtual HRESULT put_LimitLowValue(VARIANT value) = 0;      // 22
  virtual HRESULT get_XLabel(BSTR* text) = 0;                // 23
  virtual HRESULT put_XLabel(BSTR text) = 0;                 // 24
  virtual HRESULT get_YLabel(BSTR* text) = 0;                // 25
  virtual HRESULT put_YLabel(BSTR text) = 0;                 // 26
};

// The wave-form chart. The axis arrays are one-dimensional SAFEARRAYs of
// VARIANT, each element a number; the caller keeps and destroys them.
struct IDtmWaveFormControl : IDispatch {
  static constexpr GUID kIID{0xc451e7f7, 0x6ac7, 0x4cb8, {0xad, 0x97, 0x6c, 0x3f, 0x0b, 0xfb, 0x99, 0x12}};
  using BaseInterface = IDispatch;

  virtual HRESULT get_XLabel(BSTR* text) = 0;                // 7
  virtual HRESULT put_XLabel(BSTR text) = 0;                 // 8
  virtual HRESULT get_YLabel(BSTR* text) = 0;                // 9
  virtual HRESULT put_YLabel(BSTR text) = 0;                 // 10
  // Put-only properties.
  virtual HRESULT SetXUnit(VARIANT unit) = 0;                // 11
  virtual HRESULT SetYUnit(VARIANT unit) = 0;                // 12
  virtual HRESULT SetXUpperValue(VARIANT value) = 0;         // 13
  virtual HRESULT SetXLowerValue(VARIANT value) = 0;         // 14
  virtual HRESULT SetXAxisValues(SAFEARRAY** values) = 0;    // 15
  virtual HRESULT SetYAxisValues(SAFEARRAY** values) = 0;    // 16
  // Draws the arrays and bounds set before.
  virtual HRESULT DrawChart() = 0;                           // 17
  // The "dtmWaveFormTrend" definition node.
  virtual HRESULT get_TrendDataDef(IDispatch** node) = 0;    // 18
  virtual HRESULT putref_TrendDataDef(IDispatch* node) = 0;  // 19
  virtual HRESULT get_title(BSTR* text) = 0;                 // 20
  virtual HRESULT put_title(BSTR text) = 0;                  // 21
};

// A bar-chart control. No control of the library implements it; the pages drive
// one when a template places it.
struct IDtmBarChartControl : IDispatch {
  static constexpr GUID kIID{0x256e8004, 0x21f1, 0x482f, {0x96, 0xd1, 0xf9, 0xd6, 0x05, 0xda, 0x48, 0xba}};
  using BaseInterface = IDispatch;

  virtual HRESULT get_BarOneLabel(BSTR* text) = 0;              // 7
  virtual HRESULT put_BarOneLabel(BSTR text) = 0;               // 8
  virtual HRESULT get_BarTwoLabel(BSTR* text) = 0;              // 9
  virtual HRESULT put_BarTwoLabel(BSTR text) = 0;               // 10
  virtual HRESULT SetYUnit(VARIANT unit) = 0;                   // 11
  virtual HRESULT SetLowerRange(VARIANT value) = 0;             // 12
  virtual HRESULT SetUpperRange(VARIANT value) = 0;             // 13
  // An array of two VARIANTs; the caller keeps and destroys it.
  virtual HRESULT SetBarValues(SAFEARRAY** values) = 0;         // 14
  virtual HRESULT DrawChart() = 0;                              // 15
  // The "dtmBarChart" definition node.
  virtual HRESULT get_BarChartDataDef(IDispatch** node) = 0;    // 16
  virtual HRESULT putref_BarChartDataDef(IDispatch* node) = 0;  // 17
};

// The navigation tree of the navigation containers.
struct IDtmNavigation : IDispatch {
  static constexpr GUID kIID{0x5019fb6f, 0x45b9, 0x4147, {0x95, 0xe5, 0xb5, 0x4b, 0x7f, 0xb7, 0x90, 0x24}};
  using BaseInterface = IDispatch;

  virtual HRESULT get_Name(BSTR* name) = 0;                                            // 7
  virtual HRESULT put_Name(BSTR name) = 0;                                             // 8
  virtual HRESULT Init(IGenericDtm* genericDtm, IDtmContainerControl* container) = 0;  // 9
  // The navigation section of the configuration.
  virtual HRESULT Load(IDispatch* navigationNode) = 0;                                 // 10
  // Whether a menu of that name was found and selected.
  virtual HRESULT ActivateMenu(BSTR tabname, VARIANT_BOOL* found) = 0;                 // 11
  // Lets go of the DTM object and the container.
  virtual HRESULT Uninitialize() = 0;                                                  // 12
};

// The control library's own type library: enumerations of the control
// properties (not used by the host) and the records the controls build.
namespace DtmControls {

enum class AccessType : LONG { ReadOnly = 0, WriteOnly = 1, ReadWrite = 2 };

// The text boxes' key filter.
enum class TextDataType : LONG {
  Numbers = 0,
  AlphaNumeric = 1,
  Alphabets = 2,
  Latin1 = 3,
  PackedAscii = 4,
  Visible = 5,
};

// Declared; nothing uses it.
enum class Mode : LONG { ValueChanged = 0, DeviceFailure = 1 };

enum class AppearanceValues : LONG { Flat = 0, ThreeD = 1 };
enum class AlignmentPropertyValues : LONG { LeftJustify = 0, RightJustify = 1, Center = 2 };
enum class BorderStylePropertyValues : LONG { None = 0, FixedSingle = 1 };

// One data item's definition as a data control parses it from its item node.
// The comment names the item node's attribute.
struct DeviceDataItem {
  com::Bstr name;          // "name"
  com::Bstr Type;          // "type": the data type name ("Float", "Int16" ...)
  com::Bstr FormatString;  // "formatString"
  com::Bstr Access;        // "access": "Read", "Write" or "ReadWrite"
  com::Bstr DefaultValue;  // "defaultValue"
  com::Bstr Label;         // "label" (a string key)
  com::Bstr Unit;          // "unit"
  com::Bstr Source;        // "source"
  com::Bstr Description;   // "description"
  com::Bstr Help;          // "help" (a string key: the control's tooltip)
  com::ComPtr<IDispatch> ValidatorNode;  // the "validators" attribute node
};

// One entry of an enumeration.
struct EnumData {
  com::Bstr name;
  com::Bstr code;
  com::Bstr Label;
  com::Bstr Local;
  com::Bstr FunctionId;
  com::Bstr Image;
};

// One entry of the picture function button: the fields of EnumData, then these.
struct EnumDataPicFnBtn : EnumData {
  com::Bstr FunctionName;
  com::Bstr ModuleName;
};

// One line of the multi-item trend.
struct ItemSource {
  com::Bstr Label;
  com::Bstr itemName;
  com::Bstr Color;
  com::Variant ItemValue;
  bool IsAvailable = false;
};

// One pair of bounds of the multi-item trend.
struct RangeSource {
  com::Bstr Label;
  com::Bstr Color;
  com::Bstr ItemNameHigh;
  com::Variant ItemValueHigh;
  com::Bstr ItemNameLow;
  com::Variant ItemValueLow;
  bool IsAvailable = false;
};

}  // namespace DtmControls
