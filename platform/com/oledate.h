// Automation dates (DATE): days since 1899-12-30, the fraction being the time
// of day. Before that day the whole part counts backwards while the fraction
// still counts forwards from midnight (-1.25 is 1899-12-29 06:00).
// Text forms are the default US-English ones: "M/D/YYYY h:mm:ss AM".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/variant.h"

namespace com {

// Valid DATE values lie strictly between these (years 100 to 9999).
constexpr DATE kDateLowerLimit = -657435.0;
constexpr DATE kDateUpperLimit = 2958466.0;

struct DateParts {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Splits a DATE into calendar parts, rounded to the nearest second.
// Empty for NaN and for values outside the valid range.
std::optional<DateParts> SplitDate(DATE date);
// Joins calendar parts; empty when a part is out of range (month 13, February 30, year 10000...).
std::optional<DATE> MakeDate(const DateParts& parts);

// "M/D/YYYY h:mm:ss AM"; only the date when the time is midnight, only the time
// on day 0 (1899-12-30). Empty for an invalid DATE.
std::optional<std::wstring> FormatDate(DATE date);
// Reads the forms FormatDate writes and their close relatives: a date
// "M/D/YYYY" (also with "-", two-digit years 00-29 -> 20xx, 30-99 -> 19xx) or
// "YYYY-MM-DD", a time "h:mm[:ss]" in 24-hour form or followed by AM/PM (any
// case, also "A"/"P"), or a date followed by a time. A time alone falls on day 0.
std::optional<DATE> ParseDate(std::wstring_view text);

}  // namespace com
