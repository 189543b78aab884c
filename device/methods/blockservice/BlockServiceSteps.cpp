#include "device/methods/blockservice/BlockServiceSteps.h"

#include <cstdint>
#include <stdexcept>

#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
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

constexpr wchar_t kFoundPrefix[] = L"found_";

// Keeps the target mode the block has before the page writes its own, when
// it is another one, and makes the put-back the wizard's abort method. A
// block whose mode cannot be read is logged and changed all the same: the
// method goes on as it always has.
void HoldFoundMode(CVarnPDtmMethodPage& page, const BlockServiceRow& row) {
  std::wstring item = row.targetItem;
  DtmLib::ItemValueResult found;
  const DtmLib::StatusCode status = page.ReadItem(item, found);
  if (DtmLib::IsFailedStatus(status) || DtmLib::IsFailedStatus(found.GetStatus()) ||
      found.GetValue().vt() == VT_EMPTY) {
    DTM_LOG_ERROR(row.pageClass << " " << DtmLib::WStringToString(item)
                                << " ReadItem Failed: its mode cannot be put back, StatusCode : " << status);
    return;
  }
  if (ModeOf(found) == row.targetMode) return;
  SetVariable(page, kFoundPrefix + item, found.GetValue());
  if (DtmLib::DtmMethodWizard* wizard = page.Wizard();
      wizard != nullptr && !wizard->HasAbortMethod(kBlockServicePutBackPage))
    wizard->AddAbortMethod(kBlockServicePutBackPage, true);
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
  HoldFoundMode(page, row);
  // The write's outcome is not examined: the reads alone tell whether the block went.
  DtmLib::ItemResult written;
  page.WriteItem(row.targetItem, com::Variant::Int(row.targetMode).raw(), written);

  LONG value = 0;
  for (int read = 0; read < kBlockServicePollReads; ++read) {
    std::wstring item = row.actualItem;
    DtmLib::ItemValueResult result;
    const DtmLib::StatusCode requestStatus = page.ReadItem(item, result);
    const DtmLib::StatusCode status = row.judgeByItemStatus ? result.GetStatus() : requestStatus;
    if (DtmLib::IsFailedStatus(status)) {
      DTM_LOG_DEBUG("Reading of " << DtmLib::WStringToString(row.actualItem) << " failed on " << row.pageClass
                                  << "::" << row.logItemName
                                  << " statusCode = " << static_cast<std::uint32_t>(status));
    }
    value = ModeOf(result);
    if (value == row.targetMode) break;
  }

  const std::wstring tag = TrimmedBlockTag(page);
  const bool reached = value == row.targetMode;
  const std::wstring pageName = reached ? row.reachedPage : row.missedPage;
  if (DtmLib::DtmMethodPage* resultPage = page.GetPage(pageName))
    resultPage->SetMessage(BlockTagText(page, reached ? row.reachedKey : row.missedKey, tag));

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

bool PutBackFoundModes(CVarnPDtmMethodPage& page) {
  bool all = true;
  for (const wchar_t* target : kBlockServiceTargetItems) {
    const std::wstring name = kFoundPrefix + std::wstring(target);
    const com::Variant found = page.GetWizardVariable(name).GetValue();
    if (found.vt() == VT_EMPTY) continue;
    DtmLib::ItemResult written;
    const DtmLib::StatusCode status = page.WriteItem(target, found.raw(), written);
    if (DtmLib::IsFailedStatus(status) || DtmLib::IsFailedStatus(written.GetStatus())) {
      DTM_LOG_ERROR("BlockServicePutBack: " << DtmLib::WStringToString(target)
                                            << " could not be put back, StatusCode : " << status);
      all = false;
      continue;
    }
    SetVariable(page, name, com::Variant());
  }
  return all;
}

void ForgetFoundModes(CVarnPDtmMethodPage& page) {
  for (const wchar_t* target : kBlockServiceTargetItems)
    SetVariable(page, kFoundPrefix + std::wstring(target), com::Variant());
  page.RemoveAbortMethod(kBlockServicePutBackPage);
}

}  // namespace dtmvarn
