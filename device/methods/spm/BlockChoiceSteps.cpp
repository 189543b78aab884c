/*
 * Carries the user's block choice from the device's tags to a written block type. StoreBlockTags
 * puts the tags into wizard variables, ShowBlockTags lays them out on buttons and returns the map
 * that CheckedBlock later needs to turn a button back into a table row. ReadChosenBlock then gets
 * that row's profile, and OpenParameterPage writes it as the block type and opens the matching
 * page. The pages share their state through wizard variables, so tags must be stored before they
 * are shown. The "OrAbort" helpers show the abort page themselves, and a caller has to stop when
 * they return false.
 */
#include "device/methods/spm/BlockChoiceSteps.h"

#include <stdexcept>

#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"

namespace dtmvarn::blockchoice {

namespace {

struct BlockProfilePage {
  LONG profile;
  const wchar_t* page;
};

// Profiles missing from this table have no parameter page, and OpenParameterPage refuses them
// without writing. A new entry needs a page registered under the same name.
constexpr BlockProfilePage kBlockProfilePages[] = {
    {257, L"SelectBlockParameterAI1400"},    {264, L"SelectBlockParameterPID1800"},
    {281, L"SelectBlockParameterTransducer"}, {284, L"SelectBlockParameterOSPL2300"},
    {285, L"SelectBlockParameterCHAR2100"},  {294, L"SelectBlockParameterISEL2000"},
    {295, L"SelectBlockParameterARITH2200"},
};

// A block type is written this often at most.
constexpr int kMaxBlockTypeWriteCount = 11;

// The device pads a tag to its full length with blanks (or NULs): one of
// nothing else is no tag.
bool IsBlankBlockTag(const std::wstring& tag) {
  // The explicit length 2 keeps the NUL in the set of characters; without it the literal would end
  // after the blank. An empty tag also finds nothing and counts as blank.
  return tag.find_first_not_of(std::wstring(L" \0", 2)) == std::wstring::npos;
}

}  // namespace

const wchar_t* ParameterPageOf(LONG profile) {
  for (const BlockProfilePage& entry : kBlockProfilePages)
    if (entry.profile == profile) return entry.page;
  return nullptr;
}

std::wstring WizardText(DtmLib::DtmMethodPage& page, const std::wstring& name) {
  com::Variant value = page.GetWizardVariable(name).GetValue();
  // A variable that was never set is an ordinary case and is answered without a log entry; the
  // catch below is for values of another type.
  if (value.vt() == VT_EMPTY) return std::wstring();
  try {
    return page.GetWizardVariable(name).GetStringValue();
  } catch (const std::runtime_error& error) {
    DTM_LOG_ERROR("The wizard variable " << DtmLib::WStringToString(name) << " is no text: " << error.what());
    return std::wstring();
  }
}

LONG CheckedEntry(CVarnPDtmMethodPage& page) {
  const int checked = page.GetCheckedRadioButton(kFirstEntryRadio, kLastEntryRadio);
  // The radio ids do not follow the entry order, so the position in the table gives the number:
  // 3032 is entry 3, 3044 is entry 1. An answer of 0 for "none checked" matches no id and falls
  // through.
  for (LONG entry = 1; entry <= 4; ++entry)
    if (kEntryRadios[entry - 1] == checked) return entry;
  return 0;
}

bool ReadChosenBlock(CVarnPDtmMethodPage& page, std::size_t row, LONG& profile, const char* where) {
  // The row must not be 0: its profile item is null, and building a std::wstring from null is
  // undefined behaviour.
  const BlockRow& block = kBlocks[row];
  std::wstring tagItem = block.tagItem;
  DtmLib::ItemValueResult tag;
  page.ReadItem(tagItem, tag);
  SetWizardValue(page, kLocalBlockTag, tag.GetValue());
  std::wstring profileItem = block.profileItem;
  DtmLib::ItemValueResult result;
  const DtmLib::StatusCode status = page.ReadItem(profileItem, result);
  // The request and the value each carry a status, and both are tested before the conversion.
  // `profile` stays untouched when either failed and becomes 0 when the value is no integer.
  if (DtmLib::IsFailedStatus(status) || DtmLib::IsFailedStatus(result.GetStatus()) || !IntOfValue(result, profile)) {
    DTM_LOG_ERROR(where << " ReadItem " << DtmLib::WStringToString(profileItem) << " Failed");
    return false;
  }
  return true;
}

bool IntOfValue(const DtmLib::ItemValue& value, LONG& out) {
  try {
    out = value.GetIntValue();
    return true;
  } catch (const std::runtime_error&) {
    out = 0;
    return false;
  }
}

ButtonBlocks ShowBlockTags(CVarnPDtmMethodPage& page) {
  ButtonBlocks buttons;
  // The transducer keeps its own button even with a blank tag, so it is handled apart from the
  // compacting loop.
  if (CWnd* transducer = page.GetDlgItem(kBlocks[0].radio)) {
    transducer->SetWindowText(WizardText(page, kBlocks[0].tagItem).c_str());
    buttons[kBlocks[0].radio] = 0;
  }
  // `nextFree` advances only for a tag that is shown, while `row` walks the whole table. With ai1
  // and ai3 tagged and ai2 blank, 3050 stands for row 1 and 3051 for row 3, so a button id must
  // not be used as a table position.
  std::size_t nextFree = 1;
  for (std::size_t row = 1; row < kBlocks.size(); ++row) {
    const std::wstring tag = WizardText(page, kBlocks[row].tagItem);
    if (IsBlankBlockTag(tag)) continue;
    const int radio = kBlocks[nextFree].radio;
    ++nextFree;
    if (CWnd* button = page.GetDlgItem(radio)) {
      button->SetWindowText(tag.c_str());
      button->ShowWindow(SW_SHOW);
      buttons[radio] = row;
    }
  }
  // A button without a block would write nothing sensible: it is not offered.
  for (std::size_t free = nextFree; free < kBlocks.size(); ++free) {
    if (CWnd* button = page.GetDlgItem(kBlocks[free].radio)) {
      button->SetWindowText(L"");
      button->ShowWindow(SW_HIDE);
    }
  }
  return buttons;
}

void CheckTransducerButton(CVarnPDtmMethodPage& page) {
  page.CheckRadioButton(kFirstEntryRadio, kLastBlockRadio, kTransducerRadio);
}

bool CheckedBlock(CVarnPDtmMethodPage& page, const ButtonBlocks& buttons, std::size_t& row) {
  // AI 3's button lies outside the range asked here, so "none checked" is read as that button. If
  // it was left hidden, the map has no entry for it and the lookup below fails.
  int radio = page.GetCheckedRadioButton(kFirstBlockRadio, kLastBlockRadio);
  if (radio == 0) radio = kAi3Radio;
  const auto found = buttons.find(radio);
  if (found == buttons.end()) {
    DTM_LOG_ERROR("The block-tag button " << radio << " stands for no block");
    return false;
  }
  row = found->second;
  return true;
}

bool StoreBlockTags(CVarnPDtmMethodPage& page) {
  DtmLib::ItemCollection items;
  for (const BlockRow& block : kBlocks) items.Add(DtmLib::Item(block.tagItem));
  DtmLib::ItemValueResultCollection results;
  const DtmLib::StatusCode answer = page.ReadItems(items, results);
  DtmLib::StatusCode status = 0;
  const int good = DtmLib::DtmMethodWizard::CheckReadResults(results, &status);
  // A failed request supplies the status only when no single result has already given a negative
  // one, so the more specific code is kept.
  if (answer < 0 && status >= 0) status = answer;
  if (good == 0 || answer < 0 || results.size() < items.size()) {
    // An incomplete answer can arrive with a good status, for example 18 results for 19 items; a
    // failure code is put in so that the abort page does not report success.
    if (status >= 0) status = DtmLib::Status::kGeneralFailure;
    DTM_LOG_ERROR("StoreBlockTags ReadItems Failed StatusCode : " << status);
    page.ShowAbortErrorCode(status);
    return false;
  }
  for (const BlockRow& block : kBlocks) {
    const DtmLib::ItemValueResult* result = results.Find(block.tagItem);
    if (result != nullptr) SetWizardValue(page, block.tagItem, result->GetValue());
  }
  return true;
}

BlockTypeWrite WriteAndVerifyBlockType(const std::wstring& itemName, CVarnPDtmMethodPage* page, int value) {
  BlockTypeWrite outcome;
  if (page == nullptr) return outcome;
  // Another round happens only when write and read both went through but the value read differs or
  // is no integer. After 11 such rounds the outcome is unverified with status 0.
  while (outcome.writes < kMaxBlockTypeWriteCount) {
    // The block type goes to the device alone, as the device's own method
    // writes it: the parameter the new type offers is chosen on the next page
    // from the list the written type gives, and the wizard's put-back restores
    // the type, parameter and tag it found on every way out. The page's check
    // of a change would refuse the type while the parameter it holds belongs
    // to the old type, so this one step is sent through the container itself.
    DtmLib::ItemResult written(itemName, DtmLib::Status::kGeneralFailure);
    // Both statuses start as failures, so a page without a container, or an answer lacking this
    // item, ends as a failed write.
    DtmLib::StatusCode writeStatus = DtmLib::Status::kGeneralFailure;
    if (page->_DtmGui != nullptr) {
      DtmLib::ItemValueCollection values;
      values.Add(DtmLib::ItemValue(itemName, com::Variant::Int(value).raw()));
      DtmLib::ItemResultCollection results;
      const long answer = page->_DtmGui->WriteItems(values, results);
      if (const DtmLib::ItemResult* found = results.Find(itemName)) written = *found;
      writeStatus = answer < 0 ? static_cast<DtmLib::StatusCode>(answer) : written.GetStatus();
    }
    ++outcome.writes;
    if (!DtmLib::IsWrittenStatus(writeStatus)) {
      outcome.status = writeStatus;
      return outcome;
    }
    std::wstring name = itemName;
    DtmLib::ItemValueResult read;
    const DtmLib::StatusCode readStatus = page->ReadItem(name, read);
    const DtmLib::StatusCode itemStatus = readStatus < 0 ? readStatus : read.GetStatus();
    if (itemStatus < 0) {
      outcome.status = itemStatus;
      return outcome;
    }
    LONG back = 0;
    // The conversion must be tested first: a failed one leaves 0 in `back`, which would match a
    // `value` of 0.
    if (IntOfValue(read, back) && back == value) {
      outcome.verified = true;
      return outcome;
    }
  }
  return outcome;
}

bool WriteBlockTypeOrAbort(const std::wstring& itemName, CVarnPDtmMethodPage& page, int value) {
  const BlockTypeWrite outcome = WriteAndVerifyBlockType(itemName, &page, value);
  if (outcome.verified) return true;
  DTM_LOG_ERROR("WriteAndVerifyBlockType " << DtmLib::WStringToString(itemName) << " := " << value
                                           << " not taken after " << outcome.writes
                                           << " writes, StatusCode : " << outcome.status);
  // A negative status has a text of its own. Status 0 means that the device answered but did not
  // keep the type, which has no code to show.
  if (outcome.status < 0)
    page.ShowAbortErrorCode(outcome.status);
  else
    page.ShowAbortMessage(kAbortOnBuiltinErrorKey);
  return false;
}

bool OpenParameterPage(CVarnPDtmMethodPage& page, LONG profile,
                       const std::function<bool(const std::wstring&)>& mayOpen) {
  const wchar_t* parameterPage = ParameterPageOf(profile);
  // The transducer's profile 281 is in the page table, so it needs this separate exclusion.
  if (parameterPage == nullptr || profile == kTransducerProfile) return false;
  // True is returned although nothing opened: the abort page is already up, and the caller must
  // not treat the profile as unhandled.
  if (!WriteBlockTypeOrAbort(WizardText(page, kTypeItemVariable), page, static_cast<int>(profile))) return true;
  if (!mayOpen || mayOpen(parameterPage)) page.ActivatePage(parameterPage);
  return true;
}

DtmLib::StatusCode GroupWriteStatus(DtmLib::StatusCode answer, const DtmLib::ItemValueCollection& values,
                                    DtmLib::ItemResultCollection& results) {
  DtmLib::StatusCode status = 0;
  DtmLib::DtmMethodWizard::CheckWriteResults(results, &status);
  // Item failures are looked at before the request's own answer, so the caller gets the item's
  // code when both failed.
  if (!DtmLib::IsWrittenStatus(status)) return status;
  if (answer < 0) return answer;
  // A good status covers only the results that came back. Two values with one result would pass
  // without this check.
  for (const DtmLib::ItemValue& value : values)
    if (results.Find(value.GetName()) == nullptr) return DtmLib::Status::kGeneralFailure;
  return status;
}

bool WriteGroupOrAbort(CVarnPDtmMethodPage& page, DtmLib::ItemValueCollection& values, const char* failureLog,
                       DtmLib::ItemResultCollection* itemResults) {
  DtmLib::ItemResultCollection ownResults;
  // The caller's collection, when given, is filled on failure too, so it can tell which items were
  // taken.
  DtmLib::ItemResultCollection& results = itemResults != nullptr ? *itemResults : ownResults;
  const DtmLib::StatusCode answer = page.WriteItems(values, results);
  const DtmLib::StatusCode status = GroupWriteStatus(answer, values, results);
  if (DtmLib::IsWrittenStatus(status)) return true;
  DTM_LOG_ERROR(failureLog << " StatusCode : " << status);
  page.ShowAbortErrorCode(status);
  return false;
}

}  // namespace dtmvarn::blockchoice
