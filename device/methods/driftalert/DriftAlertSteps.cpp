/*
 * Helpers for the drift alert pages: they turn a typed entry into a float, judge it against its
 * range and word what the user reads when a value is refused or kept. State passes between the
 * pages as wizard variables, so ThresholdLimit and NoteSettingsKept depend on the range end, the
 * mode and the threshold having been stored before. A number that was never stored reads as 0 and
 * raises no error.
 */
#include "device/methods/driftalert/DriftAlertSteps.h"

#include <algorithm>
#include <stdexcept>

#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/text/checked_format.h"

namespace dtmvarn::driftalert {

// For example 0, 0.5 and 32 pass, while 0.25 and 33 do not. NaN fails too, since each of these
// comparisons is false for it.
bool IsValidDamping(float seconds) {
  return seconds == 0.0f || (seconds >= kMinimumDamping && seconds <= kMaximumDamping);
}

// With a range end of 250 and an item maximum of 100 the limit is 100; with a maximum of 400 it
// stays 250. If the range end was never stored, the limit is at most 0. The lower bound is not
// looked at here, so callers test for negative values themselves.
double ThresholdLimit(CVarnPDtmMethodPage& page) {
  double limit = DoubleVariable(page, kRangeEnd);
  DtmLib::DataItemDefinition* item =
      page._ConfigurationHelper != nullptr ? page._ConfigurationHelper->GetDataItemDefinition(kThreshold) : nullptr;
  const DtmLib::ConfigurationElementDefinition* range =
      item != nullptr ? item->GetValidator(L"rangeValidation") : nullptr;
  if (range != nullptr) {
    com::Variant highest = range->GetVariantAttribute(L"max");
    // The test for empty comes first because COM converts VT_EMPTY to 0 without an error, which
    // would pull the limit down to 0 for an item that has no maximum.
    if (highest.vt() != VT_EMPTY && SUCCEEDED(highest.ChangeType(VT_R8))) limit = std::min(limit, highest.raw().dblVal);
  }
  return limit;
}

void NoteSettingsKept(CVarnPDtmMethodPage& page, bool withThresholdAndDamping, double damping) {
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  if (wizard == nullptr) return;
  const LONG mode = IntVariable(page, kModeWritten);
  std::wstring modeText = page.GetEnumLabel(L"DriftAlert", std::to_wstring(mode));
  // A mode without a list entry is shown by its number, such as "2", so the sentence never has a
  // gap.
  if (modeText.empty()) modeText = std::to_wstring(mode);
  const std::wstring text =
      withThresholdAndDamping
          ? platform::text::CheckedFormat(page.GetLocalizedString(L"Drift_Alert_Kept_label"),
                                          {modeText, DoubleVariable(page, kThresholdWritten), damping})
          : platform::text::CheckedFormat(page.GetLocalizedString(L"Drift_Alert_Mode_Kept_label"), {modeText});
  wizard->NoteEndingText(text, L"drift_alert");
}

namespace {
// The item as the user knows it: its label, else its name.
std::wstring ItemLabel(CVarnPDtmMethodPage& page, const std::wstring& item) {
  DtmLib::DataItemDefinition* definition =
      page._ConfigurationHelper != nullptr ? page._ConfigurationHelper->GetDataItemDefinition(item) : nullptr;
  const std::wstring label = definition != nullptr ? page.GetLocalizedString(definition->GetLabel()) : std::wstring();
  // A text equal to its own key counts as not translated; the item name is shown then, not the
  // resource key.
  return label.empty() || (definition != nullptr && label == definition->GetLabel()) ? item : label;
}
}  // namespace

std::wstring RefusedModeText(CVarnPDtmMethodPage& page, LONG mode) {
  std::wstring modeText = page.GetEnumLabel(L"DriftAlert", std::to_wstring(mode));
  if (modeText.empty()) modeText = std::to_wstring(mode);
  return platform::text::CheckedFormat(page.GetLocalizedString(L"Drift_Alert_Mode_Refused_label"),
                                       {modeText, ItemLabel(page, kDriftAlert)});
}

std::wstring RefusedThresholdNote(CVarnPDtmMethodPage& page, double threshold) {
  return platform::text::CheckedFormat(page.GetLocalizedString(L"Drift_Alert_Threshold_Refused_label"),
                                       {threshold, ItemLabel(page, kThreshold)});
}

// With a limit of 250, an entry of 300 gets the range message filled with 250, while 100 gets the
// refusal sentence followed by the request for another value.
std::wstring RefusedThresholdText(CVarnPDtmMethodPage& page, double threshold) {
  const double limit = ThresholdLimit(page);
  if (threshold < 0.0 || threshold > limit)
    return platform::text::CheckedFormat(page.GetLocalizedString(L"InvalidThresholdSelection_label"), {limit});
  return RefusedThresholdNote(page, threshold) + L" " + page.GetLocalizedString(L"Enter_Another_Value_label");
}

std::wstring RefusedDampingNote(CVarnPDtmMethodPage& page, double damping) {
  return platform::text::CheckedFormat(page.GetLocalizedString(L"Drift_Alert_Damping_Refused_label"),
                                       {damping, ItemLabel(page, kDamping)});
}

std::wstring RefusedDampingText(CVarnPDtmMethodPage& page, double damping) {
  // The cast gives the same float test as the damping page, so text and decision agree: 0.25 gets
  // the range text, 5 the device's refusal.
  if (!IsValidDamping(static_cast<float>(damping)))
    return PlainMethodText(page, L"Invalid_Drift_Alert_Damping_label");
  return RefusedDampingNote(page, damping) + L" " + page.GetLocalizedString(L"Enter_Another_Value_label");
}

double DoubleVariable(DtmLib::DtmMethodPage& page, const std::wstring& name) {
  com::Variant value = page.GetWizardVariable(name).GetValue();
  if (value.vt() == VT_EMPTY || FAILED(value.ChangeType(VT_R8))) return 0.0;
  return value.raw().dblVal;
}

void SetFloatVariable(DtmLib::DtmMethodPage& page, const std::wstring& name, const DtmLib::ItemValue& value) {
  com::Variant number = value.GetValue();
  // An empty value is stored as empty; converted, it would become 0 and look like a real reading.
  if (number.vt() == VT_EMPTY || FAILED(number.ChangeType(VT_R4))) number = com::Variant();
  page.SetWizardVariable(DtmLib::ItemValue(name, number.raw()));
}

int EntryAsFloat(CVarnPDtmMethodPage& page, const std::wstring& item, com::Variant& value) {
  // Callers take fltVal from the value, which is valid only after a return of 1. On 0 they return
  // without a message, on -1 they show the valid-data warning.
  value = com::Variant::Int(0);
  if (page.GetDtmControlValue(item, value) == 0) return 0;
  return SUCCEEDED(value.ChangeType(VT_R4)) ? 1 : -1;
}

}  // namespace dtmvarn::driftalert
