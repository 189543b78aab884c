/*
 * Polls the actual mode of one AI block on a timer until it equals the mode the derived page
 * awaits or the ticks run out. OnSetActive resets the count and picks the block from
 * "target_block"; OnTimer then reads, starts the next delay or calls the derived Finish, which
 * chooses the page that HandleOKBtnClick activates. Next stays disabled until Finish has run.
 */
#include "device/methods/hotbackup/AIBlockModeWaitPage.h"

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "device/methods/generic/MessagePages.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/hotbackup/HotBackupSteps.h"

namespace dtmvarn {

BOOL AIBlockModeWaitPage::OnSetActive() {
  _DelayInterval = kFirstTickMilliseconds;
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  _LastMode = AwaitedMode();
  _TickCount = 0;
  for (int index = 0; index < hotbackup::kAIBlocks; ++index) {
    _BlockTagItems[index] = hotbackup::kBlockTagItems[index];
    _TargetItems[index] = hotbackup::kModeItems[index];
    // The actual-mode items are the second half of kModeItems: index 1 takes entry 5,
    // "ai2_mode_blk_actual".
    _ActualItems[index] = hotbackup::kModeItems[index + hotbackup::kAIBlocks];
  }
  _TargetBlock = hotbackup::IntVariable(*this, hotbackup::kTargetBlock);
  RunGuarded(_Where, [this] {
    if (_TargetBlock < 0 || _TargetBlock >= hotbackup::kAIBlocks) {
      // Only a block found by the search leads here.
      DTM_LOG_ERROR(_Where << ": no AI block " << _TargetBlock);
      ShowAbortMessage(kAbortOnBuiltinErrorKey);
      return;
    }
    _BlockTag = hotbackup::BlockTag(*this, _TargetBlock);
    ShowTagText(L"Waiting_for_mode_change_on_AI_block_label");
  });
  EnablePageButton(kOkButtonId, FALSE);
  return result;
}

void AIBlockModeWaitPage::ShowTagText(const std::wstring& key) {
  NameControl(*this, kMessageLabel, hotbackup::TagText(*this, key, _BlockTag));
}

void AIBlockModeWaitPage::NoteIncomplete(const std::wstring& key) {
  if (DtmLib::DtmMethodWizard* wizard = Wizard()) wizard->NoteEndingText(hotbackup::TagText(*this, key, _BlockTag));
  MarkMethodIncomplete();
}

void AIBlockModeWaitPage::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded(_Where, [this] {
    EnablePageButton(kOkButtonId, FALSE);
    ++_TickCount;
    // OnSetActive has already shown the abort message for such an index; returning here keeps it
    // from indexing the four-entry item table.
    if (_TargetBlock < 0 || _TargetBlock >= hotbackup::kAIBlocks) return;
    DtmLib::ItemValueResult actual;
    if (!hotbackup::ReadLogged(*this, _Where, _ActualItems[_TargetBlock], actual)) {
      ShowAbortMessage(kAbortOnBuiltinErrorKey);
      return;
    }
    _LastMode = hotbackup::IntOf(actual);
    const bool reached = _LastMode == AwaitedMode();
    // With kMaxTicks at 12, misses on ticks 1 to 11 start another delay and a miss on tick 12
    // falls through to Finish(false).
    if (!reached && _TickCount < kMaxTicks) {
      ShowTagText(L"Waiting_for_mode_change_on_AI_block_label");
      _DelayInterval = kTickMilliseconds;
      StartDelayTimer();
      return;
    }
    // Finish comes before the button is enabled, because a click goes straight to the _NextPage it
    // sets.
    Finish(reached);
    EnablePageButton(kOkButtonId, TRUE);
  });
}

int AIBlockModeWaitPage::HandleOKBtnClick() {
  ActivatePage(_NextPage);
  return 0;
}

}  // namespace dtmvarn
