#include "device/methods/hotbackup/AIBlockModeWaitPage.h"

#include "CoreLib/DtmLib/Log.h"
#include "device/methods/generic/MessagePages.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/hotbackup/HotBackupSteps.h"

namespace dtmvarn {

using namespace hotbackup;

BOOL AIBlockModeWaitPage::OnSetActive() {
  _DelayInterval = kFirstTickMilliseconds;
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  _LastMode = AwaitedMode();
  _TickCount = 0;
  for (int index = 0; index < kAIBlocks; ++index) {
    _BlockTagItems[index] = kBlockTagItems[index];
    _TargetItems[index] = kModeItems[index];
    _ActualItems[index] = kModeItems[index + kAIBlocks];
  }
  _TargetBlock = IntVariable(*this, kTargetBlock);
  RunGuarded(_Where, [this] {
    if (_TargetBlock < 0 || _TargetBlock >= kAIBlocks) {
      // Only a block found by the search leads here.
      DTM_LOG_ERROR(_Where << ": no AI block " << _TargetBlock);
      AbortRestoringAIBlock(*this, kAbortOnBuiltinErrorKey);
      return;
    }
    _BlockTag = BlockTag(*this, _TargetBlock);
    ShowTagText(L"Waiting_for_mode_change_on_AI_block_label");
  });
  EnablePageButton(kOkButtonId, FALSE);
  return result;
}

void AIBlockModeWaitPage::ShowTagText(const std::wstring& key) {
  NameControl(*this, kMessageLabel, TagText(*this, key, _BlockTag));
}

void AIBlockModeWaitPage::OnTimer(UINT_PTR timerId) {
  if (!IsDelayTimer(*this, timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  KillTimer(timerId);
  RunGuarded(_Where, [this] {
    EnablePageButton(kOkButtonId, FALSE);
    ++_TickCount;
    if (_TargetBlock < 0 || _TargetBlock >= kAIBlocks) return;
    DtmLib::ItemValueResult actual;
    if (!ReadLogged(*this, _Where, _ActualItems[_TargetBlock], actual)) {
      AbortRestoringAIBlock(*this, kAbortOnBuiltinErrorKey);
      return;
    }
    _LastMode = IntOf(actual);
    const bool reached = _LastMode == AwaitedMode();
    if (!reached && _TickCount < kMaxTicks) {
      ShowTagText(L"Waiting_for_mode_change_on_AI_block_label");
      _DelayInterval = kTickMilliseconds;
      StartDelayTimer();
      return;
    }
    Finish(reached);
    EnablePageButton(kOkButtonId, TRUE);
  });
}

int AIBlockModeWaitPage::HandleOKBtnClick() {
  ActivatePage(_NextPage);
  return 0;
}

}  // namespace dtmvarn
