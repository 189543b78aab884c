#include "CoreLib/DtmLib/ChangeOutcome.h"

#include "CoreLib/DtmLib/Utilities.h"

namespace DtmLib {

namespace {

constexpr wchar_t kWritten[] = L"written";
constexpr wchar_t kRefusedByTheDevice[] = L"refused by the device";
constexpr wchar_t kNotSent[] = L"not sent";
constexpr wchar_t kPutBackWord[] = L"put back as the device held it";
constexpr wchar_t kLeftChanged[] = L"left changed";

// Sent to the device and refused there, or never sent: the device keeps its
// value. The DTM's check refusing a value sends nothing either.
bool HoldsFound(StatusCode status) { return IsKeptStatus(status) || status == Status::kValueRefused; }

}  // namespace

bool IsFailedAccess(StatusCode status) {
  return !IsWrittenStatus(status) && status != Status::kPutBack && status != Status::kGroupNotSent;
}

ItemOutcome OutcomeOf(StatusCode status) {
  if (IsWrittenStatus(status)) return ItemOutcome::kAsChosen;
  if (HoldsFound(status)) return ItemOutcome::kAsFound;
  return ItemOutcome::kLeftChanged;
}

std::wstring OutcomeWord(StatusCode status) {
  if (IsWrittenStatus(status)) return kWritten;
  if (status == Status::kPutBack) return kPutBackWord;
  if (Status::IsDeviceError(status)) return kRefusedByTheDevice;
  if (HoldsFound(status)) return kNotSent;
  return kLeftChanged;
}

std::wstring OutcomeReason(StatusCode status, const std::wstring& message) {
  std::wstring reason = TrimString(message);
  // A message that tells the status itself ("not sent: WHY", "written, then
  // put back as the device held it: WHY") gives its reason after the words.
  const std::wstring word = OutcomeWord(status);
  if (const std::size_t at = reason.find(word); at != std::wstring::npos && at + word.size() < reason.size() &&
                                                 reason[at + word.size()] == L':')
    reason = TrimString(reason.substr(at + word.size() + 1));
  return reason;
}

std::wstring OutcomeText(StatusCode status, const std::wstring& message) {
  const std::wstring reason = OutcomeReason(status, message);
  const std::wstring word = OutcomeWord(status);
  return reason.empty() ? word : word + L": " + reason;
}

const std::vector<std::wstring>& OutcomeWords() {
  static const std::vector<std::wstring> words{kRefusedByTheDevice, kNotSent, kPutBackWord, kLeftChanged,
                                               L"not written"};
  return words;
}

std::wstring BlockNameOfTarget(const std::function<std::wstring(const std::wstring&)>& text,
                               const std::wstring& targetItem) {
  if (targetItem.empty() || !text) return std::wstring();
  const std::wstring key = targetItem + L"_block_label";
  const std::wstring name = TrimString(text(key));
  return name == key ? std::wstring() : name;
}

}  // namespace DtmLib
