// The contract members of the data controls under their automation names,
// the start of every data control's member table (included by
// DataControlBase.h).
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

namespace controls {

// An object reference as a value, and back (none for empty and null).
DtmControls::Variant DataControlObjectValue(IUnknown* object);
com::ComPtr<IDispatch> DataControlDispatchOf(const DtmControls::Variant& value);
com::ComPtr<IUnknown> DataControlUnknownOf(const DtmControls::Variant& value);

// Adds pass-through properties that keep the value put (KeptProperty), each
// with its value before the first put; each put notifies its own name.
template <class Control>
void AddKeptProperties(DtmControls::MemberTable<Control>& table,
                       std::initializer_list<std::pair<const wchar_t*, DtmControls::Variant>> properties) {
  for (const auto& [name, initial] : properties) {
    const std::wstring key = name;
    table.Property(
        key,
        [key, initial](Control& c) {
          const DtmControls::Variant kept = static_cast<DataControlCore&>(c).KeptProperty(key);
          return kept.IsEmpty() ? initial : kept;
        },
        [key](Control& c, const DtmControls::Variant& v) { static_cast<DataControlCore&>(c).PutKeptProperty(key, v); });
  }
}

// Adds BackColor, ForeColor and Appearance, passed through to the control's
// edit element; each put notifies its own name.
template <class Control>
void AddEditElementColours(DtmControls::MemberTable<Control>& table) {
  using V = DtmControls::Variant;
  auto element = [](Control& c) -> Constituent& {
    Constituent* edit = static_cast<DataControlCore&>(c).EditElement();
    if (edit == nullptr) throw DtmControls::RuntimeError(DtmControls::kErrObjectNotSet);
    return *edit;
  };
  table
      .Property(L"BackColor", [element](Control& c) { return V::Long(static_cast<LONG>(element(c).BackColor())); },
                [element](Control& c, const V& v) {
                  element(c).SetBackColor(static_cast<OleColor>(v.ToLong()));
                  static_cast<DataControlCore&>(c).NotifyProperty(L"BackColor");
                })
      .Property(L"ForeColor", [element](Control& c) { return V::Long(static_cast<LONG>(element(c).ForeColor())); },
                [element](Control& c, const V& v) {
                  element(c).SetForeColor(static_cast<OleColor>(v.ToLong()));
                  static_cast<DataControlCore&>(c).NotifyProperty(L"ForeColor");
                })
      .Property(L"Appearance", [element](Control& c) { return V::Integer(element(c).Appearance()); },
                [element](Control& c, const V& v) {
                  element(c).SetAppearance(v.ToInteger());
                  static_cast<DataControlCore&>(c).NotifyProperty(L"Appearance");
                });
}

template <class Control>
DtmControls::MemberTable<Control> DataControlMembers() {
  using V = DtmControls::Variant;
  using C = Control;
  auto core = [](C& c) -> DataControlCore& { return static_cast<DataControlCore&>(c); };
  DtmControls::MemberTable<C> t;
  t.Property(L"IDtmControl_DataMode", [core](C& c) { return V::Long(core(c).DataMode()); },
             [core](C& c, const V& v) { core(c).PutDataMode(v.ToLong()); })
      .Property(L"IDtmControl_DtmContainer", [core](C& c) { return DataControlObjectValue(core(c).Container()); },
                [core](C& c, const V& v) {
                  com::ComPtr<IDtmContainerControl> container;
                  if (auto unknown = DataControlUnknownOf(v)) {
                    if (FAILED(unknown->QueryInterface(uuidof<IDtmContainerControl>(), container.OutVoid())))
                      throw DtmControls::RuntimeError(DtmControls::kErrTypeMismatch);
                  }
                  core(c).PutContainer(container.get());
                })
      .Property(L"IDtmControl_Name", [core](C& c) { return V::Text(core(c).Name()); },
                [core](C& c, const V& v) { core(c).PutName(v.ToText()); })
      .Property(L"IDtmControl_GenericDtm", [core](C& c) { return DataControlObjectValue(core(c).GenericDtm()); },
                [core](C& c, const V& v) {
                  com::ComPtr<IGenericDtm> dtm;
                  if (auto unknown = DataControlUnknownOf(v)) {
                    if (FAILED(unknown->QueryInterface(uuidof<IGenericDtm>(), dtm.OutVoid())))
                      throw DtmControls::RuntimeError(DtmControls::kErrTypeMismatch);
                  }
                  core(c).PutGenericDtm(dtm.get());
                })
      .Method(L"IDTMControl_Init",
              [core](C& c, std::vector<V>& a) {
                if (a.size() != 1) throw DtmControls::RuntimeError(DtmControls::kErrInvalidProcedureCall);
                com::ComPtr<IGenericDtm> dtm;
                if (auto unknown = DataControlUnknownOf(a[0])) {
                  if (FAILED(unknown->QueryInterface(uuidof<IGenericDtm>(), dtm.OutVoid())))
                    throw DtmControls::RuntimeError(DtmControls::kErrTypeMismatch);
                }
                core(c).InitControl(dtm.get());
                return V();
              })
      .Property(L"IDTMDataControl_PreviousValue", [core](C& c) { return core(c).PreviousValue(); },
                [core](C& c, const V& v) { core(c).PutPreviousValue(v); })
      .Property(L"IDTMDataControl_Source", [core](C& c) { return V::Long(core(c).Source()); },
                [core](C& c, const V& v) { core(c).PutSource(v.ToLong()); })
      .Property(L"IDTMDataControl_Access", [core](C& c) { return V::Long(core(c).Access()); },
                [core](C& c, const V& v) { core(c).PutAccess(v.ToLong()); })
      .Property(L"IDTMDataControl_Active", [core](C& c) { return V::Boolean(core(c).Active()); },
                [core](C& c, const V& v) { core(c).PutActive(v.ToBool()); })
      .Property(L"IDTMDataControl_CanSubscribe", [core](C& c) { return V::Boolean(core(c).CanSubscribe()); },
                [core](C& c, const V& v) { core(c).PutCanSubscribe(v.ToBool()); })
      .Method(L"IDTMDataControl_CanWrite", [](C&, std::vector<V>&) { return V::Boolean(false); })
      .Property(L"IDTMDataControl_DataItemDef", [core](C& c) { return DataControlObjectValue(core(c).DataItemDef()); },
                [core](C& c, const V& v) { core(c).PutDataItemDef(DataControlDispatchOf(v).get()); })
      .Property(L"IDTMDataControl_DeviceDataDef",
                [core](C& c) { return DataControlObjectValue(core(c).DeviceDataDef()); },
                [core](C& c, const V& v) { core(c).PutDeviceDataDef(DataControlDispatchOf(v).get()); })
      .Property(L"IDtmControl_Enable", [core](C& c) { return V::Boolean(core(c).Enable()); },
                [core](C& c, const V& v) { core(c).PutEnable(v.ToBool()); })
      .Method(L"IDTMDataControl_ErrorString", [](C&, std::vector<V>&) { return V::Text(L""); })
      .Property(L"IDTMDataControl_Hot", [core](C& c) { return V::Boolean(core(c).Hot()); },
                [core](C& c, const V& v) {
                  // Only true (-1) counts as true.
                  const bool isTrue = v.Type() == VT_BOOL ? v.ToBool() : (v.ToLong() == -1);
                  core(c).PutHot(isTrue);
                })
      .Method(L"IDTMDataControl_IsError",
              [core](C& c, std::vector<V>&) { return V::Boolean(core(c).ReportPendingError()); })
      .Property(L"IDTMDataControl_Name", [core](C& c) { return V::Text(core(c).Name()); },
                [core](C& c, const V& v) { core(c).PutDataControlName(v.ToText()); })
      .Method(L"IDTMDataControl_Validate", [core](C& c, std::vector<V>&) { return V::Boolean(core(c).ValidateResult()); })
      .Property(L"IDTMDataControl_Value", [core](C& c) { return core(c).Value(); },
                [core](C& c, const V& v) { core(c).PutValue(v); })
      .Property(L"IDtmControl_Visible", [core](C& c) { return V::Boolean(core(c).Visible()); },
                [core](C& c, const V& v) { core(c).PutVisible(v.ToBool()); })
      .Method(L"IDTMDataControl_SetDeviceValue",
              [core](C& c, std::vector<V>& a) {
                if (a.size() != 1) throw DtmControls::RuntimeError(DtmControls::kErrInvalidProcedureCall);
                core(c).PutDeviceValue(a[0]);
                return V();
              })
      .Method(L"IDTMDataControl_SetUserValue",
              [core](C& c, std::vector<V>& a) {
                if (a.size() != 1) throw DtmControls::RuntimeError(DtmControls::kErrInvalidProcedureCall);
                core(c).PutUserValue(a[0]);
                return V();
              })
      .Method(L"IDTMDataControl_SetMode",
              [core](C& c, std::vector<V>& a) {
                if (a.size() != 2) throw DtmControls::RuntimeError(DtmControls::kErrInvalidProcedureCall);
                core(c).SetStatusMode(a[0].ToLong(), a[1].ToText());
                return V();
              })
      .Property(L"ToolTipText", [core](C& c) { return V::Text(core(c).ToolTipText()); },
                [core](C& c, const V& v) { core(c).PutToolTipText(v.ToText()); });
  return t;
}

}  // namespace controls
