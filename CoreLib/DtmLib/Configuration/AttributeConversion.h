// The one way configuration attribute texts are converted: numbers as the C
// run-time's wide "text to int" conversion reads them, flags by exact text.
#pragma once

#include <cstdint>
#include <string_view>

namespace DtmLib {

// Leading white space, an optional sign, then decimal digits up to the first
// non-digit; no digits give 0. A value outside the 32-bit range gives
// INT32_MIN / INT32_MAX, as the run-time function answers an overflow. A
// narrower field keeps the low bits of this number.
std::int32_t WToI(std::wstring_view text);

// The same conversion for the "long" variant (32 bits on the original platform).
inline std::int32_t WToL(std::wstring_view text) { return WToI(text); }

// True only for the exact text "true" (case-sensitive).
inline bool IsTrueFlag(std::wstring_view text) { return text == L"true"; }

// False only for the exact text "false"; every other text, also the empty one, is true.
inline bool IsNotFalseFlag(std::wstring_view text) { return text != L"false"; }

}  // namespace DtmLib
