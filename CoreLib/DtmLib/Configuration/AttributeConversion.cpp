#include "CoreLib/DtmLib/Configuration/AttributeConversion.h"

#include <limits>

namespace DtmLib {

namespace {

bool IsBlank(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

// The leading number of the text as WToI reads it, in 64 bits. The magnitude
// stops growing once it is beyond the 32-bit range, so long digit strings
// cannot overflow the accumulator; such a value lies outside every range.
std::int64_t LeadingNumber(std::wstring_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
    negative = text[i] == L'-';
    ++i;
  }
  constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 2;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (text[i] - L'0');
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace

std::int32_t WToI(std::wstring_view text) {
  const std::int64_t number = LeadingNumber(text);
  if (number < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (number > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(number);
}

std::optional<std::int32_t> NumberInRange(std::wstring_view text, NumberRange range) {
  const std::int64_t number = LeadingNumber(text);
  if (number < range.min || number > range.max) return std::nullopt;
  return static_cast<std::int32_t>(number);
}

}  // namespace DtmLib
