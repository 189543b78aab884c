/*
 * Sets the drift alert mode and prepares the values the threshold page needs. Next holds the mode
 * as found, writes the chosen one and reads it back; the mode read back decides the path. A mode
 * without settings ends the choice here, while any other has its range end and threshold read into
 * wizard variables before the next page opens.
 */
#include "device/methods/driftalert/ChooseSensorDriftAlert.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/driftalert/DriftAlertSteps.h"
#include "device/methods/generic/FoundValues.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ChooseSensorDriftAlert, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ChooseSensorDriftAlert, static_cast<std::int32_t>(ChooseSensorDriftAlert::kTemplateId))

BOOL ChooseSensorDriftAlert::OnInitDialog() {
  RunGuarded("ChooseSensorDriftAlert::OnInitDialog", [this] { NameControl(*this, kModeBox, driftalert::kDriftAlert); });
  CVarnPDtmMethodPage::OnInitDialog();
  return TRUE;
}

BOOL ChooseSensorDriftAlert::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("ChooseSensorDriftAlert::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return result;
}

void ChooseSensorDriftAlert::OnBtnOk() {
  // Clears the box's hot mark before the base class handles OK, as HandleOKBtnClick writes the
  // mode itself once the found value is held.
  RunGuarded("ChooseSensorDriftAlert::OnBtnOk", [this] { ResetControlHot(kModeBox); });
  CVarnPDtmMethodPage::OnBtnOk();
}

int ChooseSensorDriftAlert::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ChooseSensorDriftAlert::HandleOKBtnClick");
  constexpr char kWhere[] = "ChooseSensorDriftAlert::HandleOKBtnClick";
  com::Variant mode = com::Variant::Int(0);
  if (GetDtmControlValue(driftalert::kDriftAlert, mode) == 0) return 0;
  // Must precede the write, or the value held would be the new mode instead of the one found.
  if (!HoldFoundValues(*this, kWhere, {driftalert::kDriftAlert}, driftalert::kPutBackPage)) return 0;
  DtmLib::StatusCode status = 0;
  if (!driftalert::WriteLogged(*this, kWhere, driftalert::kDriftAlert, mode, &status)) {
    ReleaseFoundValue(*this, driftalert::kDriftAlert, status);
    // The stop page names the mode and the item the device refused.
    com::Variant chosen = mode;
    // Converts a copy to a number for the message; a mode that cannot convert gets the general
    // error text.
    const bool known = SUCCEEDED(chosen.ChangeType(VT_I4));
    ShowAbortMessage(known ? driftalert::RefusedModeText(*this, chosen.raw().lVal)
                           : std::wstring(kAbortOnBuiltinErrorKey));
    return 0;
  }
  // From here on the mode is the one the device reports, not the one picked in the box, so the
  // branch below follows what is really set.
  DtmLib::ItemValueResult readBack;
  if (!driftalert::ReadLogged(*this, kWhere, driftalert::kDriftAlert, readBack)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  driftalert::SetIntVariable(*this, driftalert::kModeWritten, driftalert::IntOf(readBack));
  if (driftalert::IntOf(readBack) == driftalert::kAlertModeWithoutSettings) {
    // A mode without settings is the user's whole choice: it stays.
    ForgetFoundValues(*this, driftalert::kPutBackPage);
    driftalert::NoteSettingsKept(*this, false);
    ActivatePage(driftalert::kMessageAbortPage);
    return 0;
  }
  // If this read or the next fails, the found mode has not been forgotten, so the abort path can
  // still put it back.
  DtmLib::ItemValueResult rangeEnd;
  if (!driftalert::ReadLogged(*this, kWhere, driftalert::kRangeEnd, rangeEnd)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  // Stored under the item's own name, as is the threshold below.
  driftalert::SetFloatVariable(*this, driftalert::kRangeEnd, rangeEnd);
  DtmLib::ItemValueResult threshold;
  if (!driftalert::ReadLogged(*this, kWhere, driftalert::kThreshold, threshold)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  driftalert::SetFloatVariable(*this, driftalert::kThreshold, threshold);
  // Opens only when both reads succeeded, so the page does not start with a missing range end or
  // threshold.
  ActivatePage(driftalert::kEnterThresholdPage);
  return 0;
}

}  // namespace dtmvarn
