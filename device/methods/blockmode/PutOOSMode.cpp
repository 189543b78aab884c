/*
 * Polls a block until it reports Out of Service, the counterpart of PutAutoMode with the direction
 * flag false. A tick that is not the page's delay timer goes to the base class. Reaching the
 * target and running out of retries both lead to the next page, but only the second marks the
 * method incomplete.
 */
#include "device/methods/blockmode/PutOOSMode.h"

#include "CoreLib/DtmLib/Log.h"
#include "device/methods/blockmode/BlockModeSteps.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(PutOOSMode, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(PutOOSMode, static_cast<std::int32_t>(kModePageTemplateId))

PutOOSMode::PutOOSMode() : CVarnPDtmMethodPage(kModePageTemplateId) {}

BOOL PutOOSMode::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  _Polls = 0;
  RunGuarded("PutOOSMode::OnSetActive", [this] {
    ShowPageMessage(*this, kModePageMessageLabel);
    EnablePageButton(kOkButtonId, FALSE);
  });
  return result;
}

void PutOOSMode::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("PutOOSMode::OnTimer", [this, timerId] {
    EnablePageButton(kOkButtonId, FALSE);
    const ModePoll poll = PollMode(*this, _ProcessItem);
    if (poll.failed) {
      DTM_LOG_ERROR("PutOOSMode::HandleOKBtnClick ReadItem Failed");
      ShowAbortMessage(kAbortOnBuiltinErrorKey);
      return;
    }
    // Noted on every good poll, before the outcome is known, so the ending text reflects the
    // latest read however the page is left.
    NoteModeAfterTarget(*this, _ProcessItem, false, poll.value);
    if (poll.value == kModeOutOfService) {
      EnablePageButton(kOkButtonId, TRUE);
      OnBtnOk();
      return;
    }
    if (_Polls < kModeWaitRetries) {
      ++_Polls;
      // Reuses the timer id just taken, so the next tick passes TakeDelayTimer again and continues
      // the wait.
      StartPageTimer(timerId, kModePollIntervalMs);
      return;
    }
    // The block never followed its target: the method goes to its end, which says where the block is, and
    // does not end as complete.
    NoteBlockNeverFollowed(*this, _ProcessItem);
    GoToNextPage();
  });
}

void PutOOSMode::OnBtnCancel() {
  NoteModeOnCancel(*this, _ProcessItem, false);
  CVarnPDtmMethodPage::OnBtnCancel();
}

int PutOOSMode::HandleOKBtnClick() {
  GoToNextPage();
  return 0;
}

}  // namespace dtmvarn
