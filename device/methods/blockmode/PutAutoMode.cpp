/*
 * Waits for a block to report Auto by reading its actual mode on a timer. OnSetActive clears the
 * poll count and disables OK. Each delay tick then polls, notes the mode and either presses OK
 * itself, restarts the timer or gives up and moves on.
 */
#include "device/methods/blockmode/PutAutoMode.h"

#include "CoreLib/DtmLib/Log.h"
#include "device/methods/blockmode/BlockModeSteps.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(PutAutoMode, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(PutAutoMode, static_cast<std::int32_t>(kModePageTemplateId))

PutAutoMode::PutAutoMode() : CVarnPDtmMethodPage(kModePageTemplateId) {}

BOOL PutAutoMode::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  // Cleared at each showing, so a page shown again has its full number of retries.
  _Polls = 0;
  RunGuarded("PutAutoMode::OnSetActive", [this] {
    ShowPageMessage(*this, kModePageMessageLabel);
    EnablePageButton(kOkButtonId, FALSE);
  });
  return result;
}

void PutAutoMode::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("PutAutoMode::OnTimer", [this, timerId] {
    EnablePageButton(kOkButtonId, FALSE);
    const ModePoll poll = PollMode(*this, _ProcessItem);
    if (poll.failed) {
      DTM_LOG_ERROR("PutAutoMode::HandleOKBtnClick ReadItem Failed");
      ShowAbortMessage(kAbortOnBuiltinErrorKey);
      return;
    }
    NoteModeAfterTarget(*this, _ProcessItem, true, poll.value);
    if (poll.value == kModeAuto) {
      EnablePageButton(kOkButtonId, TRUE);
      OnBtnOk();
      return;
    }
    // The count runs from 0 to 5, which gives six reads at most: the first and five more, 5000 ms
    // apart.
    if (_Polls < kModeWaitRetries) {
      ++_Polls;
      StartPageTimer(timerId, kModePollIntervalMs);
      return;
    }
    // The block never followed its target: the method goes to its end, which says where the block is, and
    // does not end as complete.
    NoteBlockNeverFollowed(*this, _ProcessItem);
    GoToNextPage();
  });
}

void PutAutoMode::OnBtnCancel() {
  // Has to come before the base Cancel, because NoteModeOnCancel does nothing once a Cancel is in
  // progress.
  NoteModeOnCancel(*this, _ProcessItem, true);
  CVarnPDtmMethodPage::OnBtnCancel();
}

int PutAutoMode::HandleOKBtnClick() {
  GoToNextPage();
  return 0;
}

}  // namespace dtmvarn
