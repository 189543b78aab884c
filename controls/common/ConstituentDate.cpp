// The date picker and its display patterns.
#include <cmath>

#include "controls/common/ConstituentKinds.h"
#include "controls/common/ConstituentPaint.h"
#include "controls/common/InputDriver.h"
#include "platform/com/oledate.h"
#include "platform/win/clock.h"

namespace controls {
namespace {

const wchar_t* const kDatePatternMonths[] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                                      L"July",    L"August",   L"September", L"October", L"November", L"December"};
const wchar_t* const kDatePatternDays[] = {L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday"};

// The width is a minimum: 5 at width 2 becomes "05", while 12 at width 1 stays "12" because
// nothing is cut off.
std::wstring DatePadded(int value, int width) {
  std::wstring text = std::to_wstring(value);
  while (static_cast<int>(text.size()) < width) text.insert(text.begin(), L'0');
  return text;
}

// Day of the week, 0 Sunday (30 December 1899 was a Saturday).
int DatePatternDayOfWeek(const com::DateParts& parts) {
  // The time is cleared before rounding. With it, 18:00 would add 0.75 to the serial day and
  // llround would move the result to the next weekday.
  com::DateParts midnight = parts;
  midnight.hour = midnight.minute = midnight.second = 0;
  const auto day = com::MakeDate(midnight);
  const long long whole = day ? static_cast<long long>(std::llround(*day)) : 0;
  // Serial day 0 maps to index 6, Saturday, and day 1 gives 14 % 7 = 0, Sunday. C++ remainders
  // keep the sign of the dividend, so 7 is added for dates before the epoch: day -1 gives (-1 +
  // 13) % 7 = 5, Friday.
  return static_cast<int>(((whole % 7) + 7 + 6) % 7);
}

// Length of the run of `c` at `pos` in the pattern.
std::size_t DatePatternRunLength(const std::wstring& pattern, std::size_t pos) {
  std::size_t n = 1;
  while (pos + n < pattern.size() && pattern[pos + n] == pattern[pos]) ++n;
  return n;
}

}  // namespace

std::wstring FormatDatePattern(DATE date, const std::wstring& pattern) {
  const auto split = com::SplitDate(date);
  if (!split) return L"";
  const com::DateParts& p = *split;
  // Midnight and noon both show as 12 on the twelve-hour clock; 13 becomes 1.
  const int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
  std::wstring out;
  for (std::size_t i = 0; i < pattern.size();) {
    const wchar_t c = pattern[i];
    if (c == L'\'') {
      // Quoted text is copied without its quotes. When the closing quote is absent, the rest of
      // the pattern counts as quoted and the loop ends.
      const std::size_t end = pattern.find(L'\'', i + 1);
      out += pattern.substr(i + 1, (end == std::wstring::npos ? pattern.size() : end) - i - 1);
      i = end == std::wstring::npos ? pattern.size() : end + 1;
      continue;
    }
    // A run of one letter is a single field, and its length selects the form. The whole run is
    // consumed below, even where the output width is capped.
    const std::size_t n = DatePatternRunLength(pattern, i);
    switch (c) {
      case L'y':
        // For 2005, yyyy gives "2005", yy gives "05" and y gives "5".
        out += n >= 3 ? DatePadded(p.year, 4) : n == 2 ? DatePadded(p.year % 100, 2) : std::to_wstring(p.year % 100);
        break;
      case L'M':
        // The parts count months from 1 and the table from 0. Three letters give the first three
        // characters of the name, so September becomes "Sep"; shorter runs give the number.
        out += n >= 4 ? kDatePatternMonths[p.month - 1]
               : n == 3 ? std::wstring(kDatePatternMonths[p.month - 1]).substr(0, 3)
                        : DatePadded(p.month, static_cast<int>(n));
        break;
      case L'd':
        out += n >= 4 ? kDatePatternDays[DatePatternDayOfWeek(p)]
               : n == 3 ? std::wstring(kDatePatternDays[DatePatternDayOfWeek(p)]).substr(0, 3)
                        : DatePadded(p.day, static_cast<int>(n));
        break;
      // The width is capped at 2, so HHH prints the same as HH.
      case L'H': out += DatePadded(p.hour, static_cast<int>(std::min<std::size_t>(n, 2))); break;
      case L'h': out += DatePadded(hour12, static_cast<int>(std::min<std::size_t>(n, 2))); break;
      case L'm': out += DatePadded(p.minute, static_cast<int>(std::min<std::size_t>(n, 2))); break;
      case L's': out += DatePadded(p.second, static_cast<int>(std::min<std::size_t>(n, 2))); break;
      case L't': out += n >= 2 ? (p.hour < 12 ? L"AM" : L"PM") : (p.hour < 12 ? L"A" : L"P"); break;
      default: out.append(n, c); break;
    }
    i += n;
  }
  return out;
}

DatePickerField::DatePickerField() : Constituent(ConstituentKind::DatePicker, kColorWindow, kColorWindowText) {
  SetBorderStyle(1);
  // A new picker shows today's date.
  SYSTEMTIME now;
  GetLocalTime(&now);
  // The time parts are zero, so the initial value is midnight of today. Should the conversion
  // fail, the value is 0.0, which is 30 December 1899.
  value_ = com::MakeDate(com::DateParts{now.wYear, now.wMonth, now.wDay, 0, 0, 0}).value_or(0.0);
}

// Raises no Change itself; PickByUser and OnKeyDown do that after a successful call, so setting
// the value from code stays silent.
bool DatePickerField::SetValue(DATE date) {
  if (!com::SplitDate(date)) return false;
  value_ = date;
  Repaint();
  return true;
}

void DatePickerField::SetFormat(short format) {
  format_ = format;
  Repaint();
}

void DatePickerField::SetCustomFormat(const std::wstring& pattern) {
  customFormat_ = pattern;
  Repaint();
}

void DatePickerField::SetCalendarBackColor(OleColor color) {
  calendarBackColor_ = color;
  Repaint();
}

std::wstring DatePickerField::Text() const {
  switch (format_) {
    case 0: return FormatDatePattern(value_, L"dddd, MMMM dd, yyyy");
    case 2: return FormatDatePattern(value_, L"h:mm:ss tt");
    // An empty custom pattern falls through to the short date. As 3 is the initial format, a new
    // picker shows the short date until a pattern is set.
    case 3:
      if (!customFormat_.empty()) return FormatDatePattern(value_, customFormat_);
      [[fallthrough]];
    default: return FormatDatePattern(value_, L"M/d/yyyy");
  }
}

bool DatePickerField::PickByUser(DATE date) {
  if (!com::SplitDate(date) || !Enabled()) return false;
  if (auto& handler = Events().DropDown) handler();
  // The DropDown handler can run code that destroys the window, so the pick is dropped if the
  // window has gone.
  if (!::IsWindow(m_hWnd)) return false;
  // Compared before SetValue overwrites the old value. Picking the date already shown still
  // returns true but raises no Change.
  const bool changed = date != value_;
  SetValue(date);
  if (changed) RaiseChange();
  return true;
}

void DatePickerField::OnKeyDown(short keyCode, short shift) {
  // The key that RaiseKeyDown returns decides what happens, not the one passed in. The window is
  // tested afterwards because a handler may have destroyed it. At the limit of the valid range
  // SetValue refuses the step and no Change follows.
  const short key = RaiseKeyDown(keyCode, shift);
  if (!::IsWindow(m_hWnd) || (key != kKeyUp && key != kKeyDown)) return;
  // The arrows step the day.
  if (SetValue(value_ + (key == kKeyUp ? 1.0 : -1.0))) RaiseChange();
}

void DatePickerField::Paint(CDC& dc, const RECT& client) {
  // The field shows the calendar's background colour, so a changed value
  // coloured by its control is seen without opening the calendar.
  dc.FillSolidRect(&client, TranslateOleColor(calendarBackColor_));
  const RECT inner = DrawBorder(dc, client);
  const RECT button = PaintDropButton(dc, inner, Enabled());
  // The text ends one pixel short of the drop button; longer text gets an ellipsis.
  RECT text{inner.left + 3, inner.top, button.left - 1, inner.bottom};
  dc.SetTextColor(PaintTextColor());
  dc.DrawText(Text(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

}  // namespace controls
