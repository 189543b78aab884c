// Proleptic Gregorian calendar arithmetic for the FF date and time encodings:
// whole days between dates and the text form the host sees for them. Pure
// functions, no time zone: every FF time is taken as it stands.
#pragma once

#include <cstdint>
#include <string>

namespace FieldbusLib {

struct CalendarDate {
  std::int64_t year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
};

// Day 0 of the FF encodings: TimeValue counts from 1972-01-01, Time (days and
// milliseconds) from 1984-01-01.
inline constexpr CalendarDate kTimeValueEpoch{1972, 1, 1};
inline constexpr CalendarDate kTimeEpoch{1984, 1, 1};

// Days from 1970-01-01 to the date (negative before it).
std::int64_t DaysFromCivil(const CalendarDate& date);
// The date that lies `days` days after 1970-01-01.
CalendarDate CivilFromDays(std::int64_t days);
// True when the month exists and the day exists in that month.
bool IsValidDate(const CalendarDate& date);

// "mm/dd/yyyy" with two-digit month and day and an at least four-digit year.
std::wstring FormatDate(const CalendarDate& date);
// "HH:MM:SS" of a second of the day (0..86399).
std::wstring FormatTimeOfDay(std::int64_t secondOfDay);
// "mm/dd/yyyy HH:MM:SS" of `seconds` seconds after the midnight that starts `epoch`.
std::wstring FormatDateTime(const CalendarDate& epoch, std::int64_t seconds);

}  // namespace FieldbusLib
