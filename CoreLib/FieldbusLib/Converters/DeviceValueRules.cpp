/*
 * Tells, before a value is sent, whether the device can hold it, and words the refusal for the
 * user. An empty string means that the check found nothing against the value, so callers test for
 * emptiness rather than for a flag. The date and text checks look only at the text, while the
 * encoding check runs the write converter itself and so covers whatever that converter refuses.
 * The compare function stands apart: it brings two spellings of one moment to the same text.
 */
#include "CoreLib/FieldbusLib/Converters/DeviceValueRules.h"

#include <cwchar>
#include <vector>

#include "CoreLib/FieldbusLib/Converters/AnsiCodePage.h"
#include "CoreLib/FieldbusLib/Converters/DateTimeText.h"
#include "CoreLib/FieldbusLib/Converters/FieldbusHostToDeviceConverter.h"

namespace FieldbusLib {

// The entry check comes first, so the year message is given only for a text that is otherwise a
// proper date and time. Time and Time_Value skip the year check because they hold a count from an
// epoch, not a two-digit year; their limits show up in EncodingRefusal.
std::wstring DateTimeRefusal(const std::wstring& type, const std::wstring& text) {
  if (type != L"Date_Time" && type != L"Time" && type != L"Time_Value") return {};
  if (!IsValidDateTimeEntry(text)) {
    return L"\"" + text +
           L"\" is not a date and time its page takes: month/day/year hour:minute:second (as 12/31/23 23:59:59) "
           L"with month 1 to 12, day 1 to 31, a year of two or four digits, hour 0 to 23, minute and second 0 to 59";
  }
  // The device keeps a date's year in two digits.
  if (type == L"Date_Time" && !DateTimeTextKeepsItsYear(text)) {
    return L"the device would hold the year of \"" + text +
           L"\" as another year: it takes a year of two digits, or of four from 1961 to 2060";
  }
  return {};
}

// A length of 0 or less means no known limit, and only the characters are checked. The first
// character refused ends the search, so the user hears of one at a time.
std::wstring TextRefusal(const std::wstring& text, int length) {
  if (length > 0 && text.size() > static_cast<std::size_t>(length))
    return L"the text has " + std::to_wstring(text.size()) + L" characters; the item holds " + std::to_wstring(length);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (IsTextFieldCharacter(c)) continue;
    // A refused code below 0xA0 is described by number; from 0xA0 on the character can be printed
    // and is quoted itself.
    if (c < 0xA0) {
      // Named by its code, never shown as it is: a tab or line break would
      // break the line that tells of it, another control character garble it.
      wchar_t code[16];
      std::swprintf(code, std::size(code), L"U+%04X", static_cast<unsigned>(c));
      const wchar_t* name = c == L'\t' ? L", a tab" : c == L'\n' ? L", a line feed" : c == L'\r' ? L", a carriage return" : L"";
      // The position counts from 1 for the user: a tab in "ab\tc" is reported as U+0009, a tab,
      // character 3.
      return L"the text holds a control character (" + std::wstring(code) + name + L", character " +
             std::to_wstring(i + 1) + L"), which its text field does not take";
    }
    return L"the device cannot hold the character '" + std::wstring(1, c) + L"' (its texts are Windows-1252)";
  }
  return {};
}

// Works by trial: the value is really encoded, the bytes are thrown away and only success or
// failure counts. This keeps the check and the later write under the same rules.
std::wstring EncodingRefusal(const std::wstring& deviceType, int length, const VARIANT& value) {
  // A table of its own: a converter keeps the length it was last given.
  HostToDeviceConverterTable converters = CreateHostToDeviceConverters();
  for (auto& [type, converter] : converters) {
    if (type != deviceType) continue;
    // The length must be set before Convert, since the String converter refuses a text longer than
    // it: with length 8, nine characters fail here.
    converter->SetLength(length);
    std::vector<BYTE> bytes;
    if (converter->Convert(com::Variant(value), &bytes) != 0) return {};
    // A failed conversion leaves the loop and gets the same message as a type name the table does
    // not have.
    break;
  }
  std::wstring refusal = L"the value does not convert to the item's device type (" + deviceType + L")";
  // A date and time type says which dates it holds.
  if (const std::wstring span = DateTimeSpan(deviceType); !span.empty())
    refusal += L", which holds the dates and times from " + span;
  return refusal;
}

// Leading zeros and the full year remove differences of spelling: "3/5/24 7:8:9" and "03/05/2024
// 07:08:09" give the same result. IsValidDateTimeEntry is not asked, so a result does not mean
// that the entry would be accepted.
std::optional<std::wstring> DateTimeCompareText(const std::wstring& text) {
  const std::optional<DateTimeText> fields = ReadDateTimeText(text);
  if (!fields) return std::nullopt;
  wchar_t formatted[96];
  std::swprintf(formatted, std::size(formatted), L"%02lld/%02lld/%lld %02lld:%02lld:%02lld",
                static_cast<long long>(fields->month), static_cast<long long>(fields->day),
                static_cast<long long>(CalendarYear(*fields)), static_cast<long long>(fields->hour),
                static_cast<long long>(fields->minute), static_cast<long long>(fields->second));
  return std::wstring(formatted);
}

}  // namespace FieldbusLib
