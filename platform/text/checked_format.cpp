/*
 * Expands a printf-style format against typed arguments, giving snprintf only conversions rebuilt
 * from parsed fields, never the caller's text. TryCheckedFormat walks the format once: ParseSpec
 * turns a conversion into a Spec, the next argument is matched to its letter, and FormatInteger,
 * FormatReal or FormatText makes the piece to append. Numbers go through NarrowSpec and
 * PrintNumber, while texts are cut and padded by hand. The first refusal drops the output built so
 * far and gives back the format unchanged. CheckedFormat adds the warning line; no state is kept
 * between calls.
 */
#include "platform/text/checked_format.h"

#include <cmath>
#include <cstdio>

#include "platform/log.h"

namespace platform::text {
namespace {

// The parsed modifier. "j", "z" and "t" are stored as kLongLong. FormatInteger treats kNone, kLong
// and kLongDouble alike as 32 bits, and reals and texts ignore the field.
enum class Length { kNone, kChar, kShort, kLong, kLongLong, kLongDouble };

// One conversion split into its parts. Width and precision stay -1 when the format gives none,
// which differs from an explicit 0: "%.0f" asks for no decimals, "%f" for printf's default of six.
struct Spec {
  std::string flags;
  int width = -1;
  int precision = -1;
  Length length = Length::kNone;
  wchar_t conversion = 0;
};

bool IsFlag(wchar_t c) { return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'0'; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool IsIntegerConversion(wchar_t c) {
  return c == L'd' || c == L'i' || c == L'u' || c == L'o' || c == L'x' || c == L'X';
}
bool IsRealConversion(wchar_t c) {
  return c == L'f' || c == L'F' || c == L'e' || c == L'E' || c == L'g' || c == L'G' || c == L'a' || c == L'A';
}
bool IsTextConversion(wchar_t c) { return c == L's' || c == L'S'; }

// Reads a decimal field; false when it exceeds kMaxFieldWidth.
bool ReadNumber(std::wstring_view format, std::size_t& at, int& value) {
  value = 0;
  while (at < format.size() && IsDigit(format[at])) {
    value = value * 10 + (format[at] - L'0');
    // Checked after each digit, so the value never passes 5129 and the int cannot overflow: "513"
    // runs through 5, 51 and 513, and the third step refuses it. Without a digit at `at` the loop
    // is skipped and the answer is 0 and true.
    if (value > kMaxFieldWidth) return false;
    ++at;
  }
  return true;
}

std::string Describe(std::wstring_view format, std::size_t start, std::size_t end) {
  // Appended piece by piece: "literal" + std::string&& trips a false -Wrestrict of g++ 12.
  std::string text = "\"";
  text += Narrow(format.substr(start, end - start));
  text += "\" at offset ";
  text += std::to_string(start);
  return text;
}

// Parses the conversion that starts at format[at] == '%' (not "%%"); on
// success `at` is past it. On failure `why` says what was wrong.
bool ParseSpec(std::wstring_view format, std::size_t& at, Spec& spec, std::string& why) {
  const std::size_t start = at++;
  while (at < format.size() && IsFlag(format[at])) spec.flags += static_cast<char>(format[at++]);
  if (at < format.size() && format[at] == L'*') {
    why = "width taken from an argument in " + Describe(format, start, at + 1);
    return false;
  }
  // Leading zeros were already taken as flags, so a width starts with 1 to 9: "%08d" gives flags
  // "0" and width 8. The digit test comes first so that an absent width stays -1.
  if (at < format.size() && IsDigit(format[at]) && !ReadNumber(format, at, spec.width)) {
    why = "width above " + std::to_string(kMaxFieldWidth) + " at offset " + std::to_string(start);
    return false;
  }
  if (at < format.size() && format[at] == L'.') {
    ++at;
    if (at < format.size() && format[at] == L'*') {
      why = "precision taken from an argument in " + Describe(format, start, at + 1);
      return false;
    }
    // There is no digit test here: a bare point, as in "%.f", yields precision 0, which is also
    // how printf reads it.
    if (!ReadNumber(format, at, spec.precision)) {
      why = "precision above " + std::to_string(kMaxFieldWidth) + " at offset " + std::to_string(start);
      return false;
    }
  }
  if (at < format.size()) {
    const wchar_t c = format[at];
    const wchar_t next = at + 1 < format.size() ? format[at + 1] : 0;
    if (c == L'h') {
      spec.length = next == L'h' ? Length::kChar : Length::kShort;
      at += next == L'h' ? 2 : 1;
    } else if (c == L'l') {
      spec.length = next == L'l' ? Length::kLongLong : Length::kLong;
      at += next == L'l' ? 2 : 1;
    } else if (c == L'j') {
      spec.length = Length::kLongLong;
      ++at;
    } else if (c == L'L') {
      spec.length = Length::kLongDouble;
      ++at;
    } else if (c == L'z' || c == L't') {
      spec.length = Length::kLongLong;  // 64-bit sizes
      ++at;
    }
  }
  if (at >= format.size()) {
    why = "incomplete conversion " + Describe(format, start, at);
    return false;
  }
  spec.conversion = format[at++];
  // The letter checks below would refuse it too; this test only gives %n, which in printf writes
  // through a pointer, a message of its own.
  if (spec.conversion == L'n') {
    why = "conversion %n in " + Describe(format, start, at);
    return false;
  }
  if (!IsIntegerConversion(spec.conversion) && !IsRealConversion(spec.conversion) &&
      !IsTextConversion(spec.conversion)) {
    why = "unsupported conversion " + Describe(format, start, at);
    return false;
  }
  return true;
}

// Rebuilds the conversion from checked parts, with the length the passed C++ value really has
// rather than the one written in the format. The letter must already be known to be ASCII. Flags
// "-", width 8, precision 3, length "ll" and 'd' give "%-8.3lld".
std::string NarrowSpec(const Spec& spec, const char* length, char conversion) {
  std::string out = "%";
  out += spec.flags;
  if (spec.width >= 0) out += std::to_string(spec.width);
  if (spec.precision >= 0) {
    out += '.';
    out += std::to_string(spec.precision);
  }
  out += length;
  out += conversion;
  return out;
}

template <class T>
std::wstring PrintNumber(const std::string& spec, T value) {
  // The first call only measures and the second writes, so the buffer fits whatever width and
  // precision ask for. A size of 0 is normal: "%.0d" with the value 0 prints nothing. The extra
  // byte holds the terminator and is cut off again.
  const int size = std::snprintf(nullptr, 0, spec.c_str(), value);
  if (size <= 0) return {};
  std::string buffer(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(buffer.data(), buffer.size(), spec.c_str(), value);
  buffer.resize(static_cast<std::size_t>(size));
  return std::wstring(buffer.begin(), buffer.end());  // printf output of numbers is ASCII
}

std::wstring FormatInteger(const Spec& spec, std::int64_t value) {
  const char conversion = static_cast<char>(spec.conversion == L'i' ? L'd' : spec.conversion);
  const bool isSigned = conversion == 'd';
  switch (spec.length) {
    case Length::kLongLong:
      return isSigned ? PrintNumber(NarrowSpec(spec, "ll", conversion), static_cast<long long>(value))
                      : PrintNumber(NarrowSpec(spec, "ll", conversion), static_cast<unsigned long long>(value));
    // The casts do the narrowing, so no "hh" is passed on: 300 under "%hhu" becomes 44.
    case Length::kChar:
      return isSigned ? PrintNumber(NarrowSpec(spec, "", conversion), static_cast<int>(static_cast<signed char>(value)))
                      : PrintNumber(NarrowSpec(spec, "", conversion),
                                    static_cast<unsigned>(static_cast<unsigned char>(value)));
    case Length::kShort:
      return isSigned ? PrintNumber(NarrowSpec(spec, "", conversion), static_cast<int>(static_cast<short>(value)))
                      : PrintNumber(NarrowSpec(spec, "", conversion),
                                    static_cast<unsigned>(static_cast<unsigned short>(value)));
    // So 4294967295 under "%d" prints -1, and -1 under "%u" prints 4294967295.
    default:  // int and long are 32 bits wide on the original platform
      return isSigned ? PrintNumber(NarrowSpec(spec, "", conversion), static_cast<int>(static_cast<std::int32_t>(value)))
                      : PrintNumber(NarrowSpec(spec, "", conversion),
                                    static_cast<unsigned>(static_cast<std::uint32_t>(value)));
  }
}

// The value is a double, so an "L" in the format is dropped; passing it on would make snprintf
// read a long double.
std::wstring FormatReal(const Spec& spec, double value) {
  return PrintNumber(NarrowSpec(spec, "", static_cast<char>(spec.conversion)), value);
}

// Cuts before it pads, both counted in wchar_t units: "abcdef" under "%-5.2s" gives "ab" and three
// blanks. The "0" flag has no effect on texts.
std::wstring FormatText(const Spec& spec, const std::wstring& value) {
  std::wstring text = spec.precision >= 0 ? value.substr(0, static_cast<std::size_t>(spec.precision)) : value;
  if (spec.width > 0 && text.size() < static_cast<std::size_t>(spec.width)) {
    const std::wstring pad(static_cast<std::size_t>(spec.width) - text.size(), L' ');
    text = spec.flags.find('-') != std::string::npos ? text + pad : pad + text;
  }
  return text;
}

const char* KindName(const FormatArg& arg) {
  if (std::holds_alternative<std::int64_t>(arg)) return "an integer";
  if (std::holds_alternative<double>(arg)) return "a real number";
  return "a text";
}

}  // namespace

CheckedFormatResult TryCheckedFormat(std::wstring_view format, std::span<const FormatArg> args,
                                     const FormatOptions& options) {
  CheckedFormatResult result;
  std::wstring out;
  std::size_t next = 0;
  for (std::size_t at = 0; at < format.size();) {
    if (format[at] != L'%') {
      out += format[at++];
      continue;
    }
    if (at + 1 < format.size() && format[at + 1] == L'%') {
      out += L'%';
      at += 2;
      continue;
    }
    const std::size_t start = at;
    Spec spec;
    if (!ParseSpec(format, at, spec, result.rejection)) {
      result.text = std::wstring(format);
      return result;
    }
    if (next >= args.size()) {
      result.rejection = "more conversions than the " + std::to_string(args.size()) + " argument(s) supplied: " +
                         Describe(format, start, at);
      result.text = std::wstring(format);
      return result;
    }
    // The argument is used up before its kind is checked, which makes `next` the 1-based argument
    // number in the rejection text.
    const FormatArg& arg = args[next++];
    if (IsIntegerConversion(spec.conversion) && std::holds_alternative<std::int64_t>(arg)) {
      out += FormatInteger(spec, std::get<std::int64_t>(arg));
    } else if (IsRealConversion(spec.conversion) && std::holds_alternative<double>(arg)) {
      const double value = std::get<double>(arg);
      if (std::isnan(value) && !options.notANumber.empty()) {
        Spec asText = spec;
        // Precision means decimals for a number but a cut for a text: "%.1f" would otherwise leave
        // one character of the spelling.
        asText.precision = -1;
        out += FormatText(asText, options.notANumber);
      } else {
        out += FormatReal(spec, value);
      }
    } else if (IsTextConversion(spec.conversion) && std::holds_alternative<std::wstring>(arg)) {
      out += FormatText(spec, std::get<std::wstring>(arg));
    } else {
      result.rejection = "conversion " + Describe(format, start, at) + " does not take " + KindName(arg) +
                         " (argument " + std::to_string(next) + ")";
      result.text = std::wstring(format);
      return result;
    }
  }
  result.text = std::move(out);
  result.formatted = true;
  return result;
}

std::wstring CheckedFormat(std::wstring_view format, std::span<const FormatArg> args, const FormatOptions& options) {
  CheckedFormatResult result = TryCheckedFormat(format, args, options);
  if (!result.formatted) {
    PLATFORM_LOG_WARN("CheckedFormat: format \"" << Narrow(format) << "\" shown as plain text: " << result.rejection);
  }
  return std::move(result.text);
}

std::wstring CheckedFormat(std::wstring_view format, std::initializer_list<FormatArg> args,
                           const FormatOptions& options) {
  // The span points into the list's array, which lives until the caller's full expression ends and
  // so outlasts this call.
  return CheckedFormat(format, std::span<const FormatArg>(args.begin(), args.size()), options);
}

}  // namespace platform::text
