// Case-insensitive comparison of wide texts, character by character, as the
// platform compares names (ProgIDs, value names, property names).
#pragma once

#include <algorithm>
#include <cwctype>
#include <string_view>

namespace platform::text {

inline bool EqualsIgnoreCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towupper(static_cast<wint_t>(x)) == std::towupper(static_cast<wint_t>(y));
         });
}

}  // namespace platform::text
