// The read-direction converters of the FF data types, one stateless class per
// type name, and the table that enters one object of each under its name.
//
// Encodings: big-endian, except "HexString" (least significant byte first),
// "Time" and "Duration" (little-endian fields). Bit strings number their bits
// so that bit j (0 = least significant) of byte i of an n-byte string is host
// bit 8*(n-1-i) + (7-j); the write direction uses the same numbering, so a
// value read, changed and written back keeps every other bit where it was.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/FieldbusLib/Converters/DeviceToHostConverter.h"

namespace FieldbusLib {

#define FIELDBUS_DEVICE_TO_HOST_CONVERTER(Name)                                          \
  class Name final : public DtmLib::DeviceToHostConverter {                              \
   public:                                                                               \
    LONG Convert(const std::vector<BYTE>& data, VARIANT* value, LONG offset) override; \
  }

// "Int16": b[offset..offset+1], VT_I2.
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostInt16Converter);
// "UInt16": b[offset..offset+1], VT_UI2.
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostUInt16Converter);
// "Int32" / "UInt32": all bytes folded, low 32 bits, VT_I4 / VT_UI4.
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostInt32Converter);
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostUInt32Converter);
// "Int64" / "UInt64": all bytes folded, VT_I8 / VT_UI8.
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostInt64Converter);
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostUInt64Converter);
// "Float": exactly four bytes, IEEE 754 single precision, VT_R4.
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostFloatConverter);
// "String": the bytes up to the first zero byte as Windows-1252 text, VT_BSTR.
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostStringConverter);
// "HexString": the bytes least significant first, low 32 bits, VT_I4.
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostHexStringConverter);
// "Bool": b[0] non-zero is true; VT_BOOL holding 1 or 0.
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostBoolConverter);
// "Byte": b[offset], "UInt8": b[0]; VT_UI1.
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostByteConverter);
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostUInt8Converter);
// "BitString8/16/32/64": VT_UI1 / VT_UI2 / VT_UI4 / VT_UI8 in the numbering above.
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostBitString8Converter);
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostBitString16Converter);
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostBitString32Converter);
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostBitString64Converter);
// "Date_Time" (7 bytes), "Time_Value" (1/32 ms since 1972), "Time" (6 bytes):
// VT_BSTR "mm/dd/yyyy HH:MM:SS".
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostDATETIMEConverter);
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostTimeValueConverter);
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostTimeConverter);
// "Duration": b[5]*256 + b[4] of six bytes, VT_UI8.
FIELDBUS_DEVICE_TO_HOST_CONVERTER(DeviceToHostDurationConverter);

#undef FIELDBUS_DEVICE_TO_HOST_CONVERTER

// One new object of every read-direction converter under its FF type name, in
// the order the data source enters them ("UInt8" ... "Duration").
using DeviceToHostConverterTable =
    std::vector<std::pair<std::wstring, std::unique_ptr<DtmLib::DeviceToHostConverter>>>;
DeviceToHostConverterTable CreateDeviceToHostConverters();

}  // namespace FieldbusLib
