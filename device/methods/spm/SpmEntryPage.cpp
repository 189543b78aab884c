#include "device/methods/spm/SpmEntryPage.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/spm/BlockChoiceSteps.h"

namespace dtmvarn {

IMPLEMENT_DYNAMIC(SpmEntryPage, MethodTextBoxNoUnit)

BOOL SpmEntryPage::OnSetActive() {
  RunGuarded("SpmEntryPage::OnSetActive", [this] { SetDefaultUnitLabel(); });
  return MethodTextBoxNoUnit::OnSetActive();
}

void SpmEntryPage::SetDefaultUnitLabel() {
  if (_UnitItem.empty()) NameControl(*this, kUnitLabel, UnitText());
}

int SpmEntryPage::HandleOKBtnClick() {
  const Rule rule = GetRule();
  DtmLib::BlockEntryLog trace(rule.name);
  com::Variant value = com::Variant::Int(0);
  GetDtmControlValue(_ProcessItem, value);
  // What `write` would refuse for the item (outside its range or its validators' limits; the entry as typed:
  // 1e-50, which the device would hold as 0) is refused on the page with why: the one verdict on the entry.
  DtmLib::ItemValueCollection change;
  change.Add(DtmLib::ItemValue(_ProcessItem, value.raw()));
  if (!PassesWriteCheck(*this, change)) return 0;
  if (FAILED(value.ChangeType(rule.type))) {
    ShowValidDataWarning(kEntryBox);
    return 0;
  }
  TakeValue(value);
  return 0;
}

void SpmEntryPage::TakeValue(const com::Variant& value) {
  blockchoice::SetWizardValue(*this, _ProcessItem, value);
  ActivatePage(_NextPage);
}

}  // namespace dtmvarn
