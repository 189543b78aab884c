#include "device/methods/spm/HighVariationPage.h"

#include <utility>

#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/spm/BlockChoiceSteps.h"
#include "device/methods/spm/SpmCodes.h"
#include "device/methods/spm/SpmConfigurationPutBack.h"
#include "platform/text/checked_format.h"

namespace dtmvarn {

IMPLEMENT_DYNAMIC(HighVariationPage, SpmEntryPage)

SpmEntryPage::Rule HighVariationPage::GetRule() const {
  return {VT_R4, "EnterThresholdHighVariationForSPM::HandleOKBtnClick"};
}

namespace {

// "Mean Limit 1.50 %": a threshold as the user entered it, by its item's label.
std::wstring ThresholdText(CVarnPDtmMethodPage& page, const std::wstring& item, float value) {
  DtmLib::DataItemDefinition* definition =
      page._ConfigurationHelper != nullptr ? page._ConfigurationHelper->GetDataItemDefinition(item) : nullptr;
  const std::wstring label =
      definition != nullptr && !definition->GetLabel().empty() ? page.GetLocalizedString(definition->GetLabel()) : item;
  return platform::text::CheckedFormat(L"%s %.2f %%", {label, static_cast<double>(value)});
}

}  // namespace

void HighVariationPage::TakeValue(const com::Variant& value) {
  const std::wstring meanItem = spm::ChannelItem(_Channel, L"mean_lim");
  const std::wstring lowDynamicsItem = spm::ChannelItem(_Channel, L"low_dynamics_lim");
  const std::wstring highVariationItem = spm::ChannelItem(_Channel, L"high_variation_lim");
  const std::pair<std::wstring, float> thresholds[] = {
      {meanItem, blockchoice::WizardFloat(*this, meanItem)},
      {lowDynamicsItem, blockchoice::WizardFloat(*this, lowDynamicsItem)},
      {highVariationItem, value.raw().fltVal}};
  DtmLib::ItemValueCollection values;
  for (const auto& [item, threshold] : thresholds) values.Add(DtmLib::ItemValue(item, com::Variant::R4(threshold).raw()));
  DtmLib::ItemResultCollection results;
  if (!blockchoice::WriteGroupOrAbort(*this, values, "EnterThresholdHighVariationForSPM::HandleOKBtnClick WriteItems Failed",
                                      &results)) {
    // The device answers each threshold on its own: the last page names
    // those it took, those it refused (which keep the values found) and
    // those whose write no answer confirmed (which may have changed).
    std::wstring taken;
    std::wstring refused;
    std::wstring unconfirmed;
    for (const auto& [item, threshold] : thresholds) {
      const DtmLib::ItemResult* result = results.Find(item);
      const DtmLib::StatusCode status = result != nullptr ? result->GetStatus() : DtmLib::Status::kGeneralFailure;
      // A value the DTM's check refused was never sent: the device keeps it.
      const bool kept = DtmLib::IsKeptStatus(status) || status == DtmLib::Status::kValueRefused;
      std::wstring& list = DtmLib::IsWrittenStatus(status) ? taken : kept ? refused : unconfirmed;
      list += (list.empty() ? L"" : L", ") + ThresholdText(*this, item, threshold);
    }
    auto text = [this](const wchar_t* key, std::initializer_list<platform::text::FormatArg> args) {
      return platform::text::CheckedFormat(GetLocalizedString(key), args);
    };
    std::wstring note;
    if (!refused.empty()) {
      note = taken.empty() ? text(L"SPM_Learning_Thresholds_Refused_label", {refused})
                           : text(L"SPM_Learning_Thresholds_Partly_Taken_label", {taken, refused});
    } else {
      note = taken.empty() ? text(L"SPM_Learning_Thresholds_Unconfirmed_label", {unconfirmed})
                           : text(L"SPM_Learning_Thresholds_Taken_label", {taken});
    }
    if (!unconfirmed.empty() && !(refused.empty() && taken.empty()))
      note += L" " + text(L"SPM_Learning_Thresholds_Also_Unconfirmed_label", {unconfirmed});
    if (DtmLib::DtmMethodWizard* wizard = Wizard()) wizard->NoteEndingText(note, spm::kKeptTopic);
    return;
  }
  ActivatePage(spm::kExitGuidedSetupPage);
}

}  // namespace dtmvarn
