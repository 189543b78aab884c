#include "device/methods/spm/HighVariationPage.h"

#include "device/methods/spm/BlockChoiceSteps.h"
#include "device/methods/spm/SpmCodes.h"
#include "device/methods/spm/SpmConfigurationPutBack.h"

namespace dtmvarn {

IMPLEMENT_DYNAMIC(HighVariationPage, SpmEntryPage)

SpmEntryPage::Rule HighVariationPage::GetRule() const {
  return {VT_R4, 0, kNoLimit, L"InValidParemeterHighVariationSPM", true, "EnterThresholdHighVariationForSPM::HandleOKBtnClick"};
}

void HighVariationPage::TakeValue(const com::Variant& value) {
  const std::wstring meanItem = spm::ChannelItem(_Channel, L"mean_lim");
  const std::wstring lowDynamicsItem = spm::ChannelItem(_Channel, L"low_dynamics_lim");
  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(meanItem, com::Variant::R4(blockchoice::WizardFloat(*this, meanItem)).raw()));
  values.Add(
      DtmLib::ItemValue(lowDynamicsItem, com::Variant::R4(blockchoice::WizardFloat(*this, lowDynamicsItem)).raw()));
  values.Add(DtmLib::ItemValue(spm::ChannelItem(_Channel, L"high_variation_lim"),
                               com::Variant::R4(value.raw().fltVal).raw()));
  if (!blockchoice::WriteGroupOrAbort(*this, values,
                                      "EnterThresholdHighVariationForSPM::HandleOKBtnClick WriteItems Failed")) {
    // The thresholds are written one by one: those before the refused one may have their new values.
    NoteEndingKey(L"SPM_Learning_Thresholds_Refused_label", spm::kKeptTopic);
    return;
  }
  ActivatePage(spm::kExitGuidedSetupPage);
}

}  // namespace dtmvarn
