/*
 * Leaves input handling and page flow to SpmEntryPage and supplies only the rule: a VT_R4 value
 * and the handler's name.
 */
#include "device/methods/spm/EnterLowDynamicsForSPM.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(EnterLowDynamicsForSPM, SpmEntryPage)
DTMVARN_REGISTER_PAGE(EnterLowDynamicsForSPM, static_cast<std::int32_t>(MethodTextBoxNoUnit::kTemplateId))

SpmEntryPage::Rule EnterLowDynamicsForSPM::GetRule() const {
  return {VT_R4, "EnterLowDynamicsForSPM::HandleOKBtnClick"};
}

}  // namespace dtmvarn
