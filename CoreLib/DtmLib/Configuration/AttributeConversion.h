// The one way configuration attribute texts are converted: numbers as the C
// run-time's wide "text to int" conversion reads them, flags by exact text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace DtmLib {

// Leading white space, an optional sign, then decimal digits up to the first
// non-digit; no digits give 0. A value outside the 32-bit range saturates at
// INT32_MIN / INT32_MAX (the run-time function leaves overflow undefined; a
// clamped value is the one answer that is neither random nor wrapped).
std::int32_t WToI(std::wstring_view text);

// The same conversion for the "long" variant (32 bits on the original platform).
inline std::int32_t WToL(std::wstring_view text) { return WToI(text); }

// The values a numeric field of a definition can hold.
struct NumberRange {
  std::int32_t min;
  std::int32_t max;
};
inline constexpr NumberRange kInt32Field{INT32_MIN, INT32_MAX};
inline constexpr NumberRange kUInt16Field{0, 0xFFFF};
inline constexpr NumberRange kUInt8Field{0, 0xFF};
// A 16-bit field read either way: signed or unsigned text of 16 bits.
inline constexpr NumberRange kAny16BitField{INT16_MIN, 0xFFFF};

// The text read as WToI reads it, when that number lies within the range
// (bounds included); nothing when it does not (a number too long for 32 bits
// included), so that a field never holds a clamped or wrapped value.
std::optional<std::int32_t> NumberInRange(std::wstring_view text, NumberRange range);

// True only for the exact text "true" (case-sensitive).
inline bool IsTrueFlag(std::wstring_view text) { return text == L"true"; }

// False only for the exact text "false"; every other text, also the empty one, is true.
inline bool IsNotFalseFlag(std::wstring_view text) { return text != L"false"; }

}  // namespace DtmLib
