/*
 * Keeps the number entered as a wizard variable under the item's own name, then opens a fixed next
 * page.
 */
#include "device/methods/spm/EnterMonitoringCycleForSPM.h"

#include "device/methods/spm/BlockChoiceSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(EnterMonitoringCycleForSPM, SpmEntryPage)
DTMVARN_REGISTER_PAGE(EnterMonitoringCycleForSPM, static_cast<std::int32_t>(MethodTextBoxNoUnit::kTemplateId))

SpmEntryPage::Rule EnterMonitoringCycleForSPM::GetRule() const {
  return {VT_UI4, "EnterMonitoringCycleForSPM::HandleOKBtnClick"};
}

void EnterMonitoringCycleForSPM::TakeValue(const com::Variant& value) {
  // Reads ulVal because GetRule asks for VT_UI4; the two must change together.
  blockchoice::SetWizardValue(*this, _ProcessItem, com::Variant::Uint(value.raw().ulVal));
  ActivatePage(L"AfteSPMLlearnsProcess");
}

}  // namespace dtmvarn
