#include "CoreLib/FieldbusLib/Converters/FieldbusHostToDeviceConverter.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <optional>
#include <string_view>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/FieldbusLib/Converters/AnsiCodePage.h"
#include "CoreLib/FieldbusLib/Converters/BitOrder.h"
#include "CoreLib/FieldbusLib/Converters/DateTimeText.h"
#include "CoreLib/FieldbusLib/Converters/FieldbusCalendar.h"
#include "platform/com/oledate.h"

namespace FieldbusLib {

namespace {

bool IsIntegerType(VARTYPE type) {
  switch (type) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_INT:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_UINT:
      return true;
    default:
      return false;
  }
}

// The two's-complement bit pattern of an integer VARIANT (signed types sign-extended).
std::uint64_t IntegerPattern(const VARIANT& v) {
  switch (v.vt) {
    case VT_I1: return static_cast<std::uint64_t>(static_cast<std::int64_t>(v.cVal));
    case VT_I2: return static_cast<std::uint64_t>(static_cast<std::int64_t>(v.iVal));
    case VT_I4: return static_cast<std::uint64_t>(static_cast<std::int64_t>(v.lVal));
    case VT_INT: return static_cast<std::uint64_t>(static_cast<std::int64_t>(v.intVal));
    case VT_I8: return static_cast<std::uint64_t>(v.llVal);
    case VT_UI1: return v.bVal;
    case VT_UI2: return v.uiVal;
    case VT_UI4: return v.ulVal;
    case VT_UINT: return v.uintVal;
    case VT_UI8: return v.ullVal;
    default: return 0;
  }
}

// The value as a bit pattern of the target integer type. The value is changed
// to `target` with the automation rules; when that fails, an integer value is
// taken modulo 2^64 (the caller keeps the low bytes it needs) and anything else
// is refused. Object references are refused.
std::optional<std::uint64_t> TargetBits(com::Variant& value, VARTYPE target, const char* converter) {
  if (value.vt() == VT_UNKNOWN) return std::nullopt;
  const VARTYPE sourceType = value.vt();
  const HRESULT hr = value.ChangeType(target);
  if (FAILED(hr)) {
    if (IsIntegerType(sourceType)) return IntegerPattern(value.raw());
    DTM_LOG_ERROR(converter << "::Convert VariantChangeType Failed hr = " << hr << " for a value of type "
                            << sourceType);
    return std::nullopt;
  }
  const VARIANT& v = value.raw();
  switch (target) {
    case VT_BOOL: return static_cast<std::uint16_t>(v.boolVal);
    case VT_UI1: return v.bVal;
    case VT_I2: return static_cast<std::uint16_t>(v.iVal);
    case VT_UI2: return v.uiVal;
    case VT_I4: return static_cast<std::uint32_t>(v.lVal);
    case VT_UI4: return v.ulVal;
    case VT_I8: return static_cast<std::uint64_t>(v.llVal);
    case VT_UI8: return v.ullVal;
    default: return std::nullopt;
  }
}

// The value of the 64-bit types: a 64-bit integer as it stands, any other
// value through TargetBits; an empty value is refused.
std::optional<std::uint64_t> Bits64(com::Variant& value, const char* converter) {
  if (value.vt() == VT_EMPTY) return std::nullopt;
  if (value.vt() == VT_I8 || value.vt() == VT_UI8) return value.raw().ullVal;
  return TargetBits(value, VT_UI8, converter);
}

// The low `count` bytes of the value, most significant first.
void AppendBigEndian(std::vector<BYTE>* data, std::uint64_t value, int count) {
  for (int i = count - 1; i >= 0; --i) data->push_back(static_cast<BYTE>(value >> (8 * i)));
}

// The inverse of the read direction's bit-string rule: byte i of an n-byte
// string is the reversed byte of the value that lands in host bits 8*(n-1-i)..+7.
void AppendBitString(std::vector<BYTE>* data, std::uint64_t value, int count) {
  for (int i = count - 1; i >= 0; --i) data->push_back(ReverseBits(static_cast<BYTE>(value >> (8 * i))));
}

// Integer converters: change, then the low `count` bytes, most significant first.
LONG ConvertInteger(com::Variant& value, std::vector<BYTE>* data, VARTYPE target, int count,
                    const char* converter) {
  const std::optional<std::uint64_t> bits = TargetBits(value, target, converter);
  if (!bits) return 0;
  AppendBigEndian(data, *bits, count);
  return 1;
}

// ---- Date and time texts ----

struct DateTimeFields {
  int month = 0;
  int day = 0;
  // The calendar year (a year of one or two digits already placed in its
  // century, DateTimeText.h).
  std::int64_t year = 0;
  int yearByte = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  // False when the year byte would read back as another year than the one
  // given (a year of three or more than four digits, a four-digit year the
  // byte's window does not reach).
  bool yearExact = true;
};

// Whether a year given as `digits` decimal digits (the calendar year `year`)
// goes into the year byte and reads back as the same year: one or two digits
// always do, four digits must lie in the byte's window.
bool YearFitsByte(std::size_t digits, std::int64_t year) {
  if (digits == 1 || digits == 2) return true;
  if (digits == 4) return year >= kFirstShortYear && year <= kLastShortYear;
  return false;
}

// The C run-time's wide text-to-int: leading white space, an optional sign,
// decimal digits; 0 without digits; saturates at the 32-bit limits.
std::int64_t TextToInt(std::wstring_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = std::min<std::int64_t>(value * 10 + (text[i] - L'0'), std::int64_t{INT_MAX} + 1);
  }
  value = negative ? -value : value;
  return std::clamp<std::int64_t>(value, INT_MIN, INT_MAX);
}

int LowByte(std::int64_t value) { return static_cast<int>(value & 0xFF); }

// Reads "month/day/year hour:minute:second" ("-" may separate the date
// parts), each field from its own place (DateTimeText.h). Empty (logged) for
// a text that cannot be read, or a field that does not fit its byte (the
// seconds their 16-bit count of milliseconds): a field is never wrapped into
// another value. Logs the fields at debug level.
std::optional<DateTimeFields> ParseDateTimeText(const std::wstring& text, const char* converter) {
  DTM_LOG_DEBUG(converter << "::Convert parsing " << DtmLib::Narrow(text));
  const std::optional<DateTimeText> read = ReadDateTimeText(text);
  if (!read) {
    DTM_LOG_ERROR(converter << "::Convert no date and time can be read from " << DtmLib::Narrow(text));
    return std::nullopt;
  }
  const auto fits = [](std::int64_t value, std::int64_t most) { return value >= 0 && value <= most; };
  if (!fits(read->month, 0xFF) || !fits(read->day, 0xFF) || !fits(read->hour, 0xFF) || !fits(read->minute, 0xFF) ||
      !fits(read->second, 65)) {
    DTM_LOG_ERROR(converter << "::Convert a field of " << DtmLib::Narrow(text) << " does not fit the encoding");
    return std::nullopt;
  }
  DateTimeFields fields;
  fields.month = static_cast<int>(read->month);
  fields.day = static_cast<int>(read->day);
  fields.hour = static_cast<int>(read->hour);
  fields.minute = static_cast<int>(read->minute);
  fields.second = static_cast<int>(read->second);
  const std::wstring_view yearText = read->yearText;
  fields.year = CalendarYear(*read);
  const std::size_t digits = yearText.find_first_not_of(L"0123456789") == std::wstring_view::npos ? yearText.size() : 0;
  fields.yearExact = YearFitsByte(digits, fields.year);
  // The year byte is the year's last two digits of a four-digit year.
  fields.yearByte = LowByte(yearText.size() > 2 ? TextToInt(yearText.substr(2, 2)) : read->year);
  DTM_LOG_DEBUG(converter << "::Convert month " << fields.month << " day " << fields.day << " year " << fields.year
                          << " hour " << fields.hour << " minute " << fields.minute << " second " << fields.second);
  return fields;
}

// The fields of a date and time value: a VT_DATE is split as it stands (its
// text form would lose the afternoon and a midnight time); any other value is
// changed to text and parsed. Empty (logged) when the value is refused.
std::optional<DateTimeFields> DateTimeFieldsOf(com::Variant& value, const char* converter) {
  if (value.vt() == VT_UNKNOWN) {
    DTM_LOG_ERROR(converter << "::Convert dataItem VT is VT_UNKNOWN ");
    return std::nullopt;
  }
  if (value.vt() == VT_DATE) {
    const std::optional<com::DateParts> parts = com::SplitDate(value.raw().date);
    if (!parts) {
      DTM_LOG_ERROR(converter << "::Convert invalid date value " << value.raw().date);
      return std::nullopt;
    }
    DateTimeFields fields;
    fields.month = parts->month;
    fields.day = parts->day;
    fields.year = parts->year;
    fields.yearByte = parts->year % 100;
    fields.yearExact = YearFitsByte(4, parts->year);
    fields.hour = parts->hour;
    fields.minute = parts->minute;
    fields.second = parts->second;
    return fields;
  }
  const HRESULT hr = value.ChangeType(VT_BSTR);
  if (FAILED(hr)) {
    DTM_LOG_ERROR(converter << "::Convert VariantChangeType Failed hr = " << hr);
    return std::nullopt;
  }
  return ParseDateTimeText(com::BstrToWString(value.raw().bstrVal), converter);
}

// Calendar checks for the encodings that count from an epoch: a date or time
// that does not exist has no count.
bool IsValidDateTime(const DateTimeFields& f) {
  return IsValidDate(CalendarDate{f.year, f.month, f.day}) && f.hour < 24 && f.minute < 60 && f.second < 60;
}

std::int64_t SecondOfDay(const DateTimeFields& f) { return f.hour * 3600 + f.minute * 60 + f.second; }

// Time counts its days from kTimeEpoch in 16 bits, Time_Value its whole seconds
// from kTimeValueEpoch in a signed 32-bit number.
constexpr std::int64_t kLastTimeDay = 0xFFFF;
constexpr std::int64_t kFirstTimeValueSecond = INT32_MIN;
constexpr std::int64_t kLastTimeValueSecond = INT32_MAX;

}  // namespace

LONG HostToDeviceInt16Converter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceInt16Converter::Convert");
  return ConvertInteger(value, data, VT_I2, 2, "HostToDeviceInt16Converter");
}

LONG HostToDeviceUInt16Converter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceUInt16Converter::Convert");
  return ConvertInteger(value, data, VT_UI2, 2, "HostToDeviceUInt16Converter");
}

LONG HostToDeviceInt32Converter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceInt32Converter::Convert");
  return ConvertInteger(value, data, VT_I4, 4, "HostToDeviceInt32Converter");
}

LONG HostToDeviceUInt32Converter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceUInt32Converter::Convert");
  return ConvertInteger(value, data, VT_UI4, 4, "HostToDeviceUInt32Converter");
}

LONG HostToDeviceInt64Converter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceInt64Converter::Convert");
  return ConvertInteger(value, data, VT_I8, 8, "HostToDeviceInt64Converter");
}

LONG HostToDeviceUInt64Converter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceUInt64Converter::Convert");
  const std::optional<std::uint64_t> bits = Bits64(value, "HostToDeviceUInt64Converter");
  if (!bits) return 0;
  AppendBigEndian(data, *bits, 8);
  return 1;
}

LONG HostToDeviceFloatConverter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceFloatConverter::Convert");
  if (value.vt() == VT_UNKNOWN) return 0;
  const bool isText = value.vt() == VT_BSTR;
  const std::wstring text = isText ? com::BstrToWString(value.raw().bstrVal) : std::wstring();
  std::uint32_t bits = 0;
  if (SUCCEEDED(DtmLib::VariantChangeTypeFloat(value.get(), value.get()))) {
    std::memcpy(&bits, &value.raw().fltVal, sizeof bits);
  } else if (isText) {
    // The special values as the host's run-time library prints them. The
    // original text is searched: the conversion replaced its "." by the
    // locale's separator.
    std::wstring upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); });
    if (upper.find(L"-1.#INF") != std::wstring::npos) {
      bits = 0xFF800000u;
    } else if (upper.find(L"1.#INF") != std::wstring::npos) {
      bits = 0x7F800000u;
    } else if (upper.find(L"NAN") != std::wstring::npos || upper.find(L"QNB") != std::wstring::npos) {
      bits = 0x7FC00000u;
    } else {
      DTM_LOG_ERROR("HostToDeviceFloatConverter::Convert the text is no number: " << DtmLib::Narrow(text));
      return 0;
    }
  } else {
    DTM_LOG_ERROR("HostToDeviceFloatConverter::Convert value of type " << value.vt() << " is no number");
    return 0;
  }
  AppendBigEndian(data, bits, 4);
  return 1;
}

LONG HostToDeviceStringConverter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceStringConverter::Convert");
  if (value.vt() == VT_EMPTY) return 0;
  if (value.vt() != VT_BSTR && FAILED(DtmLib::VariantChangeTypeString(value.get(), value.get()))) {
    DTM_LOG_ERROR("HostToDeviceStringConverter::Convert value of type " << value.vt() << " is no text");
    return 0;
  }
  std::vector<BYTE> bytes;
  for (wchar_t character : com::BstrToWString(value.raw().bstrVal)) {
    if (character == 0) break;
    // A character the device's code page cannot hold is refused rather than
    // written as another one: the device would hold another text than the
    // one written, and the write would be reported as done.
    const std::optional<BYTE> byte = WideToAnsi(character);
    if (!byte) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
      DTM_LOG_ERROR("HostToDeviceStringConverter::Convert the character " << code
                                                                          << " has no byte in the device's code page");
      return 0;
    }
    bytes.push_back(*byte);
  }
  // A set length is the parameter's size in the request. A longer text is
  // refused rather than cut: the device would hold another text than the
  // one written, and the write would be reported as done. A shorter one is filled.
  if (_length > 0 && bytes.size() > static_cast<std::size_t>(_length)) {
    DTM_LOG_ERROR("HostToDeviceStringConverter::Convert the text has " << bytes.size()
                                                                       << " characters; the item holds " << _length);
    return 0;
  }
  if (_length > 0) bytes.resize(static_cast<std::size_t>(_length), 0x20);
  data->insert(data->end(), bytes.begin(), bytes.end());
  return 1;
}

LONG HostToDeviceHexStringConverter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceHexStringConverter::Convert");
  std::optional<std::uint64_t> bits = TargetBits(value, VT_UI4, "HostToDeviceHexStringConverter");
  if (!bits) return 0;
  auto number = static_cast<std::uint32_t>(*bits);
  if (_bitNumber >= 1 && _bitNumber <= 32) number ^= 1u << (_bitNumber - 1);
  const int count = _length > 0 ? _length : 4;
  for (int i = 0; i < count; ++i) data->push_back(i < 4 ? static_cast<BYTE>(number >> (8 * i)) : BYTE{0});
  return 1;
}

LONG HostToDeviceBoolConverter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceBoolConverter::Convert");
  const std::optional<std::uint64_t> bits = TargetBits(value, VT_BOOL, "HostToDeviceBoolConverter");
  if (!bits) return 0;
  data->push_back(*bits != 0 ? 0xFF : 0x00);
  return 1;
}

LONG HostToDeviceByteConverter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceByteConverter::Convert");
  return ConvertInteger(value, data, VT_UI1, 1, "HostToDeviceByteConverter");
}

LONG HostToDeviceUInt8Converter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceUInt8Converter::Convert");
  return ConvertInteger(value, data, VT_UI1, 1, "HostToDeviceUInt8Converter");
}

LONG HostToDeviceBitString8Converter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceBitString8Converter::Convert");
  const std::optional<std::uint64_t> bits = TargetBits(value, VT_UI1, "HostToDeviceBitString8Converter");
  if (!bits) return 0;
  AppendBitString(data, *bits, 1);
  return 1;
}

LONG HostToDeviceBitString16Converter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceBitString16Converter::Convert");
  // Unsigned target: the read direction gives VT_UI2, and texts above 0x7FFF are valid.
  const std::optional<std::uint64_t> bits = TargetBits(value, VT_UI2, "HostToDeviceBitString16Converter");
  if (!bits) return 0;
  AppendBitString(data, *bits, 2);
  return 1;
}

LONG HostToDeviceBitString32Converter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceBitString32Converter::Convert");
  const std::optional<std::uint64_t> bits = TargetBits(value, VT_UI4, "HostToDeviceBitString32Converter");
  if (!bits) return 0;
  AppendBitString(data, *bits, 4);
  return 1;
}

LONG HostToDeviceBitString64Converter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceBitString64Converter::Convert");
  const std::optional<std::uint64_t> bits = Bits64(value, "HostToDeviceBitString64Converter");
  if (!bits) return 0;
  AppendBitString(data, *bits, 8);
  return 1;
}

std::wstring DateTimeSpan(const std::wstring& type) {
  constexpr std::int64_t kLastSecondOfDay = 86399;
  if (type == L"Date_Time")
    return FormatDateTime({kFirstShortYear, 1, 1}, 0) + L" to " +
           FormatDateTime({kLastShortYear, 12, 31}, kLastSecondOfDay);
  if (type == L"Time_Value")
    return FormatDateTime(kTimeValueEpoch, kFirstTimeValueSecond) + L" to " +
           FormatDateTime(kTimeValueEpoch, kLastTimeValueSecond);
  if (type == L"Time")
    return FormatDateTime(kTimeEpoch, 0) + L" to " +
           FormatDateTime(kTimeEpoch, kLastTimeDay * 86400 + kLastSecondOfDay);
  return {};
}

bool DateTimeTextKeepsItsYear(const std::wstring& text) {
  const std::optional<DateTimeFields> fields = ParseDateTimeText(text, "DateTimeTextKeepsItsYear");
  return fields && fields->yearExact;
}

LONG HostToDeviceDATETIMEConverter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceDATETIMEConverter::Convert");
  // No text is no date: it is refused, never written as some date.
  if (value.vt() == VT_BSTR && com::BstrToWString(value.raw().bstrVal).find_first_not_of(L" \t") == std::wstring::npos) {
    DTM_LOG_ERROR("HostToDeviceDATETIMEConverter::Convert no date and time in an empty text");
    return 0;
  }
  const std::optional<DateTimeFields> f = DateTimeFieldsOf(value, "HostToDeviceDATETIMEConverter");
  if (!f) return 0;
  // A date and time no one can enter (month 13, day 32, hour 24 ...) is
  // refused, as a page refuses it; the day is not checked against its
  // month, as a page takes it. All fields 0 is the date a device keeps
  // before it was ever given one (read as 00/00/2000 00:00:00): it goes back
  // as it came.
  const bool unset = f->month == 0 && f->day == 0 && f->yearByte == 0 && f->hour == 0 && f->minute == 0 &&
                     f->second == 0;
  if (!unset && (f->month < 1 || f->month > 12 || f->day < 1 || f->day > 31 || f->hour > 23 || f->minute > 59 ||
                 f->second > 59)) {
    DTM_LOG_ERROR("HostToDeviceDATETIMEConverter::Convert month " << f->month << " day " << f->day << " hour "
                                                                  << f->hour << " minute " << f->minute << " second "
                                                                  << f->second << " is no date and time");
    return 0;
  }
  // The value checked is the value written: a year the byte would carry as
  // another year (099 as 9, 2099 read back as 1999) is refused.
  if (!f->yearExact) {
    DTM_LOG_ERROR("HostToDeviceDATETIMEConverter::Convert the year " << f->year
                                                                     << " is not one the device can hold as given");
    return 0;
  }
  // Each field goes into its byte as it stands.
  AppendBigEndian(data, static_cast<std::uint64_t>(f->second) * 1000, 2);
  data->push_back(static_cast<BYTE>(f->minute));
  data->push_back(static_cast<BYTE>(f->hour));
  data->push_back(static_cast<BYTE>(f->day));
  data->push_back(static_cast<BYTE>(f->month));
  data->push_back(static_cast<BYTE>(f->yearByte));
  return 1;
}

LONG HostToDeviceTimeValueConverter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceTimeValueConverter::Convert");
  const std::optional<DateTimeFields> f = DateTimeFieldsOf(value, "HostToDeviceTimeValueConverter");
  if (!f) return 0;
  if (!IsValidDateTime(*f)) {
    DTM_LOG_ERROR("HostToDeviceTimeValueConverter::Convert no valid date and time");
    return 0;
  }
  const std::int64_t seconds =
      (DaysFromCivil({f->year, f->month, f->day}) - DaysFromCivil(kTimeValueEpoch)) * 86400 + SecondOfDay(*f);
  // The device counts whole seconds in 32 bits.
  if (seconds < kFirstTimeValueSecond || seconds > kLastTimeValueSecond) {
    DTM_LOG_ERROR("HostToDeviceTimeValueConverter::Convert the date lies outside the device's range");
    return 0;
  }
  AppendBigEndian(data, static_cast<std::uint64_t>(seconds * 32000), 8);
  return 1;
}

LONG HostToDeviceTimeConverter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceTimeConverter::Convert");
  const std::optional<DateTimeFields> f = DateTimeFieldsOf(value, "HostToDeviceTimeConverter");
  if (!f) return 0;
  if (!IsValidDateTime(*f)) {
    DTM_LOG_ERROR("HostToDeviceTimeConverter::Convert no valid date and time");
    return 0;
  }
  // The device counts the days in 16 bits: a date before the first day or
  // after the last is refused, never written as another day.
  const std::int64_t days = DaysFromCivil({f->year, f->month, f->day}) - DaysFromCivil(kTimeEpoch);
  if (days < 0 || days > kLastTimeDay) {
    DTM_LOG_ERROR("HostToDeviceTimeConverter::Convert the date lies outside the device's range");
    return 0;
  }
  const auto milliseconds = static_cast<std::uint32_t>(SecondOfDay(*f) * 1000);
  for (int i = 0; i < 4; ++i) data->push_back(static_cast<BYTE>(milliseconds >> (8 * i)));
  data->push_back(static_cast<BYTE>(days));
  data->push_back(static_cast<BYTE>(days >> 8));
  return 1;
}

LONG HostToDeviceDurationConverter::Convert(com::Variant value, std::vector<BYTE>* data) {
  DtmLib::BlockEntryLog trace("HostToDeviceDurationConverter::Convert");
  const std::optional<std::uint64_t> bits = TargetBits(value, VT_I8, "HostToDeviceDurationConverter");
  if (!bits) return 0;
  // The device field holds 16 bits (read back as b[5]*256 + b[4]).
  const auto duration = static_cast<std::int64_t>(*bits);
  if (duration < 0 || duration > 0xFFFF) {
    DTM_LOG_ERROR("HostToDeviceDurationConverter::Convert value " << duration << " outside 0..65535");
    return 0;
  }
  data->insert(data->end(), {0x00, 0x00, 0x00, 0x00, static_cast<BYTE>(duration), static_cast<BYTE>(duration >> 8)});
  return 1;
}

HostToDeviceConverterTable CreateHostToDeviceConverters() {
  HostToDeviceConverterTable table;
  auto add = [&table](const wchar_t* name, std::unique_ptr<DtmLib::HostToDeviceConverter> converter) {
    table.emplace_back(name, std::move(converter));
  };
  add(L"UInt8", std::make_unique<HostToDeviceUInt8Converter>());
  add(L"Int16", std::make_unique<HostToDeviceInt16Converter>());
  add(L"UInt16", std::make_unique<HostToDeviceUInt16Converter>());
  add(L"Int32", std::make_unique<HostToDeviceInt32Converter>());
  add(L"UInt32", std::make_unique<HostToDeviceUInt32Converter>());
  add(L"Int64", std::make_unique<HostToDeviceInt64Converter>());
  add(L"UInt64", std::make_unique<HostToDeviceUInt64Converter>());
  add(L"String", std::make_unique<HostToDeviceStringConverter>());
  add(L"Float", std::make_unique<HostToDeviceFloatConverter>());
  add(L"Byte", std::make_unique<HostToDeviceByteConverter>());
  add(L"Bool", std::make_unique<HostToDeviceBoolConverter>());
  add(L"HexString", std::make_unique<HostToDeviceHexStringConverter>());
  add(L"BitString8", std::make_unique<HostToDeviceBitString8Converter>());
  add(L"BitString16", std::make_unique<HostToDeviceBitString16Converter>());
  add(L"BitString32", std::make_unique<HostToDeviceBitString32Converter>());
  add(L"BitString64", std::make_unique<HostToDeviceBitString64Converter>());
  add(L"Date_Time", std::make_unique<HostToDeviceDATETIMEConverter>());
  add(L"Time_Value", std::make_unique<HostToDeviceTimeValueConverter>());
  add(L"Time", std::make_unique<HostToDeviceTimeConverter>());
  add(L"Duration", std::make_unique<HostToDeviceDurationConverter>());
  return table;
}

}  // namespace FieldbusLib
