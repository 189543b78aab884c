#include "device/methods/driftalert/EnterSensorDriftAlert.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/driftalert/DriftAlertSteps.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"
#include "platform/text/checked_format.h"

namespace dtmvarn {

using namespace driftalert;

IMPLEMENT_DYNCREATE(EnterSensorDriftAlert, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(EnterSensorDriftAlert, static_cast<std::int32_t>(EnterSensorDriftAlert::kTemplateId))

BOOL EnterSensorDriftAlert::OnInitDialog() {
  RunGuarded("EnterSensorDriftAlert::OnInitDialog", [this] {
    NameControl(*this, kEntryBox, kThreshold);
    NameControl(*this, kUnitLabel, kRangeUnits);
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
  SetIntVariable(*this, kInvalidChoice, 0);
  com::Variant threshold;
  const int entry = EntryAsFloat(*this, kThreshold, threshold);
  if (entry == 0) return 0;
  if (entry < 0) {
    ShowValidDataWarning(kEntryBox);
    return 0;
  }
  if (!WriteLogged(*this, "EnterSensorDriftAlert::HandleOKBtnClick", kThreshold, threshold)) {
    SetIntVariable(*this, kInvalidChoice, 1);
    const std::wstring text = platform::text::CheckedFormat(GetLocalizedString(L"InvalidThresholdSelection_label"),
                                                            {DoubleVariable(*this, kRangeEnd)});
    SetPageText(*this, kInvalidThresholdPage, text);
    ActivatePage(kInvalidThresholdPage);
    return 0;
  }
  std::wstring item = kDamping;
  DtmLib::ItemValueResult damping;
  ReadItem(item, damping);
  SetFloatVariable(*this, kDamping, damping);
  ActivatePage(kEnterDampingPage);
  return 0;
}

}  // namespace dtmvarn
