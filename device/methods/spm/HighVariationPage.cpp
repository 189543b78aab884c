#include "device/methods/spm/HighVariationPage.h"

#include <utility>

#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/ChangeOutcome.h"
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

// "Mean Limit": a threshold's item by its label.
std::wstring ThresholdLabel(CVarnPDtmMethodPage& page, const std::wstring& item) {
  DtmLib::DataItemDefinition* definition =
      page._ConfigurationHelper != nullptr ? page._ConfigurationHelper->GetDataItemDefinition(item) : nullptr;
  return definition != nullptr && !definition->GetLabel().empty() ? page.GetLocalizedString(definition->GetLabel())
                                                                  : item;
}

// "Mean Limit 1.50 %": a threshold as the user entered it, by its item's label.
std::wstring ThresholdText(CVarnPDtmMethodPage& page, const std::wstring& item, float value) {
  return platform::text::CheckedFormat(L"%s %.2f %%", {ThresholdLabel(page, item), static_cast<double>(value)});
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
    // those it took, those it refused (which keep the values found), those
    // put back or not sent because another threshold of the change was
    // refused (which keep the values found too, and were refused by no one)
    // and those whose write no answer confirmed (which may have changed).
    std::wstring taken;
    std::wstring refused;
    std::wstring withChange;
    std::wstring withChangeLabels;
    int withChangeCount = 0;
    std::wstring unconfirmed;
    for (const auto& [item, threshold] : thresholds) {
      const DtmLib::ItemResult* result = results.Find(item);
      const DtmLib::StatusCode status = result != nullptr ? result->GetStatus() : DtmLib::Status::kGeneralFailure;
      // A value the DTM's check refused was never sent: the device keeps it.
      const bool kept = DtmLib::IsKeptStatus(status) || status == DtmLib::Status::kValueRefused;
      std::wstring& list = DtmLib::IsWrittenStatus(status) ? taken
                           : !kept                          ? unconfirmed
                           : DtmLib::IsFailedAccess(status) ? refused
                                                            : withChange;
      list += (list.empty() ? L"" : L", ") + ThresholdText(*this, item, threshold);
      if (&list == &withChange) {
        withChangeLabels += (withChangeLabels.empty() ? L"" : L", ") + ThresholdLabel(*this, item);
        ++withChangeCount;
      }
    }
    auto text = [this](const wchar_t* key, std::initializer_list<platform::text::FormatArg> args) {
      return platform::text::CheckedFormat(GetLocalizedString(key), args);
    };
    std::wstring note;
    bool toldUnconfirmed = false;
    if (!refused.empty()) {
      note = taken.empty() ? text(L"SPM_Learning_Thresholds_Refused_label", {refused})
                           : text(L"SPM_Learning_Thresholds_Partly_Taken_label", {taken, refused});
    } else if (!withChange.empty()) {
      // Nothing named refused, yet the change was put back: the refusal was
      // of no threshold (the block's mode, the lock).
      note = text(L"SPM_Learning_Thresholds_Not_Kept_label", {withChange});
      withChangeCount = 0;
    } else if (taken.empty()) {
      note = text(L"SPM_Learning_Thresholds_Unconfirmed_label", {unconfirmed});
      toldUnconfirmed = true;
    } else {
      note = text(L"SPM_Learning_Thresholds_Taken_label", {taken});
    }
    if (withChangeCount > 0) {
      note += L" " + text(withChangeCount == 1 ? L"SPM_Learning_Thresholds_Put_Back_One_label"
                                               : L"SPM_Learning_Thresholds_Put_Back_label",
                          {withChangeLabels});
    }
    if (!unconfirmed.empty() && !toldUnconfirmed)
      note += L" " + text(L"SPM_Learning_Thresholds_Also_Unconfirmed_label", {unconfirmed});
    if (DtmLib::DtmMethodWizard* wizard = Wizard()) wizard->NoteEndingText(note, spm::kKeptTopic);
    return;
  }
  ActivatePage(spm::kExitGuidedSetupPage);
}

}  // namespace dtmvarn
