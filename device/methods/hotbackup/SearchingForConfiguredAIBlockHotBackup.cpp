/*
 * Looks for the AI block on the hot-backup channel once the page's delay has passed, with no click
 * from the user. OnTimer starts Search, which stores the index found and then picks the next page:
 * not found, the out-of-service warning, or abort on a failed read. The warning's text is prepared
 * here, since it needs the block's tag.
 */
#include "device/methods/hotbackup/SearchingForConfiguredAIBlockHotBackup.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/generic/MessagePages.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/hotbackup/HotBackupSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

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
  // Timers other than the page's delay belong to the base class.
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("SearchingForConfiguredAIBlockHotBackup::OnTimer", [this] { Search(); });
}

void SearchingForConfiguredAIBlockHotBackup::Search() {
  DtmLib::BlockEntryLog trace("SearchingForConfiguredAIBlockHotBackup::OnTimer");
  // Stays at this value, outside the indexes 0 to 3, unless a block matches.
  LONG found = hotbackup::kNoAIBlock;
  for (int index = 0; index < hotbackup::kAIBlocks; ++index) {
    DtmLib::ItemValueResult channel;
    if (!hotbackup::ReadLogged(*this, "SearchingForConfiguredAIBlockHotBackup::OnTimer", hotbackup::kChannelItems[index], channel)) {
      ShowAbortMessage(kAbortOnBuiltinErrorKey);
      return;
    }
    if (hotbackup::IntOf(channel) == hotbackup::kHotBackupChannel) {
      found = index;
      break;
    }
  }
  // Set before the tag is read: a failed channel read leaves the variable untouched, a failed tag
  // read leaves the new index in it.
  hotbackup::SetIntVariable(*this, hotbackup::kTargetBlock, found);
  if (found == hotbackup::kNoAIBlock) {
    ActivatePage(hotbackup::kNotFoundPage);
    return;
  }
  DtmLib::ItemValueResult tag;
  if (!hotbackup::ReadLogged(*this, "SearchingForConfiguredAIBlockHotBackup::OnTimer", hotbackup::kBlockTagItems[found], tag)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return;
  }
  SetWizardVariable(DtmLib::ItemValue(hotbackup::kBlockTagItems[found], tag.GetValue().raw()));
  const std::wstring text =
      hotbackup::TagText(*this, L"Warning_Analog_Input_block_for_Hotbackup_label", hotbackup::BlockTag(*this, static_cast<int>(found)));
  // The text must be set first, because the warning page shows its message as it becomes active.
  SetPageText(*this, hotbackup::kPutAIBlockOOSPage, text);
  ActivatePage(hotbackup::kPutAIBlockOOSPage);
}

}  // namespace dtmvarn
