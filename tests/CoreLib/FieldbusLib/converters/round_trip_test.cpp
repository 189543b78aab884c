// Both directions together: a value written and read back is the value, and
// bytes read and written back are the bytes - so a read-modify-write of one
// bit leaves the others where they were.
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "tests/CoreLib/FieldbusLib/converters/converter_test_support.h"

namespace {

using converter_test::Bytes;
using converter_test::Converters;
using converter_test::SameValue;

// One row of the host-to-device table. readBack is filled only where the value that returns
// differs from the one written: "Tag 7" written into 8 bytes comes back as "Tag 7   ", padded with
// three blanks to the full length.
struct HostCase {
  const wchar_t* type;
  LONG length;
  com::Variant value;
  com::Variant readBack;  // VT_EMPTY: the value itself
};

TEST(ConverterRoundTrip, HostToDeviceToHostGivesTheValueBackForEveryType) {
  const float infinity = std::numeric_limits<float>::infinity();
  // Many values sit at an edge of their type: 200 does not fit a signed byte, -32768 is the lowest
  // 16-bit number, and 0xFFFFFFF0 would turn negative if it were taken as signed. The BitString16
  // rows set the lowest bit, the highest bit, and with 0x0180 bits 7 and 8, which lie on either
  // side of the byte boundary.
  const HostCase cases[] = {
      {L"UInt8", 1, com::Variant::UI1(200), {}},
      {L"Int16", 2, com::Variant::I2(-32768), {}},
      {L"UInt16", 2, com::Variant::UI2(65535), {}},
      {L"Int32", 4, com::Variant::I4(std::numeric_limits<LONG>::min()), {}},
      {L"UInt32", 4, com::Variant::UI4(0xFFFFFFF0u), {}},
      {L"Int64", 8, com::Variant::I8(-5000000000000LL), {}},
      {L"UInt64", 8, com::Variant::UI8(0xFEDCBA9876543210ull), {}},
      {L"String", 8, com::Variant::Str(L"Tag 7"), com::Variant::Str(L"Tag 7   ")},
      {L"String", 4, com::Variant::Str(L"\u00E9t\u20AC!"), {}},
      {L"Float", 4, com::Variant::R4(10.0f), {}},
      {L"Float", 4, com::Variant::R4(-2.5e-7f), {}},
      {L"Float", 4, com::Variant::R4(-infinity), {}},
      {L"Float", 4, com::Variant::R4(std::numeric_limits<float>::quiet_NaN()), {}},
      {L"Byte", 1, com::Variant::UI1(0x7F), {}},
      {L"Bool", 1, com::Variant::Bool(true), converter_test::BoolValue(1)},
      {L"Bool", 1, converter_test::BoolValue(1), {}},
      {L"Bool", 1, converter_test::BoolValue(0), {}},
      {L"HexString", 4, com::Variant::I4(0x04030201), {}},
      {L"HexString", 4, com::Variant::I4(-2), {}},
      {L"BitString8", 1, com::Variant::UI1(0xA0), {}},
      {L"BitString16", 2, com::Variant::UI2(0x0001), {}},
      {L"BitString16", 2, com::Variant::UI2(0x8000), {}},
      {L"BitString16", 2, com::Variant::UI2(0x0180), {}},
      {L"BitString32", 4, com::Variant::UI4(0x12345678u), {}},
      {L"BitString64", 8, com::Variant::UI8(0x0123456789ABCDEFull), {}},
      {L"Date_Time", 7, com::Variant::Str(L"08/20/2015 21:17:51"), {}},
      {L"Date_Time", 7, com::Variant::Str(L"01/01/1961 00:00:00"), {}},
      {L"Date_Time", 7, com::Variant::Str(L"12/31/2060 23:59:59"), {}},
      {L"Time_Value", 8, com::Variant::Str(L"08/20/2015 21:17:51"), {}},
      {L"Time_Value", 8, com::Variant::Str(L"01/19/2040 03:14:07"), {}},
      {L"Time_Value", 8, com::Variant::Str(L"02/29/1960 12:00:00"), {}},
      {L"Time", 6, com::Variant::Str(L"08/20/2015 21:17:51"), {}},
      {L"Time", 6, com::Variant::Str(L"06/06/2163 23:59:59"), {}},  // the last day of the 16-bit count
      // A year of two digits comes back as the year it stands for.
      {L"Time", 6, com::Variant::Str(L"1/1/20 10:00:00"), com::Variant::Str(L"01/01/2020 10:00:00")},
      {L"Time_Value", 8, com::Variant::Str(L"1/1/20 10:00:00"), com::Variant::Str(L"01/01/2020 10:00:00")},
      {L"Time_Value", 8, com::Variant::Str(L"7/4/99 1:2:3"), com::Variant::Str(L"07/04/1999 01:02:03")},
      {L"Duration", 6, com::Variant::UI8(0), {}},
      {L"Duration", 6, com::Variant::UI8(32767), {}},
      {L"Duration", 6, com::Variant::UI8(65535), {}},
  };
  Converters converters;
  std::set<std::wstring> covered;
  for (const HostCase& c : cases) {
    // c must stay a reference into cases, because the row number is its address minus the start of
    // the array. A copy would make the subtraction meaningless.
    SCOPED_TRACE(platform::Narrow(c.type) + " case " + std::to_string(&c - cases));
    covered.insert(c.type);
    DtmLib::HostToDeviceConverter* writer = converters.Write(c.type);
    // The length is set again for each row, because the same type appears with different lengths:
    // String is written with 8 bytes and then with 4.
    writer->SetLength(c.length);
    Bytes bytes;
    // Convert reports success as 1, not as S_OK, which is 0. A failed ASSERT ends the whole test,
    // so the later rows and the coverage check do not run.
    ASSERT_EQ(writer->Convert(c.value, &bytes), 1);
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(c.length));
    com::Variant back;
    ASSERT_EQ(converters.Read(c.type)->Convert(bytes, back.get(), 0), 1);
    // The comparison goes through SameValue because one row holds a NaN, which a plain == would
    // call unequal to itself.
    EXPECT_TRUE(SameValue(c.readBack.vt() == VT_EMPTY ? c.value.raw() : c.readBack.raw(), back.raw()));
  }
  // Walks the table of writers and fails for a type that no row used, so a newly added writer
  // needs a row in cases.
  for (const auto& [name, converter] : converters.WriteTable()) {
    EXPECT_TRUE(covered.count(name)) << platform::Narrow(name) << " has no round trip";
  }
}

// Starts from device bytes, including ones that a host value would not normally produce. The Float
// row is a NaN with its lowest bit set, and Bool starts from 0xFF, so neither may be normalized on
// the way.
TEST(ConverterRoundTrip, DeviceToHostToDeviceGivesTheBytesBack) {
  const struct {
    const wchar_t* type;
    Bytes bytes;
  } cases[] = {
      {L"Int16", {0xFF, 0x38}},
      {L"UInt32", {0x80, 0x00, 0x00, 0x01}},
      {L"Float", {0x7F, 0xC0, 0x00, 0x01}},
      {L"Bool", {0xFF}},
      {L"Bool", {0x00}},
      {L"HexString", {0x01, 0x02, 0x03, 0x04}},
      {L"BitString8", {0x05}},
      {L"BitString16", {0x80, 0x01}},
      {L"BitString16", {0x00, 0x80}},
      {L"BitString32", {0x12, 0x34, 0x56, 0x78}},
      {L"BitString64", {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
      {L"Date_Time", {0xC7, 0x38, 0x11, 0x15, 0x14, 0x08, 0x0F}},
      {L"Time_Value", {0x00, 0x00, 0x28, 0x13, 0xB2, 0xE8, 0x83, 0x00}},
      {L"Time", {0x18, 0xE8, 0x91, 0x04, 0x22, 0x2D}},
      {L"Duration", {0x00, 0x00, 0x00, 0x00, 0x34, 0x92}},
      {L"String", {0x41, 0xE9, 0x80, 0x20}},
  };
  Converters converters;
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.type) + " case " + std::to_string(&c - cases));
    com::Variant value;
    ASSERT_EQ(converters.Read(c.type)->Convert(c.bytes, value.get(), 0), 1);
    DtmLib::HostToDeviceConverter* writer = converters.Write(c.type);
    // The length comes from the bytes that were read, so the four-byte String must return as four
    // bytes, including its last byte 0x20, a blank.
    writer->SetLength(static_cast<LONG>(c.bytes.size()));
    Bytes back;
    ASSERT_EQ(writer->Convert(value, &back), 1);
    EXPECT_EQ(back, c.bytes);
  }
}

TEST(ConverterRoundTrip, ReadModifyWriteOfOneBitKeepsTheOthers) {
  Converters converters;
  const Bytes device = {0x80, 0x01};  // two bits set
  com::Variant value;
  ASSERT_EQ(converters.Read(L"BitString16")->Convert(device, value.get(), 0), 1);
  // Changes the number inside the variant directly, which relies on the read having delivered a
  // 16-bit unsigned value.
  value.get()->uiVal |= 0x0002;  // set host bit 1: the second byte's bit 6
  Bytes written;
  ASSERT_EQ(converters.Write(L"BitString16")->Convert(value, &written), 1);
  // The first byte stays 0x80, and the second becomes 0x01 | 0x40 = 0x41. No SetLength was called
  // here, so the converter has to give two bytes without it.
  EXPECT_EQ(written, (Bytes{0x80, 0x41}));
}

}  // namespace
