// DtmUIBase: feeding the chart controls (trends, wave forms, bar charts) from
// each applied read response.
#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/ChartDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "CoreLib/DtmLib/Gui/DtmUIBase.h"
#include "CoreLib/DtmLib/Gui/PageExports.h"
#include "CoreLib/DtmLib/Log.h"
#include "platform/com/safearray.h"

namespace DtmLib {

// Three setters walk their own map of chart controls, look up the definition of the same name,
// skip the entry if either is missing, and push labels and values into the control. Trend and bar
// values come straight from the results by item name, while wave form points are produced by a
// callback from a configured module. Labels go through ResolveChartLabel, which relies on the
// classification that ChartLabelOf keeps in _ChartLabels. An item absent from the results yields
// an empty variant here, not an error.
com::Variant DtmUIBase::ResultValue(const ItemValueResultCollection& results, const std::wstring& name) {
  const ItemValueResult* result = results.Find(name);
  return result != nullptr ? result->GetValue() : com::Variant();
}

// Classifies a name once and caches the outcome, so later responses skip the configuration
// lookups. Names that match nothing are cached too.
const DtmUIBase::ChartLabel& DtmUIBase::ChartLabelOf(const std::wstring& name) {
  if (const auto known = _ChartLabels.find(name); known != _ChartLabels.end()) return known->second;
  // Neither lookup is an error when it finds nothing: a label is a text key
  // or the name of an item, with or without an enumeration.
  ChartLabel label;
  label.namesItem = _ConfigurationHelper->FindDataItemDefinition(name) != nullptr;
  EnumerationDefinition* enumeration = _ConfigurationHelper->FindEnumerationDefinition(name);
  label.hasEnumeration = enumeration != nullptr;
  // Only a fixed label stores its text, already localized, so it stays as it was on first use. A
  // label naming an item depends on the current value and is left for ResolveChartLabel.
  if (!label.namesItem) label.text = GetLocalizedString(enumeration != nullptr ? enumeration->GetEnumLabel(name) : name);
  return _ChartLabels.emplace(name, std::move(label)).first->second;
}

// Turns a label name into display text. For an item whose value reads "2" and whose enumeration
// labels 2 as "bar", the text goes from "2" to "bar" and is then localized. If the results lack
// the item, its name takes the same route.
std::wstring DtmUIBase::ResolveChartLabel(const std::wstring& name, const ItemValueResultCollection& results) {
  const ChartLabel& label = ChartLabelOf(name);
  if (!label.namesItem) return label.text;
  std::wstring text = name;
  if (const ItemValueResult* result = results.Find(name)) {
    try {
      text = result->GetStringValue();
    } catch (const std::exception&) {
      // A value without a text form: the name stands.
    }
  }
  if (label.hasEnumeration) {
    if (EnumerationDefinition* enumeration = _ConfigurationHelper->GetEnumerationDefinition(name))
      text = enumeration->GetEnumLabel(text);
  }
  return GetLocalizedString(text);
}

void DtmUIBase::SetDtmTrendControlValue(ItemValueResultCollection results) {
  for (const auto& [name, control] : _TrendControls) {
    DtmTrendDefinition* definition = _ConfigurationHelper->GetDtmTrendDefinition(name);
    if (definition == nullptr || control == nullptr) continue;
    control->put_XLabel(com::Bstr(ResolveChartLabel(definition->xLabel, results)).get());
    control->put_YLabel(com::Bstr(ResolveChartLabel(definition->yLabel, results)).get());
    // The cast gives null both for an absent source and for one of another type, and either way
    // the control's value is not touched. The band sources below work alike.
    if (auto* source = dynamic_cast<TrendSourceDefinition*>(definition->GetTrendSource()))
      control->put_ItemValue(ResultValue(results, source->itemName).raw());
    if (auto* range = dynamic_cast<TrendBandSourceDefinition*>(definition->GetTrendRangeSource())) {
      // Both bounds are written even when their items are missing from the results, in which case
      // the control receives an empty variant.
      control->put_RangeHighValue(ResultValue(results, range->itemNameHi).raw());
      control->put_RangeLowValue(ResultValue(results, range->itemNameLow).raw());
    }
    if (auto* limit = dynamic_cast<TrendBandSourceDefinition*>(definition->GetTrendLimitSource())) {
      control->put_LimitHighValue(ResultValue(results, limit->itemNameHi).raw());
      control->put_LimitLowValue(ResultValue(results, limit->itemNameLow).raw());
    }
    if (auto* alert = dynamic_cast<TrendBandSourceDefinition*>(definition->GetTrendAlertSource())) {
      control->put_AlertHighValue(ResultValue(results, alert->itemNameHi).raw());
      control->put_AlertLowValue(ResultValue(results, alert->itemNameLow).raw());
    }
  }
}

void DtmUIBase::SetDtmWaveFormTrendControlValue(ItemValueResultCollection results) {
  for (const auto& [name, control] : _WaveFormControls) {
    DtmWaveFormTrendDefinition* definition = _ConfigurationHelper->GetDtmWaveFormTrendDefinition(name);
    if (definition == nullptr || control == nullptr) continue;
    control->put_XLabel(
        com::Bstr(GetLocalizedString(definition->xLabel) + L" " + ResolveChartLabel(definition->xLabelUnit, results))
            .get());
    control->put_YLabel(
        com::Bstr(GetLocalizedString(definition->yLabel) + L" " + ResolveChartLabel(definition->yLabelUnit, results))
            .get());
    // Labels and title are set before the init action is examined, so a chart without one still
    // gets its texts.
    control->put_title(com::Bstr(GetLocalizedString(definition->title)).get());
    auto* init = dynamic_cast<TrendWaveFormInitActionsDefinition*>(definition->GetWaveFormInitActions());
    if (init == nullptr) continue;
    ModuleDefinition* module = _ConfigurationHelper->GetModuleDefinition(init->funcName);
    if (module == nullptr) {
      DTM_LOG_ERROR(" DtmUIBase::SetDtmWaveFormTrendControlValue : Module Definition null");
      return;
    }
    auto function =
        reinterpret_cast<WaveFormInitActionFunction>(GetCallbackFunction(ApplicationPath(), module->GetModule()));
    // The callback is not run once the window is closing.
    if (function == nullptr || _ClosingWindow) continue;
    WaveFormData data;
    function(_GenericDtm.get(), &data, &results);
    com::Variant lower;
    // The type tag and the union member must agree, so VT_INT is paired with intVal.
    lower.get()->vt = VT_INT;
    lower.get()->intVal = data.xLower;
    com::Variant upper;
    upper.get()->vt = VT_INT;
    upper.get()->intVal = data.xUpper;
    control->SetXLowerValue(lower.raw());
    control->SetXUpperValue(upper.raw());
    control->SetXAxisValues(&data.xValues);
    control->SetYAxisValues(&data.yValues);
    control->DrawChart();
    // The arrays filled in by the callback are released here, after DrawChart, because the control
    // was handed pointers to them. Either may still be null.
    if (data.xValues != nullptr) SafeArrayDestroy(data.xValues);
    if (data.yValues != nullptr) SafeArrayDestroy(data.yValues);
  }
}

void DtmUIBase::SetDtmBarChartControlValue(ItemValueResultCollection results) {
  for (const auto& [name, control] : _BarChartControls) {
    DtmBarChartDefinition* definition = _ConfigurationHelper->GetDtmBarChartDefinition(name);
    if (definition == nullptr || control == nullptr) continue;
    control->SetYUnit(com::Variant::Str(ResolveChartLabel(definition->yLabelUnit, results)).raw());
    // Unlike the trend bounds, a range is set only when its item is in the results; otherwise no
    // call is made.
    if (const ItemValueResult* lower = results.Find(definition->lowerRange))
      control->SetLowerRange(lower->GetValue().raw());
    if (const ItemValueResult* upper = results.Find(definition->upperRange))
      control->SetUpperRange(upper->GetValue().raw());
    // Two elements with lower bound 0, giving indices 0 and 1 for bar one and bar two. A bar
    // without a usable source leaves its slot as an empty variant.
    SAFEARRAYBOUND bound{2, 0};
    SAFEARRAY* bars = SafeArrayCreate(VT_VARIANT, 1, &bound);
    if (bars == nullptr) continue;
    const std::pair<ConfigurationElementDefinition*, LONG> sources[] = {{definition->GetBarOneSource(), 0},
                                                                         {definition->GetBarTwoSource(), 1}};
    for (const auto& [child, index] : sources) {
      auto* bar = dynamic_cast<BarSourceDefinition*>(child);
      if (bar == nullptr) continue;
      com::Variant value = ResultValue(results, bar->itemName);
      // SafeArrayPutElement wants a pointer to a modifiable index, which the const binding cannot
      // supply. It stores a copy of the variant, so value may go out of scope afterwards.
      LONG position = index;
      SafeArrayPutElement(bars, &position, value.get());
      const com::Bstr label(GetLocalizedString(bar->label));
      if (index == 0) {
        control->put_BarOneLabel(label.get());
      } else {
        control->put_BarTwoLabel(label.get());
      }
    }
    control->SetBarValues(&bars);
    control->DrawChart();
    // Destroying the array also clears the variants in it, so this must follow the last use by the
    // control.
    SafeArrayDestroy(bars);
  }
}

}  // namespace DtmLib
