/*
 * Turns the value texts of the table into bus bytes, and the bytes of numeric types back into
 * numbers and text. EncodeText finds the type in one constant table, checks the size, and then
 * hands the text to the raw, string, float, Bool, date or integer branch. NumberText builds on
 * DecodeNumber, which reads the bytes through the same type table. There is no other shared state,
 * so calls may come in any order. A text or byte count that does not fit gives nullopt, with a
 * reason where EncodeText's caller left room for one.
 */
#include "frame/sim/FfEncoding.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

namespace frame::sim {
namespace {

// A type with neither number flag, such as Bool or a bit string, is refused by DecodeNumber,
// although EncodeText still reads bit strings and times as unsigned integers.
struct TypeInfo {
  std::size_t size;  // 0: given by the table
  bool isSigned;
  bool isInteger;
  bool isFloat;
};

// Built at the first call and not changed afterwards, so the pointers Find returns do not go stale
// between calls. std::less<> allows the lookup by string view without building a string.
const std::map<std::wstring, TypeInfo, std::less<>>& Types() {
  static const std::map<std::wstring, TypeInfo, std::less<>> types = {
      {L"UInt8", {1, false, true, false}},       {L"UInt16", {2, false, true, false}},
      {L"UInt32", {4, false, true, false}},      {L"Int8", {1, true, true, false}},
      {L"Int16", {2, true, true, false}},        {L"Int32", {4, true, true, false}},
      {L"Float", {4, false, false, true}},       {L"Bool", {1, false, false, false}},
      {L"String", {0, false, false, false}},     {L"OctetString", {0, false, false, false}},
      {L"BitString8", {1, false, false, false}}, {L"BitString16", {2, false, false, false}},
      {L"BitString32", {4, false, false, false}}, {L"Date_Time", {7, false, false, false}},
      {L"Time", {6, false, false, false}},       {L"Duration", {6, false, false, false}},
      {L"Time_Value", {8, false, false, false}},
  };
  return types;
}

const TypeInfo* Find(std::wstring_view type) {
  auto it = Types().find(type);
  return it == Types().end() ? nullptr : &it->second;
}

// Gives one byte for each wide character. A '?' for a non-ASCII character makes the integer and
// float parsers refuse the text.
std::string Narrow(std::wstring_view text) {
  std::string out;
  for (wchar_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

bool Fail(std::wstring* error, std::wstring reason) {
  if (error) *error = std::move(reason);
  return false;
}

// Decimal or 0x-hexadecimal integer with an optional sign.
std::optional<long long> ParseInteger(std::wstring_view text) {
  std::string s = Narrow(text);
  bool negative = false;
  std::size_t pos = 0;
  // The sign is taken off by hand because from_chars reads none for an unsigned number. A second
  // sign, as in "--5", then fails.
  if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) negative = s[pos++] == '-';
  int base = 10;
  // At least one digit must follow the prefix. A bare "0x" stays decimal, stops at the 'x' and is
  // refused.
  if (s.size() - pos > 2 && s[pos] == '0' && (s[pos + 1] == 'x' || s[pos + 1] == 'X')) {
    base = 16;
    pos += 2;
  }
  unsigned long long value = 0;
  const char* first = s.data() + pos;
  const char* last = s.data() + s.size();
  if (first == last) return std::nullopt;
  auto [ptr, ec] = std::from_chars(first, last, value, base);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  // The magnitude must fit a long long before the sign is applied, so neither the cast nor the
  // negation can overflow.
  if (value > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
  long long v = static_cast<long long>(value);
  return negative ? -v : v;
}

std::optional<double> ParseFloat(std::wstring_view text) {
  // from_chars takes no leading '+', so "+INF" needs its own case, and a finite number written
  // with '+' is refused.
  if (text == L"+INF" || text == L"INF") return std::numeric_limits<double>::infinity();
  if (text == L"-INF") return -std::numeric_limits<double>::infinity();
  std::string s = Narrow(text);
  double value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(int y, unsigned m, unsigned d) {
  // January and February count as the end of the year before, which puts the leap day last in the
  // shifted year.
  y -= m <= 2;
  // The calendar repeats every 400 years, or 146097 days. Subtracting 399 makes the division round
  // down for negative years.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the shifted year, with 1 March as 0. For 1970-01-01 it is 306, and the sum below comes
  // out as 719468 - 719468 = 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

std::optional<Bytes> EncodeDateTime(std::wstring_view text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::string s = Narrow(text);
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second) != 6)
    return std::nullopt;
  // The span is exactly one hundred years because only year % 100 is sent: 61 to 99 mean 19xx, and
  // 0 to 60 mean 20xx.
  if (year < 1961 || year > 2060 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
      second > 59 || hour < 0 || minute < 0 || second < 0)
    return std::nullopt;
  // The seconds travel as milliseconds within the minute. At most 59000, they fit the two bytes.
  const unsigned ms = static_cast<unsigned>(second) * 1000;
  // Day of week in the top three bits of the day byte: 1 Monday ... 7 Sunday.
  const long long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // Day 0 gives 3 + 1 = 4, Thursday. The second modulo is for dates before 1970: day -4 gives -1,
  // then 6, then 7, Sunday.
  const unsigned weekday = static_cast<unsigned>(((days + 3) % 7 + 7) % 7) + 1;  // 1970-01-01 was a Thursday
  // 2024-03-15 10:20:30, a Friday, gives 75 30 14 0a af 03 18: 30000 ms, minute 20, hour 10, 5 <<
  // 5 | 15, month 3, year 24.
  return Bytes{static_cast<std::uint8_t>(ms >> 8),
               static_cast<std::uint8_t>(ms & 0xFF),
               static_cast<std::uint8_t>(minute),
               static_cast<std::uint8_t>(hour),
               static_cast<std::uint8_t>((weekday << 5) | static_cast<unsigned>(day)),
               static_cast<std::uint8_t>(month),
               static_cast<std::uint8_t>(year % 100)};
}

}  // namespace

bool IsKnownType(std::wstring_view type) { return Find(type) != nullptr; }

std::size_t FixedSize(std::wstring_view type) {
  const TypeInfo* info = Find(type);
  // An unknown type also gives 0, so a caller that must tell the two apart asks IsKnownType first.
  return info ? info->size : 0;
}

bool IsNumericType(std::wstring_view type) {
  const TypeInfo* info = Find(type);
  return info && (info->isInteger || info->isFloat);
}

// Bits above `size` bytes are cut off, which is why EncodeText checks the range first. The size
// must not exceed 8, or the shift would pass the width of the value. 0x1234 in two bytes gives 12
// 34.
Bytes BigEndian(std::uint64_t value, std::size_t size) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[size - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  return out;
}

std::uint64_t FromBigEndian(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (std::uint8_t b : bytes) value = (value << 8) | b;
  return value;
}

// The bit pattern is kept as it is: 1.0 gives 3f 80 00 00.
Bytes FloatBytes(float value) { return BigEndian(std::bit_cast<std::uint32_t>(value), 4); }

std::wstring ToHex(std::span<const std::uint8_t> bytes) {
  static const wchar_t* digits = L"0123456789abcdef";
  std::wstring out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0F]);
  }
  return out;
}

std::optional<Bytes> FromHex(std::wstring_view text) {
  // The even length is what lets the loop read text[i + 1]. An empty text is valid and gives no
  // bytes.
  if (text.size() % 2 != 0) return std::nullopt;
  auto digit = [](wchar_t c) -> int {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
  };
  Bytes out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = digit(text[i]);
    const int lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

std::optional<Bytes> EncodeText(std::wstring_view type, std::size_t size, std::wstring_view text,
                                std::wstring* error) {
  const TypeInfo* info = Find(type);
  if (!info) {
    Fail(error, L"unknown type " + std::wstring(type));
    return std::nullopt;
  }
  // Only String and OctetString take their size from the caller. For the other types the caller's
  // size must agree with the type's own.
  if (info->size != 0 && size != info->size) {
    Fail(error, L"size " + std::to_wstring(size) + L" does not match type " + std::wstring(type));
    return std::nullopt;
  }
  if (size == 0) {
    Fail(error, L"no size for type " + std::wstring(type));
    return std::nullopt;
  }
  // Tested before the type branches so that the raw form works for every type, strings included.
  // The digits must give exactly `size` bytes: "hex:0102" suits a UInt16 but not a UInt32.
  if (text.starts_with(L"hex:")) {
    auto bytes = FromHex(text.substr(4));
    if (!bytes || bytes->size() != size) {
      Fail(error, L"raw bytes do not give " + std::to_wstring(size) + L" bytes");
      return std::nullopt;
    }
    return bytes;
  }
  if (type == L"String" || type == L"OctetString") {
    if (text.size() > size) {
      Fail(error, L"text longer than " + std::to_wstring(size));
      return std::nullopt;
    }
    // The vector starts as padding and the text overwrites its front: "AB" in four bytes is 41 42
    // 20 20 as String and 41 42 00 00 as OctetString.
    Bytes out(size, type == L"String" ? 0x20 : 0x00);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] > 0x7E || text[i] < 0x20) {
        Fail(error, L"text holds a character outside printable ASCII");
        return std::nullopt;
      }
      out[i] = static_cast<std::uint8_t>(text[i]);
    }
    return out;
  }
  // A missing value means all zero bytes. This must stand after the string branch, where an empty
  // String means blanks.
  if (text.empty()) return Bytes(size, 0);
  if (type == L"Float") {
    auto value = ParseFloat(text);
    if (!value) {
      Fail(error, L"not a number: " + std::wstring(text));
      return std::nullopt;
    }
    return FloatBytes(static_cast<float>(*value));
  }
  if (type == L"Bool") {
    if (text == L"true" || text == L"1") return Bytes{0x01};
    if (text == L"false" || text == L"0") return Bytes{0x00};
    Fail(error, L"not a Bool: " + std::wstring(text));
    return std::nullopt;
  }
  if (type == L"Date_Time") {
    auto bytes = EncodeDateTime(text);
    if (!bytes) Fail(error, L"not a date and time YYYY-MM-DD hh:mm:ss: " + std::wstring(text));
    return bytes;
  }
  // Integers, bit strings, Time_Value, Time and Duration as a number in `size` bytes.
  auto value = ParseInteger(text);
  if (!value) {
    Fail(error, L"not an integer: " + std::wstring(text));
    return std::nullopt;
  }
  // An unsigned value must have no bits above its size: 256 >> 8 is 1, so a UInt8 refuses it. A
  // shift by 64 is undefined, so the 8-byte Time_Value skips that test.
  const int bits = static_cast<int>(size * 8);
  if (info->isSigned) {
    const long long lo = -(1LL << (bits - 1));
    const long long hi = (1LL << (bits - 1)) - 1;
    if (*value < lo || *value > hi) {
      Fail(error, L"out of range for " + std::wstring(type) + L": " + std::wstring(text));
      return std::nullopt;
    }
  } else if (*value < 0 || (bits < 64 && static_cast<unsigned long long>(*value) >> bits) != 0) {
    Fail(error, L"out of range for " + std::wstring(type) + L": " + std::wstring(text));
    return std::nullopt;
  }
  // The cast gives two's complement and BigEndian keeps the low bytes: -2 as Int16 becomes ff fe.
  return BigEndian(static_cast<std::uint64_t>(*value), size);
}

std::optional<double> DecodeNumber(std::wstring_view type, std::span<const std::uint8_t> bytes) {
  const TypeInfo* info = Find(type);
  if (!info || !(info->isInteger || info->isFloat) || bytes.size() != info->size) return std::nullopt;
  const std::uint64_t raw = FromBigEndian(bytes);
  if (info->isFloat) return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(raw)));
  if (!info->isSigned) return static_cast<double>(raw);
  const int bits = static_cast<int>(info->size * 8);
  // Sign extension by hand: Int8 fe is 254, its sign bit 128 is set, and 254 - 256 = -2.
  const std::uint64_t sign = 1ULL << (bits - 1);
  const long long value = (raw & sign) ? static_cast<long long>(raw) - static_cast<long long>(sign << 1)
                                       : static_cast<long long>(raw);
  return static_cast<double>(value);
}

std::optional<std::string> NumberText(std::wstring_view type, std::span<const std::uint8_t> bytes) {
  const std::optional<double> number = DecodeNumber(type, bytes);
  if (!number) return std::nullopt;
  // Cannot be null here, since DecodeNumber has already found the type.
  const TypeInfo* info = Find(type);
  if (info->isInteger) {
    // Every 32-bit integer is exact in a double.
    return std::to_string(static_cast<long long>(*number));
  }
  // Going back to float is exact and gives the short text: 0.1 as a float prints "0.1", while its
  // double would print 0.10000000149011612.
  const float value = static_cast<float>(*number);
  // to_chars has its own spellings for these, so the table's forms are written here.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+INF" : "-INF";
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  if (error != std::errc()) return std::nullopt;
  return std::string(text, end);
}

}  // namespace frame::sim
