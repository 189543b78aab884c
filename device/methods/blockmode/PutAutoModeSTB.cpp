/*
 * Waits for Auto like PutAutoMode, but leaves the decision to the OK handler. OnTimer polls and
 * uses up _RetryCount, then presses OK whether or not Auto was seen. HandleOKBtnClick reads the
 * mode again and chooses between the configured next page and the page for a device that is not in
 * Auto.
 */
#include "device/methods/blockmode/PutAutoModeSTB.h"

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "device/methods/blockmode/BlockModeSteps.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"
#include "platform/text/checked_format.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(PutAutoModeSTB, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(PutAutoModeSTB, static_cast<std::int32_t>(kModePageTemplateId))

namespace {
constexpr char kReadFailed[] = "PutAutoModeSTB::HandleOKBtnClick ReadItem Failed";
}  // namespace

PutAutoModeSTB::PutAutoModeSTB() : CVarnPDtmMethodPage(kModePageTemplateId) {}

BOOL PutAutoModeSTB::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("PutAutoModeSTB::OnSetActive", [this] {
    ShowPageMessage(*this, kModePageMessageLabel);
    EnablePageButton(kOkButtonId, FALSE);
  });
  return result;
}

void PutAutoModeSTB::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("PutAutoModeSTB::OnTimer", [this, timerId] {
    EnablePageButton(kOkButtonId, FALSE);
    const ModePoll poll = PollMode(*this, _ProcessItem);
    if (poll.failed) {
      DTM_LOG_ERROR(kReadFailed);
      ShowAbortMessage(kAbortOnBuiltinErrorKey);
      return;
    }
    NoteModeAfterTarget(*this, _ProcessItem, true, poll.value);
    // Testing for more than zero also keeps the unsigned count from wrapping to 255. From 5, the
    // timer makes at most six reads, and the OK handler adds one more.
    if (poll.value != kModeAuto && _RetryCount > 0) {
      --_RetryCount;
      StartPageTimer(timerId, kModePollIntervalMs);
      return;
    }
    // Auto seen, or no retry left: Next decides with one more read.
    EnablePageButton(kOkButtonId, TRUE);
    OnBtnOk();
  });
}

void PutAutoModeSTB::OnBtnCancel() {
  // Runs while no Cancel is in progress yet, which the read and the put-back depend on.
  NoteModeOnCancel(*this, _ProcessItem, true);
  CVarnPDtmMethodPage::OnBtnCancel();
}

int PutAutoModeSTB::HandleOKBtnClick() {
  // This fresh read alone decides the page, so a block that reaches Auto after the last timer poll
  // still goes the normal way.
  const ModePoll poll = PollMode(*this, _ProcessItem);
  if (poll.failed) {
    DTM_LOG_ERROR(kReadFailed);
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  if (poll.value == kModeAuto) {
    GoToNextPage();
    return 0;
  }
  // The target is Auto, the block is not: the method does not end as complete, and its last page says so.
  NoteModeAfterTarget(*this, _ProcessItem, true, poll.value);
  // Marks the method incomplete before the page changes, so the result no longer depends on what
  // the next page does.
  NoteBlockNeverFollowed(*this, _ProcessItem);
  ActivatePage(kDeviceNotAutoModePage);
  return 0;
}

}  // namespace dtmvarn
