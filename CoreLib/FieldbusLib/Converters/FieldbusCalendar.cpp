/*
 * Converts between calendar dates and day counts by way of years that start on 1 March, which puts
 * the leap day at the end of the year. FormatDateTime joins the parts: it splits seconds into days
 * and a second of the day, moves the epoch by those days and prints both. Floor division
 * throughout keeps moments before an epoch correct.
 */
#include "CoreLib/FieldbusLib/Converters/FieldbusCalendar.h"

#include <cstdio>
#include <cwchar>
#include <iterator>

namespace FieldbusLib {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Floor division: rounds towards negative infinity.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  // C++ division truncates towards zero, so a negative inexact quotient is lowered by one: -1 /
  // 86400 gives 0, corrected to -1.
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The month indexes the table and must be 1 to 12 already; IsValidDate tests it first and relies
// on && stopping there.
int DaysInMonth(std::int64_t year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

// The era-based algorithm: 400-year eras of 146097 days starting on 0000-03-01.
std::int64_t DaysFromCivil(const CalendarDate& date) {
  const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t monthFromMarch = date.month > 2 ? date.month - 3 : date.month + 9;
  // The fraction yields the days before a month counted from March: April (1) gives 155 / 5 = 31,
  // May (2) gives 308 / 5 = 61.
  const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 is the number of days from 0000-03-01 to 1970-01-01; CivilFromDays adds the same number
  // back.
  return era * 146097 + dayOfEra - 719468;
}

CalendarDate CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = FloorDiv(days, 146097);
  const std::int64_t dayOfEra = days - era * 146097;
  // Takes the leap days out before dividing by 365. On the era's last day, 146096 - 100 + 4 - 1 =
  // 145999 gives year 399; without the last term it would give 400.
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  CalendarDate date;
  date.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  date.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  // January and February belong to the March-based year before, so the calendar year is one
  // higher.
  date.year = yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

bool IsValidDate(const CalendarDate& date) {
  return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= DaysInMonth(date.year, date.month);
}

std::wstring FormatDate(const CalendarDate& date) {
  wchar_t text[48];
  std::swprintf(text, std::size(text), L"%02d/%02d/%04lld", date.month, date.day,
                static_cast<long long>(date.year));
  return text;
}

std::wstring FormatTimeOfDay(std::int64_t secondOfDay) {
  wchar_t text[16];
  std::swprintf(text, std::size(text), L"%02d:%02d:%02d", static_cast<int>(secondOfDay / 3600),
                static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
  return text;
}

std::wstring FormatDateTime(const CalendarDate& epoch, std::int64_t seconds) {
  // One second before the 1972 epoch, seconds = -1 gives days = -1 and second 86399, printed as
  // 12/31/1971 23:59:59.
  const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
  const std::int64_t secondOfDay = seconds - days * kSecondsPerDay;
  return FormatDate(CivilFromDays(DaysFromCivil(epoch) + days)) + L" " + FormatTimeOfDay(secondOfDay);
}

}  // namespace FieldbusLib
