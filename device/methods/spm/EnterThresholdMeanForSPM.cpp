/*
 * Asks SpmEntryPage for a VT_R4 value and names the handler; TakeValue is not overridden, so the
 * base handles the result.
 */
#include "device/methods/spm/EnterThresholdMeanForSPM.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(EnterThresholdMeanForSPM, SpmEntryPage)
DTMVARN_REGISTER_PAGE(EnterThresholdMeanForSPM, static_cast<std::int32_t>(MethodTextBoxNoUnit::kTemplateId))

SpmEntryPage::Rule EnterThresholdMeanForSPM::GetRule() const {
  return {VT_R4, "EnterThresholdMeanForSPM::HandleOKBtnClick"};
}

}  // namespace dtmvarn
