/*
 * Keeps choice lists in step with the device values they depend on. Both watch classes compare the
 * selector values of a read response with those last seen and call the supplied rebuild callback
 * on a change; RebuildChoicesOnPage does that work for a real page. Apply has to run before the
 * page shows the response, because it refills the lists from which those values are shown. The
 * remaining functions show or hide coefficient controls and bind group boxes.
 */
#include "device/screens/ChoiceWatches.h"

#include <string>

#include "CoreLib/DtmLib/Gui/DtmUIBase.h"
#include "CoreLib/DtmLib/Gui/PageControls.h"
#include "device/rules/RuleValues.h"

namespace dtmvarn {

std::optional<LONG> SelectorValue(const DtmLib::ItemValueResultCollection& results, const wchar_t* item) {
  if (item == nullptr) return std::nullopt;
  const DtmLib::ItemValueResult* result = results.Find(item);
  if (result == nullptr) return std::nullopt;
  // An empty value converts to 0 under the automation rules; a result without
  // a value is no selector value.
  const VARTYPE vt = result->Value().vt;
  if (vt == VT_EMPTY || vt == VT_NULL) return std::nullopt;
  return rules::IntValueOf(*result);
}

// Keeps only a view of the table, which must therefore outlive this object.
ChoiceWatches::ChoiceWatches(std::span<const ChoiceWatch> watches)
    : watches_(watches), lastSeen_(watches.size(), std::array<LONG, 2>{0, 0}) {}

void ChoiceWatches::Apply(const DtmLib::ItemValueResultCollection& results, const RebuildChoices& rebuild) {
  for (std::size_t w = 0; w < watches_.size(); ++w) {
    const ChoiceWatch& watch = watches_[w];
    if (results.Find(watch.selectors[0]) == nullptr) continue;
    // Works on a copy, so an unusable second selector cannot leave half a pair stored: with {3, 4}
    // stored, a new first value 5 and a text in the second keep {3, 4}.
    std::array<LONG, 2> values = lastSeen_[w];
    bool taken = true;
    for (std::size_t s = 0; s < watch.selectors.size() && watch.selectors[s] != nullptr; ++s) {
      const std::optional<LONG> value = SelectorValue(results, watch.selectors[s]);
      if (!value) {
        taken = false;  // missing or no integer: this watch waits for a response that carries it
        break;
      }
      values[s] = *value;
    }
    if (!taken) continue;
    // The pair is stored after the callback, so a rebuild that throws is due again on the next
    // response. From the initial {0, 0}, a first value of 3 rebuilds, a first value of 0 does not.
    if (values != lastSeen_[w] && rebuild) rebuild(watch.controlId, watch.dependentItem);
    lastSeen_[w] = values;
  }
}

std::optional<std::array<LONG, 2>> SensorTypeWatch::Types(const DtmLib::ItemValueResultCollection& results) {
  std::array<LONG, 2> types{0, 0};
  const wchar_t* items[] = {L"tb1_sensor_type_1", L"tb1_sensor_type_2"};
  for (std::size_t i = 0; i < 2; ++i) {
    if (results.Find(items[i]) == nullptr) continue;  // counts as 0
    const std::optional<LONG> value = SelectorValue(results, items[i]);
    if (!value) return std::nullopt;
    types[i] = *value;
  }
  return types;
}

void SensorTypeWatch::Apply(const DtmLib::ItemValueResultCollection& results, const RebuildChoices& rebuild) {
  // The first response without an unusable type sets the baseline. Control then falls through, and
  // the same pair read again compares equal, so nothing is rebuilt.
  if (!known_) {
    const auto types = Types(results);
    if (!types) return;
    types_ = *types;
    known_ = true;
  }
  if (results.Find(L"tb1_sensor_type_1") == nullptr) return;
  const auto types = Types(results);
  if (!types) return;
  if (*types != types_ && rebuild) rebuild(controlId_, connectionItem_);
  types_ = *types;
}

void ShowCoefficientsForSensorType(DtmLib::DtmUIBase& page, DtmLib::ItemValueResultCollection& results, int sensor) {
  constexpr LONG kCallendarVanDusenSensor = 0x8000;
  const std::wstring n = std::to_wstring(sensor);
  const DtmLib::ItemValueResult* type = results.Find(L"tb1_sensor_type_" + n);
  if (type == nullptr || type->GetStatus() < 0) return;
  const std::optional<LONG> value = rules::IntValueOf(*type);
  if (!value) return;
  const bool shown = *value == kCallendarVanDusenSensor;
  HWND box = page._WndHandle != nullptr ? ::GetDlgItem(page._WndHandle, kSensorMatchingGroupBoxId) : nullptr;
  if (box != nullptr) ::ShowWindow(box, shown ? SW_SHOW : SW_HIDE);
  for (const wchar_t* coefficient : {L"r0", L"a0", L"b0", L"c0"}) {
    const std::wstring stem = L"sensor_config_" + n + L"_" + coefficient + L"_coeff";
    // For sensor 1 and r0 these are tb1_sensor_config_1_r0_coeff and its label
    // sensor_config_1_r0_coeff_desc, which carries no tb1_ prefix.
    for (const std::wstring& name : {L"tb1_" + stem, stem + L"_desc"}) {
      if (shown)
        page.ShowControls(name, -1);
      else
        page.HideControl(name);
    }
  }
}

void RebuildChoicesOnPage(DtmLib::DtmUIBase& page, int controlId, const wchar_t* item) {
  com::ComPtr<IDtmControl> control = page.GetDtmControlFromID(controlId);
  com::ComPtr<IDTMDataControl> data = DtmLib::QueryControlInterface<IDTMDataControl>(control.get());
  if (!data) {
    page.SetEnumDefinition(nullptr, item);  // logs the missing control
    return;
  }
  page.RebuildEnumeration(data.get(), item);
}

void DDX_GroupBox(CDataExchange* dx, int id, DtmGroupBox& box) { DDX_Control(dx, id, box); }

void ExchangeGroupBoxes(CDataExchange* dx, std::span<const int> ids, std::span<DtmGroupBox> boxes) {
  // Stops at the shorter list; surplus ids or boxes stay unbound.
  for (std::size_t i = 0; i < ids.size() && i < boxes.size(); ++i) DDX_GroupBox(dx, ids[i], boxes[i]);
}

}  // namespace dtmvarn
