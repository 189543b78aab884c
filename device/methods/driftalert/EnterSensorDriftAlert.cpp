#include "device/methods/driftalert/EnterSensorDriftAlert.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/driftalert/DriftAlertSteps.h"
#include "device/methods/generic/FoundValues.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(EnterSensorDriftAlert, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(EnterSensorDriftAlert, static_cast<std::int32_t>(EnterSensorDriftAlert::kTemplateId))

BOOL EnterSensorDriftAlert::OnInitDialog() {
  RunGuarded("EnterSensorDriftAlert::OnInitDialog", [this] {
    NameControl(*this, kEntryBox, driftalert::kThreshold);
    NameControl(*this, kUnitLabel, driftalert::kRangeUnits);
  });
  CVarnPDtmMethodPage::OnInitDialog();
  return TRUE;
}

BOOL EnterSensorDriftAlert::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("EnterSensorDriftAlert::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return result;
}

void EnterSensorDriftAlert::OnBtnOk() {
  RunGuarded("EnterSensorDriftAlert::OnBtnOk", [this] { ResetControlHot(kEntryBox); });
  CVarnPDtmMethodPage::OnBtnOk();
}

int EnterSensorDriftAlert::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("EnterSensorDriftAlert::HandleOKBtnClick");
  driftalert::SetIntVariable(*this, driftalert::kInvalidChoice, 0);
  com::Variant threshold;
  const int entry = driftalert::EntryAsFloat(*this, driftalert::kThreshold, threshold);
  if (entry == 0) return 0;
  if (entry < 0) {
    ShowValidDataWarning(kEntryBox);
    return 0;
  }
  // A threshold outside its range is refused here, with the range, as the
  // other methods' entries are: nothing is sent to the device.
  const double entered = static_cast<double>(threshold.raw().fltVal);
  if (!(entered >= 0.0 && entered <= driftalert::ThresholdLimit(*this))) {
    driftalert::SetIntVariable(*this, driftalert::kInvalidChoice, 1);
    SetPageText(*this, driftalert::kInvalidThresholdPage, driftalert::RefusedThresholdText(*this, entered));
    ActivatePage(driftalert::kInvalidThresholdPage);
    return 0;
  }
  // What `write` would refuse for the threshold (the entry as typed: 1e-50, which the device would hold as 0)
  // is refused on the page with why.
  com::Variant typed;
  GetDtmControlValue(driftalert::kThreshold, typed);
  DtmLib::ItemValueCollection change;
  change.Add(DtmLib::ItemValue(driftalert::kThreshold, typed.raw()));
  if (!PassesWriteCheck(*this, change)) return 0;
  constexpr char kWhere[] = "EnterSensorDriftAlert::HandleOKBtnClick";
  if (!HoldFoundValues(*this, kWhere, {driftalert::kThreshold}, driftalert::kPutBackPage)) return 0;
  DtmLib::StatusCode status = 0;
  if (!driftalert::WriteLogged(*this, kWhere, driftalert::kThreshold, threshold, &status)) {
    // Unless the device kept the threshold it had, the method stops: no
    // answer says how the write ended, and the device may hold the new one.
    if (!ReleaseKeptValueOrStop(*this, driftalert::kThreshold, status)) return 0;
    driftalert::SetIntVariable(*this, driftalert::kInvalidChoice, 1);
    // Whichever way the method ends, its last page names the device's refusal.
    if (DtmLib::DtmMethodWizard* wizard = Wizard())
      wizard->NoteEndingText(driftalert::RefusedThresholdNote(*this, entered), driftalert::kThreshold);
    SetPageText(*this, driftalert::kInvalidThresholdPage, driftalert::RefusedThresholdText(*this, entered));
    ActivatePage(driftalert::kInvalidThresholdPage);
    return 0;
  }
  SetVariable(*this, driftalert::kThresholdWritten, threshold);
  std::wstring item = driftalert::kDamping;
  DtmLib::ItemValueResult damping;
  ReadItem(item, damping);
  driftalert::SetFloatVariable(*this, driftalert::kDamping, damping);
  ActivatePage(driftalert::kEnterDampingPage);
  return 0;
}

}  // namespace dtmvarn
