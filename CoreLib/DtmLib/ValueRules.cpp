#include "CoreLib/DtmLib/ValueRules.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>
#include <cwctype>

#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"

namespace DtmLib {
namespace {

struct TypeRange {
  DataItemType type;
  const wchar_t* name;
  WholeNumberRange range;
};

constexpr TypeRange kWholeNumberTypes[] = {
    {DataItemType_Bit, L"Bit", {0, 1}},
    {DataItemType_Bool, L"Bool", {-1, 1}},
    {DataItemType_Byte, L"Byte", {0, 255}},
    {DataItemType_UInt8, L"UInt8", {0, 255}},
    {DataItemType_Int16, L"Int16", {-32768, 32767}},
    {DataItemType_UInt16, L"UInt16", {0, 65535}},
    {DataItemType_Int24, L"Int24", {-8388608, 8388607}},
    {DataItemType_UInt24, L"UInt24", {0, 16777215}},
    {DataItemType_Int32, L"Int32", {-2147483648LL, 2147483647ULL}},
    {DataItemType_UInt32, L"UInt32", {0, 4294967295ULL}},
    {DataItemType_Duration, L"Duration", {0, 65535}},
    {DataItemType_BitString8, L"BitString8", {0, 255}},
    {DataItemType_BitString16, L"BitString16", {0, 65535}},
    {DataItemType_BitString32, L"BitString32", {0, 4294967295ULL}},
    {DataItemType_BitString64, L"BitString64", {0, std::numeric_limits<std::uint64_t>::max()}},
};

const TypeRange* WholeNumberType(DataItemType type) {
  for (const TypeRange& entry : kWholeNumberTypes)
    if (entry.type == type) return &entry;
  return nullptr;
}

// A whole number as a sign and a magnitude, so that both the signed and the
// unsigned 64-bit ranges fit; `overflow` when it has more digits than 64 bits
// hold (out of every range).
struct WholeNumber {
  bool negative = false;
  std::uint64_t magnitude = 0;
  bool overflow = false;
};

// The text as a whole number: an optional "-" and at least one decimal digit,
// nothing else (no blank, no "+", no point, no exponent).
std::optional<WholeNumber> ParseWholeNumber(const std::wstring& text) {
  WholeNumber number;
  std::size_t i = 0;
  if (i < text.size() && text[i] == L'-') {
    number.negative = true;
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  for (; i < text.size(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(text[i] - L'0');
    if (number.magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      number.overflow = true;
    } else {
      number.magnitude = number.magnitude * 10 + digit;
    }
  }
  if (number.magnitude == 0) number.negative = false;
  return number;
}

// The whole number a VARIANT of a number type holds exactly; nothing for a
// fraction, a number no 64-bit integer holds, or a value of another type.
std::optional<WholeNumber> WholeNumberOfNumber(const VARIANT& value) {
  WholeNumber number;
  auto fromSigned = [&number](std::int64_t v) {
    number.negative = v < 0;
    number.magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    return number;
  };
  auto fromUnsigned = [&number](std::uint64_t v) {
    number.magnitude = v;
    return number;
  };
  switch (value.vt) {
    case VT_I1: return fromSigned(value.cVal);
    case VT_I2: return fromSigned(value.iVal);
    case VT_I4: return fromSigned(value.lVal);
    case VT_INT: return fromSigned(value.intVal);
    case VT_I8: return fromSigned(value.llVal);
    case VT_UI1: return fromUnsigned(value.bVal);
    case VT_UI2: return fromUnsigned(value.uiVal);
    case VT_UI4: return fromUnsigned(value.ulVal);
    case VT_UINT: return fromUnsigned(value.uintVal);
    case VT_UI8: return fromUnsigned(value.ullVal);
    case VT_R4:
    case VT_R8: {
      const double v = value.vt == VT_R4 ? static_cast<double>(value.fltVal) : value.dblVal;
      if (!std::isfinite(v) || v != std::floor(v) || std::fabs(v) >= 9.2e18) return std::nullopt;
      return fromSigned(static_cast<std::int64_t>(v));
    }
    default:
      return std::nullopt;
  }
}

bool IsNumberType(VARTYPE type) {
  switch (type) {
    case VT_I1: case VT_I2: case VT_I4: case VT_INT: case VT_I8:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UINT: case VT_UI8:
    case VT_R4: case VT_R8:
      return true;
    default:
      return false;
  }
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

std::wstring WholeNumbersOnly(const std::wstring& text) {
  return L"the item takes whole numbers only, not " + Quoted(text);
}

// A number written with a blank at either end or a "+" before it, which a
// page's number field does not take.
bool HasBlankOrPlus(const std::wstring& text) {
  if (text.empty()) return false;
  return std::iswspace(static_cast<wint_t>(text.front())) != 0 ||
         std::iswspace(static_cast<wint_t>(text.back())) != 0 || text.front() == L'+';
}

// The text without its blanks at either end and a "+" before it.
std::wstring WithoutBlankOrPlus(const std::wstring& text) {
  std::wstring bare = TrimString(text);
  // A "+" before a "-" is no "+" in place of a sign, but a second sign.
  if (bare.size() > 1 && bare[0] == L'+' && bare[1] != L'-') bare = TrimString(bare.substr(1));
  return bare;
}

std::wstring NoBlankOrSign(const std::wstring& what, const std::wstring& text) {
  return L"the item takes " + what + L" written with no blank or \"+\" sign, not " + Quoted(text);
}

// The text as a number a page's number field takes: an optional "-", decimal
// digits with at most one "." (at least one digit), and an optional exponent
// ("e" or "E", an optional sign, at least one digit). True when it is one.
bool IsNumberText(const std::wstring& text) {
  std::size_t i = 0;
  const auto digits = [&text, &i] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') ++i;
    return i - start;
  };
  if (i < text.size() && text[i] == L'-') ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == L'.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
    ++i;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

// The number a number text (IsNumberText) stands for, read whatever the
// locale; an infinity of its sign beyond the double range, the smallest
// double of its sign below it (a number, however small, is not 0).
double NumberOfText(const std::wstring& text) {
  const std::string narrow = Narrow(text);
  double number = 0;
  const std::errc ec = std::from_chars(narrow.data(), narrow.data() + narrow.size(), number).ec;
  if (ec != std::errc::result_out_of_range) return number;
  // Out of the double range: its order of magnitude says which end.
  const bool negative = narrow.front() == '-';
  const std::size_t exponentAt = narrow.find_first_of("eE");
  const std::string mantissa = narrow.substr(negative ? 1 : 0, exponentAt == std::string::npos
                                                                    ? std::string::npos
                                                                    : exponentAt - (negative ? 1 : 0));
  long long order = 0;
  if (exponentAt != std::string::npos) {
    const char* first = narrow.data() + exponentAt + 1;
    if (*first == '+') ++first;
    if (std::from_chars(first, narrow.data() + narrow.size(), order).ec != std::errc())
      order = narrow[exponentAt + 1] == '-' ? std::numeric_limits<long long>::min() / 2
                                            : std::numeric_limits<long long>::max() / 2;
  }
  const std::size_t firstDigit = mantissa.find_first_of("123456789");
  if (firstDigit == std::string::npos) return negative ? -0.0 : 0.0;
  const std::size_t point = mantissa.find('.');
  const std::size_t integerDigits = point == std::string::npos ? mantissa.size() : point;
  order += firstDigit < integerDigits ? static_cast<long long>(integerDigits - firstDigit)
                                      : -static_cast<long long>(firstDigit - integerDigits);
  const double end = order > 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::denorm_min();
  return negative ? -end : end;
}

// "a" or "an" before a type's name, as it is read aloud: "an Int16", but
// "a UInt8" (a "you"), "a Float".
std::wstring WithArticle(const std::wstring& name) {
  const bool vowel = !name.empty() && std::wstring(L"AEIOaeio").find(name.front()) != std::wstring::npos;
  return (vowel ? L"an " : L"a ") + name;
}

std::wstring OutsideRange(const std::wstring& text, const TypeRange& type) {
  return text + L" is outside the range of " + WithArticle(type.name) + L" item (" + std::to_wstring(type.range.min) +
         L" to " + std::to_wstring(type.range.max) + L")";
}

// The whole number of the value for the type (a check box's true is the
// type's true: 1 for a bit, -1 for a Bool); with the refusal when there is none.
std::optional<WholeNumber> TakenWholeNumber(const TypeRange& type, const VARIANT& value, std::wstring* refusal) {
  std::optional<WholeNumber> number;
  std::wstring text = RuleText(value).value_or(L"");
  if (value.vt == VT_BOOL) {
    number = WholeNumber{};
    if (value.boolVal != VARIANT_FALSE) {
      number->magnitude = 1;
      number->negative = type.type != DataItemType_Bit;
    }
  } else if (IsNumberType(value.vt)) {
    number = WholeNumberOfNumber(value);
  } else if (value.vt == VT_BSTR) {
    number = ParseWholeNumber(text);
  }
  if (!number) {
    // A whole number but for a blank or a "+": that is the reason.
    const bool blankOrPlus =
        value.vt == VT_BSTR && HasBlankOrPlus(text) && ParseWholeNumber(WithoutBlankOrPlus(text)).has_value();
    *refusal = blankOrPlus ? NoBlankOrSign(L"a whole number", text) : WholeNumbersOnly(text);
    return std::nullopt;
  }
  const bool inRange = !number->overflow &&
                       (number->negative ? number->magnitude <= 0 - static_cast<std::uint64_t>(type.range.min) &&
                                               type.range.min < 0
                                         : number->magnitude <= type.range.max);
  if (!inRange) {
    *refusal = OutsideRange(text, type);
    return std::nullopt;
  }
  return number;
}

}  // namespace

std::optional<std::uint64_t> BitsOf(const VARIANT& value) {
  com::Variant number;
  if (FAILED(VariantChangeType(number.get(), &value, 0, VT_UI8))) return std::nullopt;
  return number.raw().ullVal;
}

bool SetsBit(const VARIANT& value) {
  com::Variant bit;
  return SUCCEEDED(VariantChangeType(bit.get(), &value, 0, VT_I4)) && bit.raw().lVal != 0;
}

std::optional<std::wstring> RuleText(const VARIANT& value) {
  if (value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH) return std::nullopt;
  com::Variant text;
  if (FAILED(VariantChangeTypeString(&value, text.Out()))) return std::nullopt;
  return com::BstrToWString(text.raw().bstrVal);
}

std::optional<WholeNumberRange> WholeNumberRangeOf(DataItemType type) {
  const TypeRange* entry = WholeNumberType(type);
  return entry != nullptr ? std::optional<WholeNumberRange>(entry->range) : std::nullopt;
}

std::wstring WholeNumberRefusal(DataItemType type, const VARIANT& value) {
  const TypeRange* entry = WholeNumberType(type);
  std::wstring refusal;
  if (entry != nullptr) TakenWholeNumber(*entry, value, &refusal);
  return refusal;
}

std::wstring NumberRefusal(DataItemType type, const VARIANT& value) {
  if (type != DataItemType_Float) return {};
  const std::wstring text = RuleText(value).value_or(L"");
  double number = 0;
  if (IsNumberType(value.vt)) {
    com::Variant copy;
    if (FAILED(VariantChangeType(copy.get(), &value, 0, VT_R8))) return L"the item takes a number, not " + Quoted(text);
    number = copy.raw().dblVal;
  } else {
    // The text as a page's number field takes it ("." before the decimals):
    // a blank at either end or a "+" before it is refused as the field
    // refuses it, and said so where it is all that is wrong.
    if (value.vt != VT_BSTR) return L"the item takes a number, not " + Quoted(text);
    if (!IsNumberText(text)) {
      if (HasBlankOrPlus(text) && IsNumberText(WithoutBlankOrPlus(text))) return NoBlankOrSign(L"a number", text);
      return L"the item takes a number, not " + Quoted(text);
    }
    number = NumberOfText(text);
  }
  if (std::isnan(number)) return L"the item takes a number, not " + Quoted(text);
  if (std::fabs(number) > static_cast<double>(FLT_MAX))
    return text + L" is outside the range of a Float item (a 32-bit floating-point number, at most 3.4E+38 either "
                  L"way)";
  // The device's float has no value this close to 0 but 0 itself: the
  // value would be written, and read back, as 0.
  if (number != 0 && static_cast<float>(number) == 0.0f)
    return text + L" is too close to 0 for a Float item: the device would hold it as 0 (the smallest value it holds "
                  L"besides 0 is 1.4E-45 either way)";
  return {};
}

std::wstring FloatValueText(float value) {
  if (std::isnan(value)) return L"NaN";
  if (std::isinf(value)) return value < 0 ? L"-inf" : L"inf";
  // Without a precision to_chars writes the fewest digits that read back as
  // this very float, fixed or scientific, whichever is shorter. A reader
  // takes the text as a double first and then narrows it, refusing a double
  // beyond the largest float ("3.4028235e+38" is): where the shortest text
  // is not within the float range as a double, or narrows to another float,
  // the text is the widened double's own, which reads back exactly.
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (written.ec != std::errc()) return {};  // cannot happen: a float needs at most 15 characters
  double read = 0;
  const bool exact = std::from_chars(buffer, written.ptr, read).ec == std::errc() &&
                     std::fabs(read) <= static_cast<double>(FLT_MAX) && static_cast<float>(read) == value;
  if (exact) return std::wstring(buffer, written.ptr);
  const auto wide = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value));
  if (wide.ec != std::errc()) return {};  // cannot happen: a double needs at most 24 characters
  return std::wstring(buffer, wide.ptr);
}

std::wstring StoredFloatText(float value) {
  if (std::isnan(value)) return FloatValueText(value);
  // Fixed with 20 decimals is what "%.20f" writes in the "C" locale (and
  // "inf" or "-inf" for an infinity), whatever locale the process runs in.
  char buffer[128];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 20);
  if (written.ec != std::errc()) return FloatValueText(value);  // cannot happen: a float needs at most 61 characters
  if (std::isinf(value)) return std::wstring(buffer, written.ptr);
  // Read back as a reader of the data set reads it: a double, then narrowed.
  double read = 0;
  const bool exact = std::from_chars(buffer, written.ptr, read).ec == std::errc() &&
                     std::fabs(read) <= static_cast<double>(FLT_MAX) && static_cast<float>(read) == value;
  return exact ? std::wstring(buffer, written.ptr) : FloatValueText(value);
}

std::optional<float> InfinityOfText(const std::wstring& text) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  if (text == L"inf" || text == L"1.#INF") return kInfinity;
  if (text == L"-inf" || text == L"-1.#INF") return -kInfinity;
  return std::nullopt;
}

std::wstring TypeRefusal(DataItemType type, const VARIANT& value) {
  std::wstring refusal = WholeNumberRefusal(type, value);
  if (refusal.empty()) refusal = NumberRefusal(type, value);
  return refusal;
}

std::optional<std::wstring> HeldValueText(DataItemType type, const VARIANT& value) {
  if (const TypeRange* entry = WholeNumberType(type)) {
    std::wstring refusal;
    if (const std::optional<WholeNumber> number = TakenWholeNumber(*entry, value, &refusal))
      return (number->negative ? L"-" : L"") + std::to_wstring(number->magnitude);
  }
  return RuleText(value);
}

}  // namespace DtmLib
