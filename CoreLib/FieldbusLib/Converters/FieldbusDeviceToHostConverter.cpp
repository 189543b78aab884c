/*
 * Decodes the raw bytes of a read answer into a typed VARIANT. A Convert first refuses input its
 * type cannot use, then combines the bytes through Fold, FoldBitString or its own field layout,
 * and calls Reset only when the result is certain to be stored. That order is what leaves the
 * caller's value untouched on a refusal. The date and time types produce text through StoreText,
 * and those that count from an epoch take their day arithmetic from FieldbusCalendar.h.
 * CreateDeviceToHostConverters builds the objects and ties each to the type name it is found by.
 */
#include "CoreLib/FieldbusLib/Converters/FieldbusDeviceToHostConverter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <new>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/FieldbusLib/Converters/AnsiCodePage.h"
#include "CoreLib/FieldbusLib/Converters/BitOrder.h"
#include "CoreLib/FieldbusLib/Converters/FieldbusCalendar.h"
#include "platform/com/bstr.h"

namespace FieldbusLib {

namespace {

// Big-endian fold of data[begin, end): each byte shifts the value left by 8
// bits; the unsigned 64-bit arithmetic keeps the low 64 bits.
std::uint64_t Fold(const std::vector<BYTE>& data, std::size_t begin, std::size_t end) {
  std::uint64_t value = 0;
  // The bytes 0x01 0x02 give 0x0102. The range is not checked against the size here; the callers
  // do that before they call.
  for (std::size_t i = begin; i < end; ++i) value = (value << 8) | data[i];
  return value;
}

// The bit-string rule: every byte's bit order reversed, then folded.
std::uint64_t FoldBitString(const std::vector<BYTE>& data, std::size_t count) {
  std::uint64_t value = 0;
  // The byte order stays and only the bits within each byte turn round: 0x80 0x01 become 0x01 0x80
  // and fold to 0x0180.
  for (std::size_t i = 0; i < count; ++i) value = (value << 8) | ReverseBits(data[i]);
  return value;
}

// True when `count` bytes are available from `offset` on.
bool HasBytes(const std::vector<BYTE>& data, LONG offset, std::size_t count) {
  // The order of the tests matters. A negative offset is stopped before the cast would make it
  // huge, and the subtraction runs only once the offset is known to lie within the data, so it
  // cannot wrap. Four bytes with offset 3 leave one, too few for a count of 2.
  return offset >= 0 && static_cast<std::size_t>(offset) <= data.size() &&
         data.size() - static_cast<std::size_t>(offset) >= count;
}

// Releases what the value held and gives it the new type; the caller sets the field.
VARIANT* Reset(VARIANT* value, VARTYPE type) {
  // Clearing first frees a string the variant may own; overwriting the field alone would leak it.
  // Between this call and the caller's assignment the type names a field that is not yet set, so
  // call it only after all checks have passed.
  VariantClear(value);
  value->vt = type;
  return value;
}

// The host text form of the FF date and time types.
void StoreText(VARIANT* value, const std::wstring& text) { Reset(value, VT_BSTR)->bstrVal = com::AllocBstr(text); }


}  // namespace

LONG DeviceToHostInt16Converter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG offset) {
  DtmLib::BlockEntryLog trace("DeviceToHostInt16Converter::Convert");
  // This test ignores the offset and catches answers that are too short for any position; HasBytes
  // then tests the two bytes really wanted.
  if (data.size() < 2) {
    DTM_LOG_ERROR("DeviceToHostInt16Converter::Convert : Data size less than 2");
    return 0;
  }
  if (!HasBytes(data, offset, 2)) {
    DTM_LOG_ERROR("DeviceToHostInt16Converter::Convert : Data size less than offset + 2, offset " << offset);
    return 0;
  }
  // The cast to SHORT brings the sign back: 0xFF 0xFE folds to 0xFFFE and is stored as -2.
  Reset(value, VT_I2)->iVal = static_cast<SHORT>(Fold(data, offset, offset + 2));
  return 1;
}

LONG DeviceToHostUInt16Converter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG offset) {
  DtmLib::BlockEntryLog trace("DeviceToHostUInt16Converter::Convert");
  if (data.size() < 2) {
    DTM_LOG_ERROR("DeviceToHostUInt16Converter::Convert : Data size less than 2");
    return 0;
  }
  if (!HasBytes(data, offset, 2)) {
    DTM_LOG_ERROR("DeviceToHostUInt16Converter::Convert : Data size less than offset + 2, offset " << offset);
    return 0;
  }
  // The same two bytes 0xFF 0xFE that Int16 reads as -2 are stored here as 65534.
  Reset(value, VT_UI2)->uiVal = static_cast<USHORT>(Fold(data, offset, offset + 2));
  return 1;
}

LONG DeviceToHostInt32Converter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG /*offset*/) {
  DtmLib::BlockEntryLog trace("DeviceToHostInt32Converter::Convert");
  if (data.empty()) {
    DTM_LOG_ERROR("DeviceToHostInt32Converter::Convert : Data size is 0");
    return 0;
  }
  // Any number of bytes is accepted. A shorter answer is not sign-extended, so a single 0xFF gives
  // 255, while FF FF FF FE gives -2; of a longer one the last four bytes remain.
  Reset(value, VT_I4)->lVal = static_cast<LONG>(static_cast<std::uint32_t>(Fold(data, 0, data.size())));
  return 1;
}

LONG DeviceToHostUInt32Converter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG /*offset*/) {
  DtmLib::BlockEntryLog trace("DeviceToHostUInt32Converter::Convert");
  if (data.empty()) {
    DTM_LOG_ERROR("DeviceToHostUInt32Converter::Convert : Data size is zero");
    return 0;
  }
  // Only the low 32 bits are kept, so an answer of more than four bytes yields its last four.
  Reset(value, VT_UI4)->ulVal = static_cast<ULONG>(Fold(data, 0, data.size()));
  return 1;
}

LONG DeviceToHostInt64Converter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG /*offset*/) {
  DtmLib::BlockEntryLog trace("DeviceToHostInt64Converter::Convert");
  if (data.empty()) {
    DTM_LOG_ERROR("DeviceToHostInt64Converter::Convert : Data size is 0");
    return 0;
  }
  // A negative number needs all eight bytes, because a shorter answer is folded without extending
  // its sign. Of more than eight, the last eight count.
  Reset(value, VT_I8)->llVal = static_cast<LONGLONG>(Fold(data, 0, data.size()));
  return 1;
}

LONG DeviceToHostUInt64Converter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG /*offset*/) {
  DtmLib::BlockEntryLog trace("DeviceToHostUInt64Converter::Convert");
  if (data.empty()) {
    DTM_LOG_ERROR("DeviceToHostUInt64Converter::Convert : Data size is 0");
    return 0;
  }
  Reset(value, VT_UI8)->ullVal = Fold(data, 0, data.size());
  return 1;
}

LONG DeviceToHostFloatConverter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG /*offset*/) {
  DtmLib::BlockEntryLog trace("DeviceToHostFloatConverter::Convert");
  if (data.empty()) {
    DTM_LOG_ERROR("DeviceToHostFloatConverter::Convert : Data size is zero");
    return 0;
  }
  // A float is four bytes; any other count is a damaged answer, not a value.
  if (data.size() != 4) {
    DTM_LOG_ERROR("DeviceToHostFloatConverter::Convert : Data size is not 4 but " << data.size());
    return 0;
  }
  // The fold puts the sign and exponent byte on top whatever the host's byte order is: 3F 80 00 00
  // becomes 0x3F800000, which is 1.0.
  const auto bits = static_cast<std::uint32_t>(Fold(data, 0, 4));
  float number;
  // Copying the bytes reinterprets the pattern as it stands; a cast from the integer would convert
  // its numeric value instead, and a pointer cast would break the aliasing rules.
  std::memcpy(&number, &bits, sizeof number);
  Reset(value, VT_R4)->fltVal = number;
  return 1;
}

// Empty data, or data that starts with a zero byte, is not refused: it gives an empty string and
// 1. Blanks at the end, such as those the write direction fills up with, stay in the text.
LONG DeviceToHostStringConverter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG /*offset*/) {
  DtmLib::BlockEntryLog trace("DeviceToHostStringConverter::Convert");
  // The text ends at the first NUL byte; it is converted straight into the BSTR.
  const auto length = static_cast<std::size_t>(std::find(data.begin(), data.end(), BYTE{0}) - data.begin());
  // With a null source the system allocates room for the characters and sets the terminating zero,
  // but leaves the characters themselves for the loop below to fill.
  BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(length));
  // The throw comes before Reset, so the caller's value survives a failed allocation.
  if (text == nullptr) throw std::bad_alloc();
  for (std::size_t i = 0; i < length; ++i) text[i] = AnsiToWide(data[i]);
  // The variant owns the string from here on and frees it when it is next cleared.
  Reset(value, VT_BSTR)->bstrVal = text;
  return 1;
}

LONG DeviceToHostHexStringConverter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG /*offset*/) {
  DtmLib::BlockEntryLog trace("DeviceToHostHexStringConverter::Convert");
  if (data.empty()) {
    DTM_LOG_ERROR("DeviceToHostInt32Converter::Convert : Data size is 0");
    return 0;
  }
  // Least significant byte first: only the first four bytes reach the low 32 bits.
  std::uint32_t number = 0;
  // The bytes 78 56 34 12 give 0x12345678. Fewer than four leave the upper bytes zero, and the
  // limit of 4 also keeps the shift below the 32 bits of the type.
  for (std::size_t i = 0; i < data.size() && i < 4; ++i) number |= static_cast<std::uint32_t>(data[i]) << (8 * i);
  Reset(value, VT_I4)->lVal = static_cast<LONG>(number);
  return 1;
}

// Only the first byte decides; 0x00 0xFF is false.
LONG DeviceToHostBoolConverter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG /*offset*/) {
  DtmLib::BlockEntryLog trace("DeviceToHostBoolConverter::Convert");
  if (data.empty()) {
    DTM_LOG_ERROR("DeviceToHostBoolConverter::Convert : Data size 0 ");
    return 0;
  }
  // Devices write true as 0x01 or 0xFF (the write direction sends 0xFF): any
  // non-zero byte is true.
  Reset(value, VT_BOOL)->boolVal = data[0] != 0 ? 1 : 0;
  return 1;
}

// Unlike UInt8, this type honours the offset: from 0x0A 0x0B with offset 1 it takes 0x0B, where
// UInt8 would still take 0x0A.
LONG DeviceToHostByteConverter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG offset) {
  DtmLib::BlockEntryLog trace("DeviceToHostByteConverter::Convert");
  if (data.empty()) {
    DTM_LOG_ERROR("DeviceToHostByteConverter::Convert : Data size less than 1");
    return 0;
  }
  if (!HasBytes(data, offset, 1)) {
    DTM_LOG_ERROR("DeviceToHostByteConverter::Convert : Data size less than offset + 1, offset " << offset);
    return 0;
  }
  Reset(value, VT_UI1)->bVal = data[static_cast<std::size_t>(offset)];
  return 1;
}

LONG DeviceToHostUInt8Converter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG /*offset*/) {
  DtmLib::BlockEntryLog trace("DeviceToHostUInt8Converter::Convert");
  if (data.empty()) {
    DTM_LOG_ERROR("DeviceToHostUInt8Converter::Convert : Data size less than 1");
    return 0;
  }
  Reset(value, VT_UI1)->bVal = data[0];
  return 1;
}

LONG DeviceToHostBitString8Converter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG /*offset*/) {
  if (data.empty()) {
    DTM_LOG_ERROR("DeviceToHostBitString8Converter::Convert : Data size less than 1");
    return 0;
  }
  // One byte needs no fold, only its bits reversed: 0x01 is stored as 0x80. Further bytes are
  // ignored.
  Reset(value, VT_UI1)->bVal = ReverseBits(data[0]);
  return 1;
}

LONG DeviceToHostBitString16Converter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG /*offset*/) {
  if (data.size() < 2) {
    DTM_LOG_ERROR("DeviceToHostBitString16Converter::Convert : Data size less than 2");
    return 0;
  }
  // All bytes are folded before the cut to 16 bits, so of a longer answer the last two count, not
  // the first two.
  Reset(value, VT_UI2)->uiVal = static_cast<USHORT>(FoldBitString(data, data.size()));
  return 1;
}

LONG DeviceToHostBitString32Converter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG /*offset*/) {
  DtmLib::BlockEntryLog trace("DeviceToHostBitString32Converter::Convert");
  // No size is demanded here: empty data folds to 0 and is reported as a value, and fewer than
  // four bytes fill the low end.
  Reset(value, VT_UI4)->ulVal = static_cast<ULONG>(FoldBitString(data, data.size()));
  return 1;
}

LONG DeviceToHostBitString64Converter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG /*offset*/) {
  // As with the 32-bit form, empty data gives 0 with a result of 1; the 64-bit fold itself drops
  // whatever exceeds eight bytes.
  Reset(value, VT_UI8)->ullVal = FoldBitString(data, data.size());
  return 1;
}

LONG DeviceToHostDATETIMEConverter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG /*offset*/) {
  DtmLib::BlockEntryLog trace("DeviceToHostDATETIMEConverter::Convert");
  if (data.empty()) {
    DTM_LOG_ERROR("DeviceToHostDATETIMEConverter::Convert : Data size is 0");
    return 0;
  }
  // Seven bytes are the least the fields below index; extra bytes are accepted and ignored.
  if (data.size() < 7) {
    DTM_LOG_ERROR("DeviceToHostDATETIMEConverter::Convert : Data size less than 7");
    return 0;
  }
  // The first two bytes count the milliseconds within the minute, seconds included. Traced whole,
  // E6 78 3B 17 1F 0C 17 is 59000 ms, minute 59, hour 23, day 31, month 12, year 23, giving
  // "12/31/2023 23:59:59".
  const unsigned milliseconds = static_cast<unsigned>(data[0]) << 8 | data[1];
  const int minute = data[2] & 0x3F;
  const int hour = data[3] & 0x1F;
  const int day = data[4] & 0x1F;  // the upper three bits carry the day of the week
  const int month = data[5] & 0x3F;
  const int yearByte = data[6] & 0x7F;
  // Places the two-digit year in its century: 60 becomes 2060 and 61 becomes 1961. The write
  // direction's year window must agree with this split, or a date would read back in another
  // century.
  const int year = yearByte <= 60 ? 2000 + yearByte : 1900 + yearByte;
  // The fraction of a second is dropped. The 16-bit count can reach 65535, so up to 65 seconds may
  // appear in the text.
  const int second = static_cast<int>(milliseconds / 1000);
  // No field is range-tested: the text shows what the device sent.
  wchar_t text[64];
  std::swprintf(text, std::size(text), L"%02d/%02d/%d %02d:%02d:%02d", month, day, year, hour, minute, second);
  StoreText(value, text);
  return 1;
}

LONG DeviceToHostTimeValueConverter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG /*offset*/) {
  DtmLib::BlockEntryLog trace("DeviceToHostTimeValueConverter::Convert");
  if (data.empty()) {
    DTM_LOG_ERROR("DeviceToHostTimeValueConverter::Convert : Data size less than 1");
    return 0;
  }
  // 1/32000 s since 1972-01-01, two's complement (the write direction encodes
  // earlier dates as negative counts); the fraction of a second is dropped
  // towards the earlier second, and the whole seconds are a signed 32-bit count.
  const auto ticks = static_cast<std::int64_t>(Fold(data, 0, data.size()));
  // Division alone would round a negative count up to the later second. For -1 tick it gives 0,
  // and the correction makes it -1, shown as 12/31/1971 23:59:59; exactly -32000 has no remainder
  // and stays -1.
  const std::int64_t wholeSeconds = ticks / 32000 - (ticks % 32000 < 0 ? 1 : 0);
  // Going through the unsigned type keeps the low 32 bits, so a count beyond the signed range
  // wraps. The write direction refuses dates outside that same range.
  const auto seconds = static_cast<std::int32_t>(static_cast<std::uint32_t>(wholeSeconds));
  StoreText(value, FormatDateTime(kTimeValueEpoch, seconds));
  return 1;
}

LONG DeviceToHostTimeConverter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG /*offset*/) {
  DtmLib::BlockEntryLog trace("DeviceToHostTimeConverter::Convert");
  if (data.empty()) {
    DTM_LOG_ERROR("DeviceToHostTimeConverter::Convert : Data size less than 1");
    return 0;
  }
  if (data.size() < 6) {
    DTM_LOG_ERROR("DeviceToHostTimeConverter::Convert : Data size less than 6");
    return 0;
  }
  // Milliseconds since midnight, little-endian, the top four bits unused.
  const std::uint32_t milliseconds = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                                     static_cast<std::uint32_t>(data[2]) << 16 |
                                     static_cast<std::uint32_t>(data[3] & 0x0F) << 24;
  // Days since 1984-01-01, low byte first. The bytes 00 2E 93 02 01 00 hold 43200000 ms and day 1,
  // which reads as "01/02/1984 12:00:00".
  const std::int64_t days = static_cast<std::int64_t>(data[4]) | static_cast<std::int64_t>(data[5]) << 8;
  // 28 bits can hold 268435 seconds, more than three days. The remainder keeps the value within
  // what FormatTimeOfDay expects; the surplus days are not added to the date.
  const std::int64_t secondOfDay = milliseconds / 1000 % 86400;
  StoreText(value, FormatDate(CivilFromDays(DaysFromCivil(kTimeEpoch) + days)) + L" " + FormatTimeOfDay(secondOfDay));
  return 1;
}

LONG DeviceToHostDurationConverter::Convert(const std::vector<BYTE>& data, VARIANT* value, LONG /*offset*/) {
  DtmLib::BlockEntryLog trace("DeviceToHostDurationConverter::Convert");
  if (data.empty()) {
    DTM_LOG_ERROR("DeviceToHostDurationConverter::Convert : Data size less than 1");
    return 0;
  }
  if (data.size() < 6) {
    DTM_LOG_ERROR("DeviceToHostDurationConverter::Convert : Data size less than 6");
    return 0;
  }
  // Only the last two of the six bytes carry the value, low byte first: 0x2C in byte 4 and 0x01 in
  // byte 5 give 300. The first four are ignored here, and the write direction sends them as zero.
  Reset(value, VT_UI8)->ullVal = static_cast<ULONGLONG>(data[5]) << 8 | data[4];
  return 1;
}

// Each call builds a fresh set that the caller owns. The names and their order are the same as in
// CreateHostToDeviceConverters, so a type added or renamed here needs the same change there to
// remain both readable and writable.
DeviceToHostConverterTable CreateDeviceToHostConverters() {
  DeviceToHostConverterTable table;
  auto add = [&table](const wchar_t* name, std::unique_ptr<DtmLib::DeviceToHostConverter> converter) {
    table.emplace_back(name, std::move(converter));
  };
  add(L"UInt8", std::make_unique<DeviceToHostUInt8Converter>());
  add(L"Int16", std::make_unique<DeviceToHostInt16Converter>());
  add(L"UInt16", std::make_unique<DeviceToHostUInt16Converter>());
  add(L"Int32", std::make_unique<DeviceToHostInt32Converter>());
  add(L"UInt32", std::make_unique<DeviceToHostUInt32Converter>());
  add(L"Int64", std::make_unique<DeviceToHostInt64Converter>());
  add(L"UInt64", std::make_unique<DeviceToHostUInt64Converter>());
  add(L"String", std::make_unique<DeviceToHostStringConverter>());
  add(L"Float", std::make_unique<DeviceToHostFloatConverter>());
  add(L"Byte", std::make_unique<DeviceToHostByteConverter>());
  add(L"Bool", std::make_unique<DeviceToHostBoolConverter>());
  add(L"HexString", std::make_unique<DeviceToHostHexStringConverter>());
  add(L"BitString8", std::make_unique<DeviceToHostBitString8Converter>());
  add(L"BitString16", std::make_unique<DeviceToHostBitString16Converter>());
  add(L"BitString32", std::make_unique<DeviceToHostBitString32Converter>());
  add(L"BitString64", std::make_unique<DeviceToHostBitString64Converter>());
  add(L"Date_Time", std::make_unique<DeviceToHostDATETIMEConverter>());
  add(L"Time_Value", std::make_unique<DeviceToHostTimeValueConverter>());
  add(L"Time", std::make_unique<DeviceToHostTimeConverter>());
  add(L"Duration", std::make_unique<DeviceToHostDurationConverter>());
  return table;
}

}  // namespace FieldbusLib
