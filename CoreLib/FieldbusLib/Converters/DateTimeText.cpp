/*
 * Reads a typed date and time into six numbers and judges them. ReadDateTimeText cuts the text at
 * the first blank, splits both halves into three fields and reads each with ReadDateTimeField,
 * without checking ranges. HasShortYear and CalendarYear interpret the year of such a result,
 * while IsValidDateTimeEntry runs the same reader and then applies the limits for a typed entry.
 */
#include "CoreLib/FieldbusLib/Converters/DateTimeText.h"

#include <algorithm>
#include <array>
#include <cwctype>

namespace FieldbusLib {

namespace {

// Above every field's range: more digits keep the value here.
constexpr std::int64_t kCeiling = 1'000'000'000;

// Splits `part` at `separator` into exactly three fields; false for more or fewer.
bool SplitThree(std::wstring_view part, wchar_t separator, std::array<std::wstring_view, 3>& fields) {
  // The first two rounds each need a separator, the third must find none. An empty field passes
  // here, as in "1//9", and is refused later because it has no digit.
  for (std::size_t index = 0; index < 3; ++index) {
    const std::size_t at = part.find(separator);
    if (index < 2) {
      if (at == std::wstring_view::npos) return false;
      fields[index] = part.substr(0, at);
      part.remove_prefix(at + 1);
    } else {
      if (at != std::wstring_view::npos) return false;
      fields[index] = part;
    }
  }
  return true;
}

}  // namespace

std::optional<std::int64_t> ReadDateTimeField(std::wstring_view field) {
  std::size_t i = 0;
  while (i < field.size() && std::iswspace(static_cast<wint_t>(field[i]))) ++i;
  bool negative = false;
  // The sign is consumed here, so a lone "-" leaves no digit and is refused below.
  if (i < field.size() && (field[i] == L'+' || field[i] == L'-')) negative = field[i++] == L'-';
  const std::size_t firstDigit = i;
  std::int64_t value = 0;
  for (; i < field.size() && field[i] >= L'0' && field[i] <= L'9'; ++i)
    value = std::min(kCeiling, value * 10 + (field[i] - L'0'));
  if (i == firstDigit) return std::nullopt;
  return negative ? -value : value;
}

std::optional<DateTimeText> ReadDateTimeText(std::wstring_view text) {
  const std::size_t blank = text.find(L' ');
  if (blank == std::wstring_view::npos) return std::nullopt;
  const std::wstring_view date = text.substr(0, blank);
  const std::wstring_view time = text.substr(blank + 1);
  std::array<std::wstring_view, 3> dateFields;
  std::array<std::wstring_view, 3> timeFields;
  // A "/" anywhere in the date rules out "-" as separator, so in "1/-5/9" the minus is a sign and
  // the day reads as -5.
  const wchar_t dateSeparator = date.find(L'/') != std::wstring_view::npos ? L'/' : L'-';
  if (!SplitThree(date, dateSeparator, dateFields) || !SplitThree(time, L':', timeFields)) return std::nullopt;
  std::array<std::int64_t, 6> values{};
  for (std::size_t index = 0; index < 6; ++index) {
    const std::optional<std::int64_t> value =
        ReadDateTimeField(index < 3 ? dateFields[index] : timeFields[index - 3]);
    if (!value) return std::nullopt;
    values[index] = *value;
  }
  DateTimeText fields;
  fields.month = values[0];
  fields.day = values[1];
  fields.year = values[2];
  fields.hour = values[3];
  fields.minute = values[4];
  fields.second = values[5];
  // Copied, because the view points into the caller's text, which the result may outlive.
  fields.yearText = std::wstring(dateFields[2]);
  return fields;
}

// Looks at the written form, not the number: "9" and "09" are short, while "009", "-5" and "1a"
// are not.
bool HasShortYear(const DateTimeText& fields) {
  return !fields.yearText.empty() && fields.yearText.size() <= 2 &&
         fields.yearText.find_first_not_of(L"0123456789") == std::wstring::npos;
}

std::int64_t CalendarYear(const DateTimeText& fields) {
  // Past this line the year is 0 to 99. "60" gives 2060 and "61" gives 1961.
  if (!HasShortYear(fields)) return fields.year;
  // 0-60 this century, 61-99 the last: kFirstShortYear to kLastShortYear.
  return fields.year <= 60 ? 2000 + fields.year : 1900 + fields.year;
}

bool IsValidDateTimeEntry(std::wstring_view text) {
  // Stricter than the reader, which would accept "12-31-09 0:0:0"; such a date is refused here for
  // lack of "/".
  if (std::count(text.begin(), text.end(), L'/') != 2 || std::count(text.begin(), text.end(), L':') != 2 ||
      std::count(text.begin(), text.end(), L' ') != 1) {
    return false;
  }
  // Each field from its own place, as the converter that writes the text reads it.
  const std::optional<DateTimeText> fields = ReadDateTimeText(text);
  if (!fields) return false;
  std::int64_t year = 0;
  switch (fields->yearText.size()) {
    case 1:
    case 2:
    case 3:  // a three-digit year counts only up to 99, below
      year = fields->year;
      break;
    // "2009" is checked as 9, and "20xx" is refused because its last two characters hold no digit.
    case 4: {
      // The last two digits of a four-digit year.
      const std::optional<std::int64_t> lastTwo = ReadDateTimeField(std::wstring_view(fields->yearText).substr(2, 2));
      if (!lastTwo) return false;
      year = *lastTwo;
      break;
    }
    default:
      return false;
  }
  const auto within = [](std::int64_t value, std::int64_t least, std::int64_t most) {
    return value >= least && value <= most;
  };
  // Negative fields, which the reader lets through, fail here, as does a three-digit year such as
  // "100"; "099" passes as 99.
  return within(fields->month, 1, 12) && within(fields->day, 1, 31) && within(year, 0, 99) &&
         within(fields->hour, 0, 23) && within(fields->minute, 0, 59) && within(fields->second, 0, 59);
}

}  // namespace FieldbusLib
