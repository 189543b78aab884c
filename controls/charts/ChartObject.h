// The COM side every chart control of the library shares: IDtmControl
// answered from the control's core (InitControl, DataMode, Name, Enable,
// Visible and their puts), the site routines handed to the core, and the
// helpers that hand results out through interface pointers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "controls/common/ErrorTrap.h"
#include "controls/common/UserControl.h"
#include "interfaces/DtmControls.h"

namespace controls {

// Hands results out through out-pointers.
struct ChartOut {
  // A getter built on this reports success with a null result. A missing out-pointer is refused
  // with E_POINTER before anything is written.
  template <class T>
  static HRESULT Null(T** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return S_OK;
  }
  // Turns a borrowed pointer into a counted one: the object gains a reference here, which the
  // caller must release. A null object is a valid answer and gives null with S_OK.
  template <class T>
  static HRESULT Object(T* object, T** out) {
    if (out == nullptr) return E_POINTER;
    *out = object;
    if (object != nullptr) object->AddRef();
    return S_OK;
  }
  // VARIANT_TRUE is -1 and not 1, so the flag is mapped by hand instead of being cast.
  static HRESULT Bool(bool value, VARIANT_BOOL* out) {
    if (out == nullptr) return E_POINTER;
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // Detach gives up the new string, which the caller then owns and frees with SysFreeString.
  static HRESULT Text(const std::wstring& text, BSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = com::Bstr(text).Detach();
    return S_OK;
  }
  static HRESULT Value(const DtmControls::Variant& value, VARIANT* out) {
    if (out == nullptr) return E_POINTER;
    return DtmControls::ReturnErrors([&] {
      // VariantInit marks the caller's memory as empty without releasing what it held, as suits an
      // out parameter that may be uninitialised.
      VariantInit(out);
      DtmControls::RaiseIfFailed(value.CopyTo(out));
    });
  }
  // A new array of the names (index 0 up); nothing for no names.
  static HRESULT Names(const std::optional<std::vector<std::wstring>>& names, SAFEARRAY** items) {
    if (items == nullptr) return E_POINTER;
    *items = nullptr;
    // No list leaves the null set above, while an empty list goes on and gives an array of no
    // elements, so a caller can tell the two apart.
    if (!names) return S_OK;
    // Element count first, lower bound second: five names take the indexes 0 to 4.
    SAFEARRAYBOUND bound{static_cast<ULONG>(names->size()), 0};
    SAFEARRAY* array = SafeArrayCreate(VT_BSTR, 1, &bound);
    if (array == nullptr) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(names->size()); ++i) {
      // SafeArrayPutElement stores its own copy of the string, so the local one is freed on each
      // turn.
      com::Bstr text((*names)[static_cast<std::size_t>(i)]);
      SafeArrayPutElement(array, &i, text.get());
    }
    *items = array;
    return S_OK;
  }
};

// The late-bound IDtmControl members of a chart whose class has them
// (Name, Enable, Visible, DataMode) and no IDTMDataControl_* block.
template <class C>
DtmControls::MemberTable<C> ChartControlMembers() {
  using V = DtmControls::Variant;
  // The lambdas capture nothing and get the control as an argument, so one table can serve all
  // instances of C. Each put converts the late-bound value to the property's own type first.
  DtmControls::MemberTable<C> t;
  t.Property(L"IDtmControl_Name", [](C& c) { return V::Text(c.Name()); },
             [](C& c, const V& v) { c.PutName(v.ToText()); })
      .Property(L"IDtmControl_Enable", [](C& c) { return V::Boolean(c.Enable()); },
                [](C& c, const V& v) { c.PutEnable(v.ToBool()); })
      .Property(L"IDtmControl_Visible", [](C& c) { return V::Boolean(c.Visible()); },
                [](C& c, const V& v) { c.PutVisible(v.ToBool()); })
      .Property(L"IDtmControl_DataMode", [](C& c) { return V::Long(c.DataMode()); },
                [](C& c, const V& v) { c.PutDataMode(v.ToLong()); });
  return t;
}

// A chart control whose core `Core` (a base of Self) holds its state.
template <class Self, class Core, class... Interfaces>
class ChartControlObject : public DtmControls::MemberTableControl<Self, Interfaces..., IDtmControl>, public Core {
  using Base = DtmControls::MemberTableControl<Self, Interfaces..., IDtmControl>;

 public:
  // The arguments after the two ids go unchanged to Core's constructor; the gauges pass their
  // GaugeKind this way.
  template <class... CoreArgs>
  ChartControlObject(const CLSID& clsid, const IID& events, CoreArgs&&... coreArgs)
      : Base(clsid, events), Core(std::forward<CoreArgs>(coreArgs)...) {}

  // IDtmControl
  HRESULT Init(IGenericDtm* genericDtm) override {
    return DtmControls::ReturnErrors([&] { this->InitControl(genericDtm); });
  }
  // Gives null even after Init, whose object stays in the core.
  HRESULT get_GenericDtm(IGenericDtm** dtm) override { return ChartOut::Null(dtm); }
  HRESULT put_GenericDtm(IGenericDtm*) override { return S_OK; }  // kept nowhere
  HRESULT get_DtmContainer(IDtmContainerControl** container) override { return ChartOut::Null(container); }
  HRESULT put_DtmContainer(IDtmContainerControl*) override { return S_OK; }
  HRESULT get_DataMode(DtmDataMode* mode) override {
    if (mode == nullptr) return E_POINTER;
    *mode = static_cast<DtmDataMode>(this->DataMode());
    return S_OK;
  }
  HRESULT put_DataMode(DtmDataMode mode) override {
    return DtmControls::ReturnErrors([&] { this->PutDataMode(mode); });
  }
  HRESULT get_Name(BSTR* name) override { return ChartOut::Text(this->Name(), name); }
  HRESULT put_Name(BSTR name) override {
    return DtmControls::ReturnErrors([&] { this->PutName(com::BstrToWString(name)); });
  }
  HRESULT get_Enable(VARIANT_BOOL* enable) override { return ChartOut::Bool(this->Enable(), enable); }
  HRESULT put_Enable(VARIANT_BOOL enable) override {
    // Any value but VARIANT_FALSE counts as true, so a caller that passes 1 instead of -1 is
    // understood.
    return DtmControls::ReturnErrors([&] { this->PutEnable(enable != VARIANT_FALSE); });
  }
  HRESULT get_Visible(VARIANT_BOOL* visible) override { return ChartOut::Bool(this->Visible(), visible); }
  HRESULT put_Visible(VARIANT_BOOL visible) override {
    return DtmControls::ReturnErrors([&] { this->PutVisible(visible != VARIANT_FALSE); });
  }

 protected:
  // The way back from the core to the COM side: the core reaches the window and the change
  // notification through these two overrides.
  CWnd& OwnWindow() override { return this->Window(); }
  void NotifyChanged(std::wstring_view name) override { this->PropertyChanged(name); }
};

// A single-item chart: IDtmDataSubscriptionControl and IDTMEnumeration
// answered from the core as well.
template <class Self, class Core, class... Interfaces>
class ItemChartObject
    : public ChartControlObject<Self, Core, Interfaces..., IDtmDataSubscriptionControl, IDTMEnumeration> {
  using Base = ChartControlObject<Self, Core, Interfaces..., IDtmDataSubscriptionControl, IDTMEnumeration>;

 public:
  using Base::Base;

  // IDtmDataSubscriptionControl
  HRESULT get_SubscriptionItems(SAFEARRAY** items) override {
    // Asking can change state: GaugeCore::SubscriptionItems empties the stored zone values of the
    // gauge and the angular gauge while it builds the list.
    return ChartOut::Names(this->SubscriptionItems(), items);
  }
  HRESULT put_SubscriptionItems(SAFEARRAY**) override { return S_OK; }
  HRESULT UpdateSubscriptionValues(BSTR name, VARIANT value) override {
    // The Core:: prefix calls the core's own version directly, so an override in Self would not be
    // reached from here.
    return DtmControls::ReturnErrors(
        [&] { Core::UpdateSubscription(com::BstrToWString(name), DtmControls::Variant(value)); });
  }

  // IDTMEnumeration
  HRESULT get_EnumDataDef(IDispatch** node) override { return ChartOut::Object(this->EnumDataDef(), node); }
  HRESULT putref_EnumDataDef(IDispatch* node) override {
    return DtmControls::ReturnErrors([&] { this->PutEnumDataDef(node); });
  }
};

}  // namespace controls
