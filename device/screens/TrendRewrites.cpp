/*
 * Changes a read response in place so that trend limits are drawn from computed values. Each
 * rewrite first checks that its items are present, then reads its inputs as floats, and only then
 * replaces results, so an early return leaves the collection untouched.
 */
#include "device/screens/TrendRewrites.h"

#include <cmath>
#include <exception>
#include <initializer_list>
#include <optional>

#include "CoreLib/DtmLib/StatusCode.h"

namespace dtmvarn {

namespace {

using DtmLib::ItemValueResult;
using DtmLib::ItemValueResultCollection;

// The float of a good result, or nothing (absent, failed or not a number the value converts to).
std::optional<float> GoodFloat(const ItemValueResultCollection& results, const wchar_t* name) {
  const ItemValueResult* result = results.Find(name);
  if (result == nullptr || !DtmLib::IsGoodStatus(result->GetStatus())) return std::nullopt;
  try {
    return result->GetFloatValue();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Presence only: a failed result still counts as held, and its status is judged by GoodFloat where
// its value matters.
bool HoldsAll(const ItemValueResultCollection& results, std::initializer_list<const wchar_t*> names) {
  for (const wchar_t* name : names) {
    if (!results.Contains(name)) return false;
  }
  return true;
}

// Removes the item's result and appends one with the value as VT_R4 and status 0.
void Replace(ItemValueResultCollection& results, const wchar_t* name, float value) {
  results.Remove(name);
  results.Add(ItemValueResult(name, com::Variant::R4(value).raw(), DtmLib::Status::kSuccess));
}

}  // namespace

void RewriteTcResistance(ItemValueResultCollection& results, const TcResistanceItems& items) {
  if (!HoldsAll(results, {items.baseline, items.triggerLevel})) return;
  const std::optional<float> baseline = GoodFloat(results, items.baseline);
  const std::optional<float> trigger = GoodFloat(results, items.triggerLevel);
  if (!baseline || !trigger) return;
  double shownBaseline = 0.0;
  double shownTrigger = *trigger;
  // Baseline -4 and trigger 10 become -5 and 10 - 0.1 x (-5) = 10.5; baseline 12 becomes 0 and the
  // trigger stays. Run this once per response: a second pass would shift a negative baseline
  // again, from -5 to -6.
  if (*baseline < 0) {
    shownBaseline = static_cast<double>(*baseline) - 1.0;
    shownTrigger = static_cast<double>(*trigger) - 0.1 * shownBaseline;
  }
  Replace(results, items.baseline, static_cast<float>(shownBaseline));
  Replace(results, items.triggerLevel, static_cast<float>(shownTrigger));
}

void RewriteSpmMeanLimits(ItemValueResultCollection& results) {
  if (!HoldsAll(results, {L"tb3_spm1_baseline_mean", L"tb3_spm1_high_variation_lim", L"tb3_spm1_low_dynamics_lim",
                          L"tb3_spm1_mean", L"tb3_spm1_mean_lim"}))
    return;
  const std::optional<float> mean = GoodFloat(results, L"tb3_spm1_baseline_mean");
  const std::optional<float> limit = GoodFloat(results, L"tb3_spm1_mean_lim");
  if (!mean || !limit) return;
  const double m = *mean;
  // A mean of 50 with a limit of 10 percent gives 50 + 0.1 x 50 = 55 for both lines.
  const float limitLine = static_cast<float>(m + (static_cast<double>(*limit) / 100.0) * m);
  Replace(results, L"tb3_spm1_high_variation_lim", limitLine);
  Replace(results, L"tb3_spm1_low_dynamics_lim", limitLine);
}

void RewriteSpmStdevLimits(ItemValueResultCollection& results) {
  if (!HoldsAll(results, {L"tb3_spm1_baseline_stdev", L"tb3_spm1_high_variation_lim", L"tb3_spm1_low_dynamics_lim"}))
    return;
  // The baseline's value is not used; it only has to be good, so a failed read leaves both limits
  // as they were read.
  if (!GoodFloat(results, L"tb3_spm1_baseline_stdev")) return;
  Replace(results, L"tb3_spm1_high_variation_lim", 100.0F);
  Replace(results, L"tb3_spm1_low_dynamics_lim", 0.0F);
}

}  // namespace dtmvarn
