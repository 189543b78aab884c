// The text form of a date and time, "month/day/year hour:minute:second" (as
// in 12/31/09 23:59:59 or 1/1/9 0:0:0): the six fields, each read from its
// own place. The one reader behind every check and conversion of such a
// text, so that the value a page accepts is the value written.
//
// The date part ends at the first blank; the time part is the rest. The date
// splits at "/" (or, in a date that holds no "/", at "-") into exactly three
// fields, the time at ":" into exactly three. A field is read as a leading
// integer: leading white space, an optional sign, then at least one decimal
// digit; what follows the digits is not read ("1a" reads as 1). A field
// without a digit, or a missing or extra field, cannot be read, and neither
// can the text. Values are not range-checked here; digits beyond any field's
// range keep the value out of range instead of wrapping.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace FieldbusLib {

struct DateTimeText {
  std::int64_t month = 0;
  std::int64_t day = 0;
  std::int64_t year = 0;
  std::int64_t hour = 0;
  std::int64_t minute = 0;
  std::int64_t second = 0;
  // The year field as written (its length tells a two-digit year from a
  // four-digit one).
  std::wstring yearText;
};

// The fields of `text`; empty when it cannot be read.
std::optional<DateTimeText> ReadDateTimeText(std::wstring_view text);

// A field's leading integer (see above); empty when it has no digit.
std::optional<std::int64_t> ReadDateTimeField(std::wstring_view field);

// The first and last year a year of one or two digits stands for: the
// hundred years the device's date year byte reads back (0-60 are 2000-2060,
// 61-99 are 1961-1999).
inline constexpr std::int64_t kFirstShortYear = 1961;
inline constexpr std::int64_t kLastShortYear = 2060;

// True when the year is written with one or two digits and nothing else.
bool HasShortYear(const DateTimeText& fields);

// The calendar year the text names: a year of one or two digits is the year
// of kFirstShortYear-kLastShortYear with those last digits ("20" is 2020,
// "85" 1985), the same for every date and time type; any other year field is
// the number it reads ("2020" is 2020, "099" the year 99).
std::int64_t CalendarYear(const DateTimeText& fields);

// The check a page makes of a typed date and time before it writes it:
// exactly two "/", two ":" and one blank; month 1-12, day 1-31, a year of
// two digits (a four-digit year counts by its last two; a three-digit year
// above 99 is refused), hour 0-23, minute and second 0-59. Each field is
// read as ReadDateTimeText reads it, taken in full (a field too long for any
// valid value stays out of range); a text that cannot be read is refused.
// The day is not checked against the month.
bool IsValidDateTimeEntry(std::wstring_view text);

}  // namespace FieldbusLib
