// The late-bound members of the single-item charts (included by
// GaugeControls.h): the ones the data controls have too (SharedDataMembers of
// controls/common/DataControlMembers.h), IDTMDataControl_Name where the chart
// has it, and the range items and gauge definition of the gauge and the
// angular gauge.
#pragma once

#include <type_traits>

namespace controls {

// Builds the table through which late-bound callers reach a single-item chart by member name, for
// whichever control class C is passed. Each entry pairs a name with small lambdas that convert the
// Variant arguments, call the chart through its ChartItemCore or GaugeCore base and wrap the
// result as a Variant again. Entries shared with the data controls come from a helper working on
// the same table. The two flags and the type of C decide which optional entries are added.
template <class C>
DtmControls::MemberTable<C> ChartItemMembers(bool dataControlName, bool gaugeRanges) {
  using V = DtmControls::Variant;
  // The reference return type is spelled out because a deduced one would drop the reference and
  // copy the chart. Virtual members called through it still reach the overrides, so SetDeviceValue
  // on a gauge runs GaugeCore's.
  auto core = [](C& c) -> ChartItemCore& { return static_cast<ChartItemCore&>(c); };
  // Generic so that the cast is compiled only where the lambda is called, inside the branches for
  // classes derived from GaugeCore. For another C it stays uncalled, hence maybe_unused.
  [[maybe_unused]] auto gauge = [](auto& c) -> auto& { return static_cast<GaugeCore&>(c); };
  // In the setters the result is a temporary that lasts until the Put call returns, so the raw
  // pointer taken from it is valid for that call.
  auto dispatchOf = [](const V& v) { return DataControlDispatchOf(v); };
  DtmControls::MemberTable<C> t;
  SharedDataMembers<C, decltype(core)> shared(t, core);
  t.Property(L"IDtmControl_DtmContainer", [](C&) { return DataControlObjectValue(nullptr); }, [](C&, const V&) {})
      .Property(L"IDtmControl_GenericDtm", [](C&) { return DataControlObjectValue(nullptr); }, [](C&, const V&) {});
  shared.DataMode().Init().Active();
  // The helper lambdas are captured by value because the table outlives this function; a captured
  // reference would dangle.
  t.Property(L"BackColor", [core](C& c) { return V::Long(core(c).BackColor()); },
             [core](C& c, const V& v) { core(c).PutBackColor(v.ToLong()); });
  shared.CanSubscribe();
  t.Property(L"IDTMDataControl_DataItemDef", [core](C& c) { return DataControlObjectValue(core(c).DataItemDef()); },
             [core, dispatchOf](C& c, const V& v) { core(c).PutDataItemDef(dispatchOf(v).get()); });
  shared.DeviceDataDef().Enable().ErrorString();
  if (dataControlName) shared.DataControlName();
  t.Method(L"IDTMDataControl_SetDeviceValue",
           [core](C& c, std::vector<V>& a) {
             // The count is checked before a[0] is read, so a wrong call raises an error and
             // leaves the chart untouched.
             if (a.size() != 1) throw DtmControls::RuntimeError(DtmControls::kErrInvalidProcedureCall);
             core(c).SetDeviceValue(a[0]);
             return V();
           })
      .Method(L"IDTMDataControl_SetUserValue", [core](C& c, std::vector<V>& a) {
        if (a.size() != 1) throw DtmControls::RuntimeError(DtmControls::kErrInvalidProcedureCall);
        core(c).SetUserValue(a[0]);
        return V();
      });
  shared.Source();
  t.Method(L"IDTMDataControl_Validate", [core](C& c, std::vector<V>&) { return V::Boolean(core(c).Validate()); });
  shared.Value();
  t.Property(L"IDTMDataControl_Caption", [core](C& c) { return V::Text(core(c).Caption()); },
             [core](C& c, const V& v) { core(c).PutCaption(v.ToText()); });
  shared.Visible();
  // The value put is dropped: the setter is called without it, and a read gives 0 whatever was
  // put.
  t.Property(L"MousePointer", [](C&) { return V::Integer(0); }, [core](C& c, const V&) { core(c).PutMousePointer(); })
      .Property(L"MouseIcon", [](C&) { return DataControlObjectValue(nullptr); },
                [core](C& c, const V&) { core(c).PutMouseIcon(); });
  shared.ToolTipText();
  t.Property(L"DTMDataGaugeControl_Unit", [core](C& c) { return V::Text(core(c).Unit()); },
             [core](C& c, const V& v) { core(c).PutUnit(v.ToText()); });
  // Both tests are needed: the type test keeps GaugeCore calls from being compiled for other
  // charts, while the flag separates the gauges, since the dynamic one derives from GaugeCore too.
  if constexpr (std::is_base_of_v<GaugeCore, C>) {
    if (gaugeRanges) {
      t.Property(L"DTMDataGaugeControl_LowerRange", [gauge](C& c) { return V::Text(gauge(c).LowerRange()); },
                 [gauge](C& c, const V& v) { gauge(c).PutLowerRange(v.ToText()); })
          .Property(L"DTMDataGaugeControl_UpperRange", [gauge](C& c) { return V::Text(gauge(c).UpperRange()); },
                    [gauge](C& c, const V& v) { gauge(c).PutUpperRange(v.ToText()); });
    }
  }
  shared.Name();
  // The item names as an array of texts (nothing when the list failed); a put does nothing.
  t.Property(
       L"IDtmDataSubscriptionControl_SubscriptionItems",
       [core](C& c) {
         com::Variant items;
         SAFEARRAY* array = nullptr;
         DtmControls::RaiseIfFailed(ChartOut::Names(core(c).SubscriptionItems(), &array));
         if (array != nullptr) {
           // The type tag and the pointer belong together: the tag tells readers that parray is
           // the member in use and holds BSTRs.
           items.get()->vt = VT_ARRAY | VT_BSTR;
           items.get()->parray = array;
         }
         return V(std::move(items));
       },
       [](C&, const V&) {})
      .Method(L"IDtmDataSubscriptionControl_UpdateSubscriptionValues",
              [core](C& c, std::vector<V>& a) {
                // Exactly two arguments, the item name and then its value; the value is passed on
                // unconverted.
                if (a.size() != 2) throw DtmControls::RuntimeError(DtmControls::kErrInvalidProcedureCall);
                core(c).UpdateSubscription(a[0].ToText(), a[1]);
                return V();
              });
  if constexpr (std::is_base_of_v<GaugeCore, C>) {
    if (gaugeRanges) {
      t.Property(L"IDtmDataSubscriptionControlRange_GaugeDataDef", [](C&) { return DataControlObjectValue(nullptr); },
                 [gauge, dispatchOf](C& c, const V& v) { gauge(c).PutGaugeDataDef(dispatchOf(v).get()); })
          .Method(L"ReadGaugeNode", [gauge](C& c, std::vector<V>&) {
            gauge(c).ReadGaugeNode();
            return V();
          });
    }
  }
  t.Property(L"IDTMEnumeration_EnumDataDef", [core](C& c) { return DataControlObjectValue(core(c).EnumDataDef()); },
             [core, dispatchOf](C& c, const V& v) { core(c).PutEnumDataDef(dispatchOf(v).get()); })
      .Method(L"getNoOfCharts", [](C&, std::vector<V>&) { return V::Integer(1); })
      .Method(L"createChart", [core](C& c, std::vector<V>&) {
        core(c).CreateChart();
        return V();
      });
  return t;
}

}  // namespace controls
