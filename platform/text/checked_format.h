// CheckedFormat: printf-style formatting of texts that come from data files
// (configuration attributes, language files) and so cannot be trusted to match
// the arguments the code supplies.
//
// The format is parsed first. It is used as a format only when every
// conversion in it is one the supplied arguments can fill: the i-th conversion
// takes the i-th argument, and its letter must suit that argument's kind -
//   integer  d i u o x X
//   real     f F e E g G a A
//   text     s S
// Flags "-+ #0", a decimal width and precision (each at most kMaxFieldWidth)
// and the length modifiers h hh l ll L j z t are accepted; "%%" is a percent
// sign. A format may use fewer conversions than there are arguments (the rest
// are ignored, as printf does). Anything else - "%n", a "*" width or
// precision, an unknown letter, a letter of the wrong kind, more conversions
// than arguments, a lone "%" at the end, an oversized field - makes the whole
// format plain text: the result is the format exactly as written, and a WARN
// line on the "platform" logger names the reason.
//
// Integers follow the LLP64 data model of the original platform: without the
// "ll" (or "j") modifier a conversion takes the low 32 bits of the argument.
// Reals use "." as decimal separator. Texts are wide; "%s" and "%S" both take
// a text argument (width pads with blanks, precision cuts).
//
// Threads: pure function, callable from any thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace platform::text {

// One argument of a checked format.
using FormatArg = std::variant<std::int64_t, double, std::wstring>;

// Largest width or precision a format may ask for.
inline constexpr int kMaxFieldWidth = 512;

struct CheckedFormatResult {
  std::wstring text;
  bool formatted = false;  // false: `text` is the format as written
  std::string rejection;   // why the format was refused (empty when formatted)
};

// How some values are spelled where printf's own spelling is not wanted.
struct FormatOptions {
  // The text a real conversion gives for a value that is not a number
  // (width and flags still pad it); empty: printf's own ("nan").
  std::wstring notANumber;
};

// Formats without logging; the caller decides what to do with a refusal.
CheckedFormatResult TryCheckedFormat(std::wstring_view format, std::span<const FormatArg> args,
                                     const FormatOptions& options = {});

// Formats, or answers the format as written and logs the refusal at WARN.
std::wstring CheckedFormat(std::wstring_view format, std::span<const FormatArg> args,
                           const FormatOptions& options = {});
std::wstring CheckedFormat(std::wstring_view format, std::initializer_list<FormatArg> args,
                           const FormatOptions& options = {});

}  // namespace platform::text
