/*
 * A registered page of height 1050 that puts a date and time check in front of the base page's
 * write. WriteHotItems collects the edited values, checks the edited test record entries as the
 * page shows them, and either warns and stops or runs the pre-write actions and writes.
 */
#include "device/screens/RBStandard.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/FieldbusLib/Converters/DateTimeText.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(RBStandard, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(RBStandard, static_cast<std::int32_t>(RBStandard::kTemplateId))

RBStandard::RBStandard() : CVarnDtmPropertyPage(kTemplateId) { _PageHeight = 1050; }

void RBStandard::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL RBStandard::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

bool RBStandard::IsValidDateTime(const std::wstring& text) { return FieldbusLib::IsValidDateTimeEntry(text); }

void RBStandard::ShowValidDataWarning() {
  // Without the DTM object there is no message box, only a log line; WriteHotItems still refuses
  // the change.
  if (!_GenericDtm) {
    DTM_LOG_ERROR("RBStandard::ShowValidDataWarning no DTM object");
    return;
  }
  com::Bstr pressed;
  const HRESULT hr = _GenericDtm->ShowUserDialog(
      com::Bstr(L"messageInformation").get(), com::Bstr(L"buttonsOk").get(), com::Bstr(L"buttonOk").get(),
      com::Bstr(L"VarnP DTM").get(), com::Bstr(L"Please enter valid data").get(), pressed.Out());
  if (FAILED(hr)) DTM_LOG_ERROR("RBStandard::ShowValidDataWarning ShowUserDialog failed hr = " << hr);
}

DtmLib::StatusCode RBStandard::WriteHotItems(DtmLib::ItemResultCollection& results) {
  DtmLib::BlockEntryLog trace("RBStandard::WriteHotItems");
  // One collection of the edited values: collecting judges them as one
  // change and warns of a refusal, once.
  DtmLib::ItemValueCollection values;
  CollectionHotItems(values);
  for (const DateTimeEntry& entry : kDateTimeEntries) {
    // An entry that was not edited is skipped, so an odd value already on the page cannot block
    // other edits.
    if (values.Find(entry.item) == nullptr) continue;
    com::Variant value;
    GetDtmControlValue(entry.item, value);
    std::wstring text;
    if (value.ChangeType(VT_BSTR) == S_OK) text = com::BstrToWString(value.raw().bstrVal);
    // With "13/01/24 10:00:00" in an edited entry, month 13 fails, one warning appears and later
    // entries go unchecked.
    if (IsValidDateTime(text)) continue;
    ShowValidDataWarning();
    // The refused entry stays on the page as typed and edited, and nothing
    // of the change it belongs to is written.
    return 0;
  }
  ApplyScreenPreWriteActions(values);
  ApplyPreWriteActions(values);
  // Returns 0 just as a refusal does, with results untouched, so the status alone does not tell
  // the two apart.
  if (values.empty()) return 0;
  return WriteItems(values, results);
}

}  // namespace dtmvarn
