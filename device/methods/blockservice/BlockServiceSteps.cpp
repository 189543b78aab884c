#include "device/methods/blockservice/BlockServiceSteps.h"

#include <cstdint>
#include <stdexcept>

#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/FoundModes.h"
#include "device/methods/generic/FoundValues.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "platform/text/checked_format.h"

namespace dtmvarn {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\0'; }

// The integer value of a read; a failed or empty read gives 0.
LONG ModeOf(const DtmLib::ItemValueResult& result) {
  try {
    return result.GetIntValue();
  } catch (const std::runtime_error&) {
    return 0;
  }
}

}  // namespace

std::wstring TrimmedBlockTag(CVarnPDtmMethodPage& page) {
  std::wstring tag;
  try {
    tag = page.GetWizardVariable(kBlockTagVariable).GetStringValue();
  } catch (const std::runtime_error&) {
    tag.clear();
  }
  while (!tag.empty() && IsBlank(tag.back())) tag.pop_back();
  return tag;
}

std::wstring BlockTagText(CVarnPDtmMethodPage& page, const std::wstring& key, const std::wstring& tag) {
  return platform::text::CheckedFormat(page.GetLocalizedString(key), {platform::text::FormatArg(tag)});
}

void ShowBlockServiceMessage(CVarnPDtmMethodPage& page, const BlockServiceRow& row) {
  page.SetMessage(BlockTagText(page, row.activationKey, TrimmedBlockTag(page)));
  NameControl(page, kBlockServiceMessageLabel, page._Message);
}

void RunBlockServiceChange(CVarnPDtmMethodPage& page, const BlockServiceRow& row) {
  if (!HoldFoundValues(page, row.pageClass, {row.targetItem}, kBlockServicePutBackPage)) return;
  DtmLib::ItemResult written;
  const DtmLib::StatusCode writeStatus =
      page.WriteItem(row.targetItem, com::Variant::Int(row.targetMode).raw(), written);
  const DtmLib::StatusCode outcome = DtmLib::IsWrittenStatus(writeStatus) ? written.GetStatus() : writeStatus;
  if (!DtmLib::IsWrittenStatus(outcome))
    DTM_LOG_ERROR(row.pageClass << " " << DtmLib::WStringToString(row.targetItem)
                                << " WriteItem Failed, StatusCode : " << outcome);
  // Refused: the device kept the target it had. A write whose end no answer
  // tells may have set it: the block's mode says, as after a written one.
  const bool refused = DtmLib::IsKeptStatus(outcome);

  LONG value = 0;
  bool modeRead = false;  // a read of the actual mode answered
  std::wstring reason;
  if (refused) {
    // The block keeps its target: its actual mode proves nothing (it may follow the resource block).
    ReleaseFoundValue(page, row.targetItem, outcome);
    reason = RefusedModeText(page, row.targetItem);
  } else {
    for (int read = 0; read < kBlockServicePollReads; ++read) {
      std::wstring item = row.actualItem;
      DtmLib::ItemValueResult result;
      const DtmLib::StatusCode requestStatus = page.ReadItem(item, result);
      const DtmLib::StatusCode status = row.judgeByItemStatus ? result.GetStatus() : requestStatus;
      if (DtmLib::IsFailedStatus(status)) {
        DTM_LOG_DEBUG("Reading of " << DtmLib::WStringToString(row.actualItem) << " failed on " << row.pageClass
                                    << "::" << row.logItemName
                                    << " statusCode = " << static_cast<std::uint32_t>(status));
      } else {
        modeRead = true;
      }
      value = ModeOf(result);
      if (value == row.targetMode) break;
    }
    // Without one read that answered, no mode is known to be reported.
    if (value != row.targetMode && modeRead)
      reason = platform::text::CheckedFormat(page.GetLocalizedString(L"Block_Mode_Not_Reached_label"),
                                             {ModeText(page, row.actualItem, value)});
  }

  const std::wstring tag = TrimmedBlockTag(page);
  const bool reached = !refused && value == row.targetMode;
  const std::wstring pageName = reached ? row.reachedPage : row.missedPage;
  std::wstring text = BlockTagText(page, reached ? row.reachedKey : row.missedKey, tag);
  if (!reason.empty()) text += L" " + reason;
  if (DtmLib::DtmMethodPage* resultPage = page.GetPage(pageName)) resultPage->_Message = text;
  if (reached) {
    // The method's last page names the mode the block is left in (a put-back on the way out replaces it).
    if (DtmLib::DtmMethodWizard* wizard = page.Wizard())
      wizard->NoteLastingText(ModeNowText(*wizard, row.targetItem, row.targetMode), ModeLeftTopic(row.targetItem));
  } else {
    // The block is not as the user chose: the method's last page says so.
    if (DtmLib::DtmMethodWizard* wizard = page.Wizard())
      wizard->NoteEndingText(text, DtmLib::DtmMethodWizard::BlockModeLeftTopic(row.targetItem));
    page.MarkMethodIncomplete();
    // A block that never reported the target the device took: the record names it.
    if (!refused && modeRead)
      if (DtmLib::DtmMethodWizard* wizard = page.Wizard()) wizard->NoteModeNotReached(row.targetItem);
  }

  if (row.nextTagItem != nullptr) {
    std::wstring item = row.nextTagItem;
    DtmLib::ItemValueResult result;
    page.ReadItem(item, result);
    if (DtmLib::IsFailedStatus(result.GetStatus()))
      DTM_LOG_ERROR("ResourceBlkInService::OnInitDialog rb_tag_desc ReadItem Failed");
    page.SetWizardVariable(DtmLib::ItemValue(kBlockTagVariable, result.GetValue().raw()));
  }
  page.ActivatePage(pageName);
}

}  // namespace dtmvarn
