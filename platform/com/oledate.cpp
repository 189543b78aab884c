/*
 * Converts between DATE values, calendar fields and text. A DATE counts days from 1899-12-30 and
 * holds the time of day in its fraction. SplitDate and MakeDate translate between the number and
 * DateParts; FormatDate builds on the first, while ParseDate reads text through a Reader and
 * leaves the range checks to the second. Values that cannot be represented come back as nullopt,
 * and no state is kept between calls.
 */
#include "platform/com/oledate.h"

#include <cmath>
#include <cstdint>
#include <cwctype>

namespace com {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Days from 1970-01-01 back to 1899-12-30.
constexpr std::int64_t kUnixToOleDays = 25569;

// Proleptic Gregorian day number relative to 1970-01-01.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Counts years from March, which puts the leap day at the end of the year: January and February
  // belong to the year before.
  y -= m <= 2 ? 1 : 0;
  // Rounds down for negative years too, so yoe stays within 0 to 399. For 1970-01-01 the year is
  // 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int* year, int* month, int* day) {
  // The inverse of DaysFromCivil, with the same March-based years in 400-year eras of 146097 days.
  // Day 0 gives era 4, yoe 369, doy 306 and mp 10, hence 1970-01-01.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const auto m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  *month = m;
  *day = d;
}

int DaysInMonth(int year, int month) {
  // The month must be 1 to 12, as it indexes the table; MakeDate checks it before calling.
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2) {
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return kDays[month - 1];
}

// A small cursor over the text being parsed.
class Reader {
 public:
  explicit Reader(std::wstring_view t) : t_(t) {}
  bool AtEnd() const { return i_ >= t_.size(); }
  wchar_t Peek() const { return AtEnd() ? L'\0' : t_[i_]; }
  std::size_t Pos() const { return i_; }
  void Seek(std::size_t p) { i_ = p; }
  bool SkipSpaces() {
    std::size_t start = i_;
    while (!AtEnd() && std::iswspace(static_cast<wint_t>(t_[i_]))) ++i_;
    return i_ > start;
  }
  bool Take(wchar_t c) {
    if (Peek() != c) return false;
    ++i_;
    return true;
  }
  // Up to 9 decimal digits; the number of digits read is returned in *count.
  bool Number(int* value, int* count) {
    int v = 0;
    int n = 0;
    while (!AtEnd() && t_[i_] >= L'0' && t_[i_] <= L'9') {
      // Nine digits at most keep the value within an int.
      if (n == 9) return false;
      v = v * 10 + (t_[i_] - L'0');
      ++n;
      ++i_;
    }
    *value = v;
    *count = n;
    return n > 0;
  }
  // Case-insensitive keyword.
  bool Word(std::wstring_view w) {
    // Only the text is folded to upper case, so the keyword itself must be given in upper case.
    // The cursor moves only on a full match.
    if (t_.size() - i_ < w.size()) return false;
    for (std::size_t k = 0; k < w.size(); ++k)
      if (std::towupper(static_cast<wint_t>(t_[i_ + k])) != static_cast<wint_t>(w[k])) return false;
    i_ += w.size();
    return true;
  }

 private:
  std::wstring_view t_;
  std::size_t i_ = 0;
};

bool ReadDatePart(Reader& r, DateParts* p) {
  const std::size_t start = r.Pos();
  int a = 0, b = 0, c = 0, na = 0, nb = 0, nc = 0;
  if (!r.Number(&a, &na)) return false;
  wchar_t sep = r.Peek();
  if (sep != L'/' && sep != L'-') {
    // Going back to the start lets ParseDate read "10:30" again as a time.
    r.Seek(start);
    return false;
  }
  r.Take(sep);
  // The second separator must equal the first, so "1/2-2000" is no date.
  if (!r.Number(&b, &nb) || !r.Take(sep) || !r.Number(&c, &nc)) {
    r.Seek(start);
    return false;
  }
  // The number of digits in the first field decides the order, not the separator: "3-4-2024" is
  // March 4.
  if (na >= 3) {  // year first: YYYY-MM-DD
    p->year = a;
    p->month = b;
    p->day = c;
  } else {
    p->month = a;
    p->day = b;
    p->year = c;
    // Two-digit years fall between 1930 and 2029: 29 becomes 2029 and 30 becomes 1930.
    if (nc <= 2) p->year += c < 30 ? 2000 : 1900;
  }
  return true;
}

bool ReadTimePart(Reader& r, DateParts* p) {
  const std::size_t start = r.Pos();
  int h = 0, m = 0, s = 0, n = 0;
  if (!r.Number(&h, &n) || n > 2 || !r.Take(L':') || !r.Number(&m, &n) || n > 2) {
    r.Seek(start);
    return false;
  }
  if (r.Take(L':') && (!r.Number(&s, &n) || n > 2)) return false;
  const std::size_t beforeMarker = r.Pos();
  r.SkipSpaces();
  int marker = 0;  // 1 = AM, 2 = PM
  // The longer keyword is tried first; matching "A" alone in "AM" would leave an "M" behind that
  // ParseDate rejects.
  if (r.Word(L"AM") || r.Word(L"A")) {
    marker = 1;
  } else if (r.Word(L"PM") || r.Word(L"P")) {
    marker = 2;
  } else {
    r.Seek(beforeMarker);
  }
  if (marker != 0) {
    if (h > 12) return false;
    // Twelve comes before one on a 12-hour clock: 12 AM is hour 0, 12 PM is 12 and 3 PM is 15.
    if (h == 12) h = 0;
    if (marker == 2) h += 12;
  }
  p->hour = h;
  p->minute = m;
  p->second = s;
  return true;
}

}  // namespace

std::optional<DateParts> SplitDate(DATE date) {
  // Written as a negated range so that NaN, for which every comparison is false, is refused as
  // well.
  if (!(date > kDateLowerLimit && date < kDateUpperLimit)) return std::nullopt;
  const double whole = std::trunc(date);
  auto dayIndex = static_cast<std::int64_t>(whole);
  // The fraction counts forward from midnight even for negative dates, hence the absolute value:
  // -1.25 is 06:00 on 1899-12-29. Rounding to whole seconds absorbs the inexactness of binary
  // fractions.
  auto seconds = static_cast<std::int64_t>(std::llround(std::fabs(date - whole) * kSecondsPerDay));
  if (seconds >= kSecondsPerDay) {  // rounds up into the next calendar day
    seconds -= kSecondsPerDay;
    ++dayIndex;
  }
  DateParts p;
  CivilFromDays(dayIndex - kUnixToOleDays, &p.year, &p.month, &p.day);
  if (p.year < 100 || p.year > 9999) return std::nullopt;
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds / 60 % 60);
  p.second = static_cast<int>(seconds % 60);
  return p;
}

std::optional<DATE> MakeDate(const DateParts& p) {
  // The month is checked before DaysInMonth uses it as an index.
  if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12) return std::nullopt;
  if (p.day < 1 || p.day > DaysInMonth(p.year, p.month)) return std::nullopt;
  if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59)
    return std::nullopt;
  const std::int64_t days = DaysFromCivil(p.year, p.month, p.day) + kUnixToOleDays;
  const double time = static_cast<double>(p.hour * 3600 + p.minute * 60 + p.second) / kSecondsPerDay;
  const auto whole = static_cast<double>(days);
  // Before day zero the time is subtracted, matching SplitDate: day -1 at 06:00 gives -1.25, not
  // -0.75.
  return days >= 0 ? whole + time : whole - time;
}

std::optional<std::wstring> FormatDate(DATE date) {
  auto parts = SplitDate(date);
  if (!parts) return std::nullopt;
  const DateParts& p = *parts;
  const bool dayZero = p.year == 1899 && p.month == 12 && p.day == 30;
  const bool midnight = p.hour == 0 && p.minute == 0 && p.second == 0;
  wchar_t buffer[64];
  std::wstring out;
  if (!dayZero) {
    std::swprintf(buffer, 64, L"%d/%d/%04d", p.month, p.day, p.year);
    out = buffer;
  }
  // Day zero stands for a time without a date, so 0.5 prints as "12:00:00 PM" and 0 as "12:00:00
  // AM". On other days midnight is left out and only the date is printed.
  if (dayZero || !midnight) {
    int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    std::swprintf(buffer, 64, L"%d:%02d:%02d %ls", h12, p.minute, p.second, p.hour < 12 ? L"AM" : L"PM");
    if (!out.empty()) out += L' ';
    out += buffer;
  }
  return out;
}

std::optional<DATE> ParseDate(std::wstring_view text) {
  Reader r(text);
  r.SkipSpaces();
  DateParts p;
  const bool haveDate = ReadDatePart(r, &p);
  bool haveTime = false;
  if (haveDate) {
    // A date is followed by nothing but white space, or by white space and a time.
    if (r.SkipSpaces() && !r.AtEnd()) haveTime = ReadTimePart(r, &p);
  } else {
    // With a time alone, the calendar fields keep the values DateParts starts with.
    haveTime = ReadTimePart(r, &p);
  }
  r.SkipSpaces();
  // Text left over after the parts rejects the whole input, as does input with neither a date nor
  // a time.
  if (!r.AtEnd() || !(haveDate || haveTime)) return std::nullopt;
  return MakeDate(p);
}

}  // namespace com
