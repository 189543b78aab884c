// FOUNDATION Fieldbus encodings of parameter values as they travel on the bus:
// integers and floats big-endian, visible strings blank-padded, octet strings
// zero-padded, bit strings as raw bus bytes, Date_Time in its seven bytes.
//
// Texts are the value texts of the device parameter table: decimal numbers
// (integers also "0x" hexadecimal), "+INF"/"-INF" for floats, "true"/"false"
// for Bool, "YYYY-MM-DD hh:mm:ss" for Date_Time, a number of 1/32 ms for
// Time_Value, and "hex:<digits>" for the raw bytes of any type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace frame::sim {

using Bytes = std::vector<std::uint8_t>;

// True for the type names the table knows.
bool IsKnownType(std::wstring_view type);
// The fixed size of a type; 0 for the types whose size the table gives (String, OctetString).
std::size_t FixedSize(std::wstring_view type);
// True for the numeric types (integers and Float), whose values min/max/values check.
bool IsNumericType(std::wstring_view type);

// The bytes of `text` as a value of `type` in `size` bytes; nullopt (with the
// reason in *error when given) when the text does not fit the type.
std::optional<Bytes> EncodeText(std::wstring_view type, std::size_t size, std::wstring_view text,
                                std::wstring* error = nullptr);

// The number held by the bytes of a numeric type; nullopt for other types or a wrong size.
std::optional<double> DecodeNumber(std::wstring_view type, std::span<const std::uint8_t> bytes);
// The same number as text, whole: an integer in all its digits, a Float in
// the fewest digits that read back as the same float ("+INF", "-INF" and
// "NaN" for those); nullopt as DecodeNumber.
std::optional<std::string> NumberText(std::wstring_view type, std::span<const std::uint8_t> bytes);

// Big-endian helpers.
Bytes BigEndian(std::uint64_t value, std::size_t size);
std::uint64_t FromBigEndian(std::span<const std::uint8_t> bytes);
Bytes FloatBytes(float value);

// Hexadecimal text of bytes, two lower-case digits each (the byteArray form).
std::wstring ToHex(std::span<const std::uint8_t> bytes);
// Bytes of a hexadecimal text (either case, even length); nullopt otherwise.
std::optional<Bytes> FromHex(std::wstring_view text);

}  // namespace frame::sim
