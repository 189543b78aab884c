#include "device/methods/generic/TrendScaleUppers.h"

#include <cstdint>
#include <string>

#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/text/checked_format.h"

namespace dtmvarn {
// (A named namespace: unity builds join sources.)
namespace trend_scale_uppers {

constexpr wchar_t kChangedKey[] = L"MinMax_Unused_Sensor_Upper_label";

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

}  // namespace trend_scale_uppers

long WriteTrendScaleUppers(DtmLib::DtmMethodWizard& wizard, const DtmLib::ItemValueResultCollection& found,
                           DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection& written) {
  if (wizard._DtmGui == nullptr) return E_POINTER;
  const long answer = wizard._DtmGui->WriteItems(values, written);
  if (answer < 0) return answer;
  for (const DtmLib::ItemValue& upper : values) {
    if (!trend_scale_uppers::Changed(found, upper, written)) continue;
    const std::int64_t sensor = upper.GetName() == kSensor1TrendUpper ? 1 : 2;
    com::Bstr format;
    if (wizard._GenericDtm) wizard._GenericDtm->GetString(com::Bstr(trend_scale_uppers::kChangedKey).get(), format.Out());
    const std::wstring text = format.get() != nullptr ? format.str() : trend_scale_uppers::kChangedKey;
    DTM_LOG_INFO("WriteTrendScaleUppers: the trend scale of sensor " << sensor << " changed");
    wizard.NoteLastingText(platform::text::CheckedFormat(text, {sensor}));
  }
  return answer;
}

}  // namespace dtmvarn
