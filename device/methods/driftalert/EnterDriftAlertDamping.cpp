#include "device/methods/driftalert/EnterDriftAlertDamping.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/driftalert/DriftAlertSteps.h"
#include "device/pages/PageRegistry.h"
#include "device/rules/BlockModes.h"

namespace dtmvarn {

using namespace driftalert;

IMPLEMENT_DYNCREATE(EnterDriftAlertDamping, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(EnterDriftAlertDamping, static_cast<std::int32_t>(EnterDriftAlertDamping::kTemplateId))

void EnterDriftAlertDamping::OnBtnOk() {
  RunGuarded("EnterDriftAlertDamping::OnBtnOk", [this] { ResetControlHot(kEntryBox); });
  CVarnPDtmMethodPage::OnBtnOk();
}

int EnterDriftAlertDamping::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("EnterDriftAlertDamping::HandleOKBtnClick");
  SetIntVariable(*this, kInvalidChoice, 0);
  com::Variant damping;
  const int entry = EntryAsFloat(*this, kDamping, damping);
  if (entry == 0) return 0;
  if (entry < 0) {
    ShowValidDataWarning(kEntryBox);
    return 0;
  }
  if (!IsValidDamping(damping.raw().fltVal)) {
    SetIntVariable(*this, kInvalidChoice, 1);
    ActivatePage(kInvalidDampingPage);
    return 0;
  }
  if (!WriteLogged(*this, "EnterDriftAlertDamping::HandleOKBtnClick", kDamping, damping)) {
    ActivatePage(kInvalidDampingPage);
    return 0;
  }
  if (IntVariable(*this, kTargetModeLocal) == kModeAuto) {
    ActivatePage(kReturnDeviceToAutoPage);
  } else {
    ClearAbortMethods();
    ActivatePage(DtmLib::kMethodCompletePageName);
  }
  return 0;
}

}  // namespace dtmvarn
