#include "device/methods/hotbackup/SearchingForConfiguredAIBlockHotBackup.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/generic/MessagePages.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/hotbackup/HotBackupSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace hotbackup;

IMPLEMENT_DYNCREATE(SearchingForConfiguredAIBlockHotBackup, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(SearchingForConfiguredAIBlockHotBackup,
                      static_cast<std::int32_t>(SearchingForConfiguredAIBlockHotBackup::kTemplateId))

BOOL SearchingForConfiguredAIBlockHotBackup::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("SearchingForConfiguredAIBlockHotBackup::OnSetActive",
             [this] { ShowPageMessage(*this, kMessageLabel); });
  EnablePageButton(kOkButtonId, FALSE);
  return result;
}

void SearchingForConfiguredAIBlockHotBackup::OnTimer(UINT_PTR timerId) {
  if (!IsDelayTimer(*this, timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  KillTimer(timerId);
  RunGuarded("SearchingForConfiguredAIBlockHotBackup::OnTimer", [this] { Search(); });
}

void SearchingForConfiguredAIBlockHotBackup::Search() {
  DtmLib::BlockEntryLog trace("SearchingForConfiguredAIBlockHotBackup::OnTimer");
  LONG found = kNoAIBlock;
  for (int index = 0; index < kAIBlocks; ++index) {
    DtmLib::ItemValueResult channel;
    if (!ReadLogged(*this, "SearchingForConfiguredAIBlockHotBackup::OnTimer", kChannelItems[index], channel)) {
      ShowAbortMessage(kAbortOnBuiltinErrorKey);
      return;
    }
    if (IntOf(channel) == kHotBackupChannel) {
      found = index;
      break;
    }
  }
  SetIntVariable(*this, kTargetBlock, found);
  if (found == kNoAIBlock) {
    ActivatePage(kNotFoundPage);
    return;
  }
  DtmLib::ItemValueResult tag;
  if (!ReadLogged(*this, "SearchingForConfiguredAIBlockHotBackup::OnTimer", kBlockTagItems[found], tag)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return;
  }
  SetWizardVariable(DtmLib::ItemValue(kBlockTagItems[found], tag.GetValue().raw()));
  const std::wstring text =
      TagText(*this, L"Warning_Analog_Input_block_for_Hotbackup_label", BlockTag(*this, static_cast<int>(found)));
  SetPageText(*this, kPutAIBlockOOSPage, text);
  ActivatePage(kPutAIBlockOOSPage);
}

}  // namespace dtmvarn
