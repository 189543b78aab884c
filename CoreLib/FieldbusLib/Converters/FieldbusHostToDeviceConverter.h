// The write-direction converters of the FF data types, one class per type
// name, and the table that enters one object of each under its name. Each is
// the exact inverse of the read-direction converter of its type (see
// FieldbusDeviceToHostConverter.h), except where the device encoding cannot
// hold the host value: then the value is refused and no bytes are written.
//
// Common rules: an object reference (VT_UNKNOWN) is refused. The value is
// changed to the converter's target type with the automation rules; when that
// change fails, an integer value is written modulo 2^N (N the target's width -
// a UInt16 bit string above 0x7FFF given as a wider integer, say) and any
// other value is refused.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/FieldbusLib/Converters/HostToDeviceConverter.h"

namespace FieldbusLib {

#define FIELDBUS_HOST_TO_DEVICE_CONVERTER(Name)                         \
  class Name final : public DtmLib::HostToDeviceConverter {             \
   public:                                                              \
    LONG Convert(com::Variant value, std::vector<BYTE>* data) override; \
  }

// "Int16", "UInt16", "Int32", "UInt32", "Int64": 2, 2, 4, 4, 8 bytes, most significant first.
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceInt16Converter);
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceUInt16Converter);
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceInt32Converter);
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceUInt32Converter);
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceInt64Converter);
// "UInt64": 8 bytes, most significant first; an empty value is refused.
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceUInt64Converter);
// "Float": IEEE 754 single precision, most significant first. Text that is no
// number may name an infinity ("1.#INF", "-1.#INF") or a NaN ("NAN", "QNB");
// any other text is refused.
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceFloatConverter);
// "String": Windows-1252 bytes up to the first zero character ("?" for a
// character the code page lacks), blank-filled to the length when one is set;
// a text longer than that length is refused (nothing appended, result 0).
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceStringConverter);
// False for a date text whose year the "Date_Time" converter would write as
// another year (a year of three or more than four digits, or a four-digit
// year outside the years its year byte reads back as), or that it cannot
// read at all: such a text is refused by the converter, and a page checks it
// with this before writing.
bool DateTimeTextKeepsItsYear(const std::wstring& text);
// "Bool": 0xFF for true, 0x00 for false.
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceBoolConverter);
// "Byte", "UInt8": one byte.
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceByteConverter);
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceUInt8Converter);
// "BitString8/16/32/64": 1, 2, 4, 8 bytes in the read direction's bit numbering.
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceBitString8Converter);
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceBitString16Converter);
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceBitString32Converter);
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceBitString64Converter);
// "Date_Time" (7 bytes), "Time_Value" (8), "Time" (6): from the text
// "mm/dd/yyyy HH:MM:SS" ("-" also separates the date; each field read from
// its own place, see DateTimeText.h) or from a VT_DATE. A year of one or two
// digits is the same year for all three: one of 1961-2060, as the date's year
// byte holds it ("1/1/20" is 2020). A text that cannot be read, or whose field
// does not fit its byte, is refused, and so is a date the type cannot hold,
// never written as another: Date_Time the years 1961-2060, Time_Value the
// seconds of a signed 32-bit count from 1972 (12/13/1903 20:45:52 to
// 01/19/2040 03:14:07), Time the days of a 16-bit count from 1984
// (01/01/1984 to 06/06/2163).
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceDATETIMEConverter);
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceTimeValueConverter);
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceTimeConverter);
// The first and last date and time the "Date_Time", "Time_Value" or "Time"
// encoding holds, as the read direction shows them ("01/01/1984 00:00:00 to
// 06/06/2163 23:59:59"); empty for any other type.
std::wstring DateTimeSpan(const std::wstring& type);
// "Duration": 0x00 0x00 0x00 0x00, low byte, high byte of a value 0..65535.
FIELDBUS_HOST_TO_DEVICE_CONVERTER(HostToDeviceDurationConverter);

#undef FIELDBUS_HOST_TO_DEVICE_CONVERTER

// "HexString": the value least significant byte first, in the parameter's
// length (four bytes when none is set; bytes beyond the fourth are 0). When a
// bit number (one-based, 1..32) is set, that bit of the value is inverted
// before writing; unset (0) inverts nothing.
class HostToDeviceHexStringConverter final : public DtmLib::HostToDeviceConverter {
 public:
  LONG Convert(com::Variant value, std::vector<BYTE>* data) override;

  void SetBitNumber(USHORT bitNumber) { _bitNumber = bitNumber; }
  USHORT GetBitNumber() const { return _bitNumber; }

 private:
  USHORT _bitNumber = 0;
};

// One new object of every write-direction converter under its FF type name, in
// the order the data source enters them ("UInt8" ... "Duration").
using HostToDeviceConverterTable =
    std::vector<std::pair<std::wstring, std::unique_ptr<DtmLib::HostToDeviceConverter>>>;
HostToDeviceConverterTable CreateHostToDeviceConverters();

}  // namespace FieldbusLib
