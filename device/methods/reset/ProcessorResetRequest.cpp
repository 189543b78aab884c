/*
 * Holds the user on the page for the waiting time, then sends the restart and moves on.
 * OnSetActive starts the timer and keeps its id in _RestartTimerId; OnTimer acts on that id alone.
 * The buttons come back only after a good write, since a refused one leaves through the abort
 * page.
 */
#include "device/methods/reset/ProcessorResetRequest.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/reset/ResetSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ProcessorResetRequest, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ProcessorResetRequest, static_cast<std::int32_t>(ProcessorResetRequest::kTemplateId))

BOOL ProcessorResetRequest::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("ProcessorResetRequest::OnSetActive", [this] {
    ShowPageMessage(*this, kMessageLabel);
    EnablePageButton(kOkButtonId, FALSE);
    EnablePageButton(kCancelButtonId, FALSE);
    // The restart's own timer, beside any configured delay (which only
    // expires): the page keeps it in its timer list like the delay timer.
    const std::uint32_t configured = _DelayInterval;
    // StartDelayTimer takes its interval from _DelayInterval and leaves the id in _DelayTimerId,
    // so the field holds the restart's time just for this call.
    _DelayInterval = kProcessorRestartDelayMs;
    StartDelayTimer();
    _DelayInterval = configured;
    _RestartTimerId = _DelayTimerId;
  });
  return result;
}

void ProcessorResetRequest::OnTimer(UINT_PTR timerId) {
  // A Windows timer repeats until it is killed.
  KillTimer(timerId);
  if (_RestartTimerId == 0 || timerId != _RestartTimerId) return;
  // Cleared before the write, so that another message with the same id finds 0 and cannot send a
  // second restart.
  _RestartTimerId = 0;
  RunGuarded("ProcessorResetRequest::OnTimer", [this] {
    DtmLib::BlockEntryLog trace("ProcessorResetRequest::OnTimer");
    if (!WriteOrShowError(*this, kRestartItem, com::Variant::Int(kRestartProcessor), "ProcessorResetRequest::OnTimer"))
      return;
    EnablePageButton(kOkButtonId, TRUE);
    EnablePageButton(kCancelButtonId, TRUE);
    ActivatePage(kProcessorResetCompletedPage);
  });
}

}  // namespace dtmvarn
