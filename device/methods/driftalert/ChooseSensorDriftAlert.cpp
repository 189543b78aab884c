#include "device/methods/driftalert/ChooseSensorDriftAlert.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/driftalert/DriftAlertSteps.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace driftalert;

IMPLEMENT_DYNCREATE(ChooseSensorDriftAlert, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ChooseSensorDriftAlert, static_cast<std::int32_t>(ChooseSensorDriftAlert::kTemplateId))

BOOL ChooseSensorDriftAlert::OnInitDialog() {
  RunGuarded("ChooseSensorDriftAlert::OnInitDialog", [this] { NameControl(*this, kModeBox, kDriftAlert); });
  CVarnPDtmMethodPage::OnInitDialog();
  return TRUE;
}

BOOL ChooseSensorDriftAlert::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("ChooseSensorDriftAlert::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return result;
}

void ChooseSensorDriftAlert::OnBtnOk() {
  RunGuarded("ChooseSensorDriftAlert::OnBtnOk", [this] { ResetControlHot(kModeBox); });
  CVarnPDtmMethodPage::OnBtnOk();
}

int ChooseSensorDriftAlert::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ChooseSensorDriftAlert::HandleOKBtnClick");
  constexpr char kWhere[] = "ChooseSensorDriftAlert::HandleOKBtnClick";
  com::Variant mode = com::Variant::Int(0);
  if (GetDtmControlValue(kDriftAlert, mode) == 0) return 0;
  if (!WriteLogged(*this, kWhere, kDriftAlert, mode)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  DtmLib::ItemValueResult readBack;
  if (!ReadLogged(*this, kWhere, kDriftAlert, readBack)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  if (IntOf(readBack) == kAlertModeWithoutSettings) {
    ActivatePage(kMessageAbortPage);
    return 0;
  }
  DtmLib::ItemValueResult rangeEnd;
  if (!ReadLogged(*this, kWhere, kRangeEnd, rangeEnd)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  SetFloatVariable(*this, kRangeEnd, rangeEnd);
  DtmLib::ItemValueResult threshold;
  if (!ReadLogged(*this, kWhere, kThreshold, threshold)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  SetFloatVariable(*this, kThreshold, threshold);
  ActivatePage(kEnterThresholdPage);
  return 0;
}

}  // namespace dtmvarn
