/*
 * Drives a yes/no question whose two answers are plain data given to the constructor. Next picks
 * one answer, performs its write if it has one, and moves on only after the device has taken it.
 */
#include "device/methods/simulation/SimulationSteps.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/generic/MethodPageSteps.h"

namespace dtmvarn {

BOOL SimulationQuestionPage::OnInitDialog() {
  CVarnPDtmMethodPage::OnInitDialog();
  RunGuarded("SimulationQuestionPage::OnInitDialog", [this] { CheckRadioButton(kYesRadio, kNoRadio, kYesRadio); });
  return TRUE;
}

BOOL SimulationQuestionPage::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  // The message is set on each activation, not once at creation, so it is refreshed when the user
  // returns to the page.
  RunGuarded("SimulationQuestionPage::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return result;
}

int SimulationQuestionPage::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SimulationQuestionPage::HandleOKBtnClick");
  const Answer& answer = IsDlgButtonChecked(kYesRadio) == BST_CHECKED ? _Yes : _No;
  if (answer.write != kNoSimulationWrite) {
    DtmLib::ItemResult written;
    const DtmLib::StatusCode status = WriteItem(kSimulationItem, com::Variant::Int(answer.write).raw(), written);
    if (!DtmLib::IsWrittenStatus(status)) {
      DTM_LOG_ERROR(_FailureText);
      ShowAbortMessage(kAbortOnBuiltinErrorKey);
      // Returning here keeps the activation below from replacing the abort page that was just
      // shown.
      return 0;
    }
  }
  ActivatePage(answer.nextPage);
  return 0;
}

}  // namespace dtmvarn
