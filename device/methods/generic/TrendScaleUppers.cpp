#include "device/methods/generic/TrendScaleUppers.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/text/checked_format.h"

namespace dtmvarn {
// (A named namespace: unity builds join sources.)
namespace trend_scale_uppers {

constexpr wchar_t kChangedKey[] = L"MinMax_Unused_Sensor_Upper_label";
constexpr wchar_t kRefusedKey[] = L"Unused_Sensor_Upper_Refused_label";

// The sensor's text of `key` with its number and the other arguments.
std::wstring SensorText(DtmLib::DtmMethodWizard& wizard, const wchar_t* key, const std::wstring& upper,
                        std::initializer_list<platform::text::FormatArg> more = {}) {
  const std::int64_t sensor = upper == kSensor1TrendUpper ? 1 : 2;
  com::Bstr format;
  if (wizard._GenericDtm) wizard._GenericDtm->GetString(com::Bstr(key).get(), format.Out());
  const std::wstring text = format.get() != nullptr ? format.str() : key;
  std::vector<platform::text::FormatArg> args = {sensor};
  args.insert(args.end(), more.begin(), more.end());
  return platform::text::CheckedFormat(text, std::span<const platform::text::FormatArg>(args));
}

// The value as a float; false when it is none.
bool AsFloat(const com::Variant& value, float& out) {
  com::Variant copy = value;
  if (FAILED(copy.ChangeType(VT_R4))) return false;
  out = copy.raw().fltVal;
  return true;
}

// True when the device took a value other than the one found for `upper`.
bool Changed(const DtmLib::ItemValueResultCollection& found, const DtmLib::ItemValue& upper,
             const DtmLib::ItemResultCollection& written) {
  const DtmLib::ItemResult* result = written.Find(upper.GetName());
  if (result == nullptr || DtmLib::IsFailedStatus(result->GetStatus())) return false;
  float now = 0;
  if (!AsFloat(upper.GetValue(), now)) return false;
  const DtmLib::ItemValueResult* before = found.Find(upper.GetName());
  float was = 0;
  return before == nullptr || !AsFloat(before->GetValue(), was) || was != now;
}

// True when `value` differs from its value in `found` (the start's read).
bool Moves(const DtmLib::ItemValueResultCollection& found, const DtmLib::ItemValue& value) {
  float now = 0;
  float was = 0;
  const DtmLib::ItemValueResult* before = found.Find(value.GetName());
  return before == nullptr || !AsFloat(value.GetValue(), now) || !AsFloat(before->GetValue(), was) || was != now;
}

// The DTM's check of the uppers the write changes, as one change judged by
// the state it leaves (the lower ends as the device holds them): each refused
// value with why; none when the change is taken, or when the check cannot be
// asked (a DTM object without type information), as the pages have it. An
// upper written as found changes nothing and is not judged.
std::vector<std::pair<std::wstring, std::wstring>> Refusals(DtmLib::DtmMethodWizard& wizard,
                                                            const DtmLib::ItemValueResultCollection& found,
                                                            const DtmLib::ItemValueCollection& values) {
  DtmLib::ItemValueCollection change;
  for (const DtmLib::ItemValue& value : values)
    if (Moves(found, value)) change.Add(value);
  return WriteCheckRefusals(wizard, change);
}

}  // namespace trend_scale_uppers

long WriteTrendScaleUppers(DtmLib::DtmMethodWizard& wizard, const DtmLib::ItemValueResultCollection& found,
                           DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection& written) {
  if (wizard._DtmGui == nullptr) return E_POINTER;
  // An upper set below its lower breaks the trend scale's rule: the uppers
  // are refused whole, nothing is written, and each result says why; the
  // page the method ends on names the rule.
  const auto refused = trend_scale_uppers::Refusals(wizard, found, values);
  if (!refused.empty()) {
    for (const DtmLib::ItemValue& value : values) {
      const auto reason = std::find_if(refused.begin(), refused.end(),
                                       [&value](const auto& r) { return r.first == value.GetName(); });
      const std::wstring why = reason != refused.end() && !reason->second.empty()
                                   ? reason->second
                                   : L"Not written: the change it belongs to was refused.";
      written.Add(DtmLib::ItemResult(value.GetName(), DtmLib::Status::kValueRefused, com::Bstr(why).get()));
    }
    for (const auto& [item, why] : refused) {
      DTM_LOG_ERROR("WriteTrendScaleUppers: " << DtmLib::WStringToString(item) << " refused: "
                                              << DtmLib::WStringToString(why));
      if (!why.empty()) wizard.NoteEndingText(trend_scale_uppers::SensorText(wizard, trend_scale_uppers::kRefusedKey, item, {why}));
    }
    return S_OK;
  }
  const long answer = wizard._DtmGui->WriteItems(values, written);
  if (answer < 0) return answer;
  for (const DtmLib::ItemValue& upper : values) {
    if (!trend_scale_uppers::Changed(found, upper, written)) continue;
    DTM_LOG_INFO("WriteTrendScaleUppers: the trend scale of " << DtmLib::WStringToString(upper.GetName()) << " changed");
    wizard.NoteLastingText(trend_scale_uppers::SensorText(wizard, trend_scale_uppers::kChangedKey, upper.GetName()));
  }
  return answer;
}

}  // namespace dtmvarn
