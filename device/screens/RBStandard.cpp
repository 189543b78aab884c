#include "device/screens/RBStandard.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(RBStandard, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(RBStandard, static_cast<std::int32_t>(RBStandard::kTemplateId))

namespace {

// The value of a date or time field read as the converter that writes it reads
// it: leading white space, an optional sign, then decimal digits (0 without
// any). Digits beyond any valid field value keep it out of range instead of
// wrapping, so "-1" stays -1 and is refused rather than written as 255.
std::int64_t LeadingValue(std::wstring_view text) {
  constexpr std::int64_t kCeiling = 1'000'000'000;
  std::size_t i = 0;
  while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
    value = std::min(kCeiling, value * 10 + (text[i] - L'0'));
  return negative ? -value : value;
}

// The text after the next `separator`; empty when there is none.
std::wstring_view After(std::wstring_view text, wchar_t separator) {
  const std::size_t at = text.find(separator);
  return at == std::wstring_view::npos ? std::wstring_view{} : text.substr(at + 1);
}

}  // namespace

RBStandard::RBStandard() : CVarnDtmPropertyPage(kTemplateId) { _PageHeight = 1050; }

void RBStandard::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL RBStandard::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

bool RBStandard::IsValidDateTime(const std::wstring& text) {
  if (std::count(text.begin(), text.end(), L'/') != 2 || std::count(text.begin(), text.end(), L':') != 2 ||
      std::count(text.begin(), text.end(), L' ') != 1) {
    return false;
  }
  std::wstring_view rest = text;
  const std::int64_t month = LeadingValue(rest);
  rest = After(rest, L'/');
  const std::int64_t day = LeadingValue(rest);
  rest = After(rest, L'/');

  std::int64_t year = 0;
  std::size_t blank = std::wstring_view::npos;
  if (rest.size() >= 4) {
    blank = rest.find(L' ');
    if (blank == 3) {
      year = LeadingValue(rest.substr(0, 3));
      if (year > 99) return false;
    } else if (blank <= 2) {
      year = LeadingValue(rest.substr(0, blank));
    } else if (blank == 4) {
      year = LeadingValue(rest.substr(2, 2));  // the last two digits of a four-digit year
    } else {
      return false;
    }
  }
  if (rest.size() >= 8 && blank != std::wstring_view::npos) rest = rest.substr(blank + 1);

  const std::int64_t hour = LeadingValue(rest);
  rest = After(rest, L':');
  const std::int64_t minute = LeadingValue(rest);
  rest = After(rest, L':');
  const std::int64_t second = rest.size() >= 2 ? LeadingValue(rest.substr(0, 2)) : 0;

  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 0 && year <= 99 && hour >= 0 && hour <= 23 &&
         minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

void RBStandard::ShowValidDataWarning() {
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
  DtmLib::ItemValueCollection edited;
  CollectionHotItems(edited);
  for (const DateTimeEntry& entry : kDateTimeEntries) {
    if (edited.Find(entry.item) == nullptr) continue;
    com::Variant value;
    GetDtmControlValue(entry.item, value);
    std::wstring text;
    if (value.ChangeType(VT_BSTR) == S_OK) text = com::BstrToWString(value.raw().bstrVal);
    if (IsValidDateTime(text)) continue;
    ShowValidDataWarning();
    // The refused entry stays on the page as typed but is not written.
    if (FAILED(ClearHot(entry.controlId))) DTM_LOG_ERROR("RBStandard::WriteHotItems no control " << entry.controlId);
  }
  DtmLib::ItemValueCollection values;
  CollectionHotItems(values);
  ApplyScreenPreWriteActions(values);
  ApplyPreWriteActions(values);
  if (values.empty()) return 0;
  return WriteItems(values, results);
}

}  // namespace dtmvarn
