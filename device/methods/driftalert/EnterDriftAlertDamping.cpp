#include "device/methods/driftalert/EnterDriftAlertDamping.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/driftalert/DriftAlertSteps.h"
#include "device/methods/generic/FoundValues.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"
#include "device/rules/BlockModes.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(EnterDriftAlertDamping, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(EnterDriftAlertDamping, static_cast<std::int32_t>(EnterDriftAlertDamping::kTemplateId))

void EnterDriftAlertDamping::OnBtnOk() {
  RunGuarded("EnterDriftAlertDamping::OnBtnOk", [this] { ResetControlHot(kEntryBox); });
  CVarnPDtmMethodPage::OnBtnOk();
}

int EnterDriftAlertDamping::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("EnterDriftAlertDamping::HandleOKBtnClick");
  driftalert::SetIntVariable(*this, driftalert::kInvalidChoice, 0);
  com::Variant damping;
  const int entry = driftalert::EntryAsFloat(*this, driftalert::kDamping, damping);
  if (entry == 0) return 0;
  if (entry < 0) {
    ShowValidDataWarning(kEntryBox);
    return 0;
  }
  // The page that asks again says why: a damping out of range, or one the device refused.
  const std::wstring refusedText = driftalert::RefusedDampingText(*this, static_cast<double>(damping.raw().fltVal));
  if (!driftalert::IsValidDamping(damping.raw().fltVal)) {
    driftalert::SetIntVariable(*this, driftalert::kInvalidChoice, 1);
    SetPageText(*this, driftalert::kInvalidDampingPage, refusedText);
    ActivatePage(driftalert::kInvalidDampingPage);
    return 0;
  }
  // What `write` would refuse for the damping (the entry as typed: 1e-50, which the device would hold as 0)
  // is refused on the page with why, as the threshold is.
  com::Variant typed;
  GetDtmControlValue(driftalert::kDamping, typed);
  DtmLib::ItemValueCollection change;
  change.Add(DtmLib::ItemValue(driftalert::kDamping, typed.raw()));
  if (!PassesWriteCheck(*this, change)) return 0;
  constexpr char kWhere[] = "EnterDriftAlertDamping::HandleOKBtnClick";
  if (!HoldFoundValues(*this, kWhere, {driftalert::kDamping}, driftalert::kPutBackPage)) return 0;
  DtmLib::StatusCode status = 0;
  if (!driftalert::WriteLogged(*this, kWhere, driftalert::kDamping, damping, &status)) {
    // Unless the device kept the damping it had, the method stops: no answer
    // says how the write ended, and the device may hold the new one.
    if (!ReleaseKeptValueOrStop(*this, driftalert::kDamping, status)) return 0;
    // Whichever way the method ends, its last page names the device's refusal.
    if (DtmLib::DtmMethodWizard* wizard = Wizard()) {
      wizard->NoteEndingText(driftalert::RefusedDampingNote(*this, static_cast<double>(damping.raw().fltVal)),
                             driftalert::kDamping);
    }
    SetPageText(*this, driftalert::kInvalidDampingPage, refusedText);
    ActivatePage(driftalert::kInvalidDampingPage);
    return 0;
  }
  // The settings are complete: they stay.
  ForgetFoundValues(*this, driftalert::kPutBackPage);
  driftalert::NoteSettingsKept(*this, true, static_cast<double>(damping.raw().fltVal));
  // A block found in any mode but Out of Service goes back (to Auto, or to the mode it was found in).
  if (driftalert::IntVariable(*this, driftalert::kTargetModeLocal) != kModeOutOfService) {
    ActivatePage(driftalert::kReturnDeviceToAutoPage);
  } else {
    ClearAbortMethods();
    ActivatePage(DtmLib::kMethodCompletePageName);
  }
  return 0;
}

}  // namespace dtmvarn
