/*
 * Shows a percentage that follows a tick counter, not the progress of any read, and then moves on
 * by itself. OnSetActive draws the first figure; each tick of the delay timer draws the next and
 * arms another, until the counter is used up and OnTimer presses Next.
 */
#include "device/methods/spm/ReadBlockTags.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"
#include "platform/text/checked_format.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ReadBlockTags, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ReadBlockTags, static_cast<std::int32_t>(ReadBlockTags::kTemplateId))

BOOL ReadBlockTags::OnSetActive() {
  CVarnPDtmMethodPage::OnSetActive();
  _Percentage = 10;
  RunGuarded("ReadBlockTags::OnSetActive", [this] { UpdateProgressLabel(); });
  EnablePageButton(kOkButtonId, FALSE);
  return TRUE;
}

void ReadBlockTags::UpdateProgressLabel() {
  const std::wstring text =
      platform::text::CheckedFormat(GetLocalizedString(L"Reading_Block_Tags_label"), {std::int64_t{_Percentage}});
  NameControl(*this, kMessageLabel, text);
}

void ReadBlockTags::OnTimer(UINT_PTR timerId) {
  // Only the page's own step timer counts; any other timer is the framework's.
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  EnablePageButton(kOkButtonId, FALSE);
  if (_Step >= kSteps) {
    EnablePageButton(kOkButtonId, TRUE);
    // Back to 0 before leaving, so that a later visit counts from the start again.
    _Step = 0;
    OnBtnOk();
    return;
  }
  // Taken before the increment: _Step 0 gives 10, _Step 9 gives 100, and the tick that finds 10
  // ends the run.
  _Percentage = _Step * 10 + 10;
  ++_Step;
  RunGuarded("ReadBlockTags::OnTimer", [this] { UpdateProgressLabel(); });
  StartPageTimer(_DelayTimerId, kStepMilliseconds);
}

int ReadBlockTags::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ReadBlockTags::HandleOKBtnClick");
  ActivatePage(_ProcessItem == L"display" ? L"SelectTheDisplayToBeConfigured" : L"SelectTheSPMToBeConfigured");
  return 0;
}

}  // namespace dtmvarn
