// The display text of a floating-point item value. The display format comes
// from a language file or the configuration (a printf-style text for one
// double); it is used only when it holds exactly one floating conversion
// (flags, width and precision allowed) and nothing that printf would read as
// another argument. Any other format falls back to the default format, which
// is checked the same way, and then to kBuiltInFloatFormat.
//
// Pure functions of their arguments and the process's decimal separator.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/variant.h"

namespace DtmLib {

// The format used when neither the item's nor the default format is usable.
inline constexpr wchar_t kBuiltInFloatFormat[] = L"%g";

// True when `format` holds exactly one floating conversion and no other.
bool IsSingleFloatFormat(std::wstring_view format);

// The display text of a float item value:
// - the value converted to a 32-bit float (a text with "." read under any
//   locale separator) and formatted, widened to double, with `format` (or the
//   fallbacks above), every "." then shown as the locale's decimal separator;
// - a value that converts to not-a-number or an infinity: "NaN", "1.#INF" or
//   "-1.#INF", whatever the format;
// - a value that does not convert: "NaN" when its text holds a character other
//   than the digits, "." and "-", else its text as it is.
std::wstring FormatFloatDisplay(std::wstring_view format, const VARIANT& value, std::wstring_view defaultFormat);

}  // namespace DtmLib
