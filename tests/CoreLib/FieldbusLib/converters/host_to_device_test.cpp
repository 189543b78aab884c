// The write direction: the byte vectors of every FF type, the values each
// converter refuses, and the state the write command sets (length, bit number).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>

#include "platform/com/oledate.h"
#include "platform/com/unknown.h"
#include "tests/CoreLib/FieldbusLib/converters/converter_test_support.h"
#include "tests/support/DtmLogCapture.h"

namespace {

using converter_test::Bytes;
using converter_test::Converters;

// Adds nothing to IUnknown: it exists only so that a variant can carry an object, which has no
// number, text or date to convert.
class Counted : public com::ComObject<IUnknown> {};

// Gives a variant of type VT_UNKNOWN, the 13 quoted in the String refusal. The local pointer ends
// with this function, so the variant has to keep the object alive by itself.
com::Variant ObjectValue() {
  com::ComPtr<Counted> object = com::MakeObject<Counted>();
  return com::Variant::Unknown(object.get());
}

// Gives a real date variant, so the date converters are also tried without text parsing. The
// result of MakeDate is dereferenced with no check, so the fields passed must form a date it
// accepts.
com::Variant DateValue(int year, int month, int day, int hour, int minute, int second) {
  return com::Variant::Date(*com::MakeDate({year, month, day, hour, minute, second}));
}

// Converts with the length set as the write command sets it; bytes already in
// the vector stay in front of the new ones.
LONG Write(const Converters& converters, const wchar_t* type, const com::Variant& value, LONG length, Bytes* out) {
  DtmLib::HostToDeviceConverter* converter = converters.Write(type);
  // ASSERT_NE cannot be used in a function that returns a value, so the run goes on after a null
  // here; the type names in the tables must be ones that Converters knows.
  EXPECT_NE(converter, nullptr);
  // The length is state of the converter and stays there between calls, so it is set before each
  // Convert and no case depends on the one before it.
  converter->SetLength(length);
  return converter->Convert(value, out);
}

// One accepted value: the type name picks the converter, and expected lists only the new bytes,
// without those already in the vector.
struct WriteCase {
  const wchar_t* type;
  com::Variant value;
  // The item's size in bytes. With 0 a String is written without padding ("AB" gives two bytes),
  // while a HexString gives the four bytes of its integer.
  LONG length;
  Bytes expected;
};

// Integers go out high byte first: -200 is 0xFF38 and gives FF 38. Bit strings keep that byte
// order but mirror the bits inside each byte: 0x9C40 gives 39 02. HexString goes low byte first
// and fills up with zeros: 513 is 0x0201 and gives 01 02, then 00 00 at length 4. A String is
// filled up with spaces and ends at an embedded null character, so "A\0B" at length 3 gives 41 20
// 20.
TEST(HostToDeviceConverters, ConvertEveryVectorOfEveryType) {
  const float infinity = std::numeric_limits<float>::infinity();
  // How the date rows are worked out for 08/20/2015 21:17:51. Date_Time starts with the
  // milliseconds of the minute, 51000 or 0xC738, then minute, hour, day, month and the year modulo
  // 100. Time_Value counts 32000 units a second from 01/01/1972, so one second earlier is -32000,
  // ending in 83 00. Time holds 76671000 ms since midnight (0x0491E818) and 11554 days since
  // 01/01/1984 (0x2D22), both low byte first.
  const WriteCase cases[] = {
      {L"Int16", com::Variant::I2(-200), 2, {0xFF, 0x38}},
      {L"Int16", com::Variant::Str(L"300"), 2, {0x01, 0x2C}},
      {L"Int16", com::Variant::I4(40000), 2, {0x9C, 0x40}},  // an integer too wide keeps its low 16 bits
      {L"UInt16", com::Variant::I4(65336), 2, {0xFF, 0x38}},
      {L"Int32", com::Variant::I4(0x12345678), 4, {0x12, 0x34, 0x56, 0x78}},
      {L"Int32", com::Variant(), 4, {0x00, 0x00, 0x00, 0x00}},
      {L"UInt32", com::Variant::UI4(0xFFFFFF9Cu), 4, {0xFF, 0xFF, 0xFF, 0x9C}},
      {L"Int64", com::Variant::I4(-100), 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x9C}},
      {L"UInt64", com::Variant::UI8(0x0123456789ABCDEFull), 8, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
      {L"UInt64", com::Variant::I4(-1), 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {L"Float", com::Variant::R4(10.0f), 4, {0x41, 0x20, 0x00, 0x00}},
      {L"Float", com::Variant::R8(-2.5), 4, {0xC0, 0x20, 0x00, 0x00}},
      {L"Float", com::Variant::Str(L"-2.5"), 4, {0xC0, 0x20, 0x00, 0x00}},
      {L"Float", com::Variant::R4(infinity), 4, {0x7F, 0x80, 0x00, 0x00}},
      {L"Float", com::Variant::Str(L"1.#INF"), 4, {0x7F, 0x80, 0x00, 0x00}},
      {L"Float", com::Variant::Str(L"-1.#INF00"), 4, {0xFF, 0x80, 0x00, 0x00}},
      {L"Float", com::Variant::Str(L"1.#qnb"), 4, {0x7F, 0xC0, 0x00, 0x00}},
      {L"Float", com::Variant::Str(L"nan"), 4, {0x7F, 0xC0, 0x00, 0x00}},
      {L"String", com::Variant::Str(L"AB"), 8, {0x41, 0x42, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
      {L"String", com::Variant::Str(L"ABCDEFGH"), 8, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48}},
      {L"String", com::Variant::Str(L"AB"), 0, {0x41, 0x42}},
      {L"String", com::Variant::Str(std::wstring(L"A\0B", 3)), 3, {0x41, 0x20, 0x20}},
      {L"String", com::Variant::Str(L"\u00E9\u20AC"), 3, {0xE9, 0x80, 0x20}},
      {L"String", com::Variant::I4(42), 3, {0x34, 0x32, 0x20}},
      {L"Bool", com::Variant::Bool(true), 1, {0xFF}},
      {L"Bool", com::Variant::Bool(false), 1, {0x00}},
      {L"Bool", converter_test::BoolValue(0x0100), 1, {0xFF}},  // any non-zero VARIANT_BOOL is true
      {L"Bool", com::Variant::Str(L"True"), 1, {0xFF}},
      {L"Byte", com::Variant::I4(200), 1, {0xC8}},
      {L"UInt8", com::Variant::Str(L"7"), 1, {0x07}},
      {L"BitString8", com::Variant::UI1(0x01), 1, {0x80}},
      {L"BitString8", com::Variant::UI1(0xA0), 1, {0x05}},
      // Bit strings: the inverse of the read direction (0x80 0x01 reads as 0x0180).
      {L"BitString16", com::Variant::UI2(0x0180), 2, {0x80, 0x01}},
      {L"BitString16", com::Variant::UI2(0x0001), 2, {0x00, 0x80}},
      {L"BitString16", com::Variant::UI2(0x8000), 2, {0x01, 0x00}},
      {L"BitString16", com::Variant::Str(L"40000"), 2, {0x39, 0x02}},  // 0x9C40
      {L"BitString16", com::Variant::I4(0x18000), 2, {0x01, 0x00}},    // an integer too wide keeps its low bits
      {L"BitString32", com::Variant::UI4(1), 4, {0x00, 0x00, 0x00, 0x80}},
      {L"BitString32", com::Variant::UI4(0x01000080u), 4, {0x80, 0x00, 0x00, 0x01}},
      {L"BitString64", com::Variant::UI8(0x8000000000000001ull), 8, {0x01, 0, 0, 0, 0, 0, 0, 0x80}},
      {L"BitString64", com::Variant::I4(1), 8, {0, 0, 0, 0, 0, 0, 0, 0x80}},
      {L"HexString", com::Variant::I4(0x04030201), 4, {0x01, 0x02, 0x03, 0x04}},
      {L"HexString", com::Variant::I4(513), 2, {0x01, 0x02}},
      {L"HexString", com::Variant::I4(513), 0, {0x01, 0x02, 0x00, 0x00}},
      {L"HexString", com::Variant::I4(-1), 5, {0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
      {L"Date_Time", com::Variant::Str(L"08/20/2015 21:17:51"), 7, {0xC7, 0x38, 0x11, 0x15, 0x14, 0x08, 0x0F}},
      {L"Date_Time", com::Variant::Str(L"8-20-2015 21:17:51"), 7, {0xC7, 0x38, 0x11, 0x15, 0x14, 0x08, 0x0F}},
      {L"Date_Time", com::Variant::Str(L"08/20/15 21:17:51"), 7, {0xC7, 0x38, 0x11, 0x15, 0x14, 0x08, 0x0F}},
      {L"Date_Time", com::Variant::Str(L"12/31/1999 23:59:59"), 7, {0xE6, 0x78, 0x3B, 0x17, 0x1F, 0x0C, 0x63}},
      // The ends of the years the year byte reads back (1961 and 2060) and a two-digit year.
      {L"Date_Time", com::Variant::Str(L"01/01/1961 00:00:00"), 7, {0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x3D}},
      {L"Date_Time", com::Variant::Str(L"12/31/2060 00:00:00"), 7, {0x00, 0x00, 0x00, 0x00, 0x1F, 0x0C, 0x3C}},
      {L"Date_Time", com::Variant::Str(L"12/31/99 23:59:59"), 7, {0xE6, 0x78, 0x3B, 0x17, 0x1F, 0x0C, 0x63}},
      {L"Date_Time", DateValue(2015, 8, 20, 21, 17, 51), 7, {0xC7, 0x38, 0x11, 0x15, 0x14, 0x08, 0x0F}},
      {L"Time_Value", com::Variant::Str(L"08/20/2015 21:17:51"), 8, {0x00, 0x00, 0x28, 0x13, 0xB2, 0xE8, 0x83, 0x00}},
      {L"Time_Value", com::Variant::Str(L"01/01/1972 00:00:00"), 8, {0, 0, 0, 0, 0, 0, 0, 0}},
      {L"Time_Value", com::Variant::Str(L"12/31/1971 23:59:59"), 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x83, 0x00}},
      {L"Time_Value", DateValue(2015, 8, 20, 21, 17, 51), 8, {0x00, 0x00, 0x28, 0x13, 0xB2, 0xE8, 0x83, 0x00}},
      // A year of two digits is the year a Date_Time holds for it: 15 is 2015, 71 is 1971.
      {L"Time_Value", com::Variant::Str(L"08/20/15 21:17:51"), 8, {0x00, 0x00, 0x28, 0x13, 0xB2, 0xE8, 0x83, 0x00}},
      {L"Time_Value", com::Variant::Str(L"12/31/71 23:59:59"), 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x83, 0x00}},
      {L"Time_Value", com::Variant::Str(L"1/19/40 3:14:7"), 8, {0x00, 0x00, 0x3E, 0x7F, 0xFF, 0xFF, 0x83, 0x00}},
      {L"Time", com::Variant::Str(L"08/20/2015 21:17:51"), 6, {0x18, 0xE8, 0x91, 0x04, 0x22, 0x2D}},
      {L"Time", DateValue(2015, 8, 20, 21, 17, 51), 6, {0x18, 0xE8, 0x91, 0x04, 0x22, 0x2D}},
      {L"Time", com::Variant::Str(L"08/20/15 21:17:51"), 6, {0x18, 0xE8, 0x91, 0x04, 0x22, 0x2D}},
      {L"Time", com::Variant::Str(L"1/1/20 10:00:00"), 6, {0x00, 0x51, 0x25, 0x02, 0x5D, 0x33}},
      {L"Time", com::Variant::Str(L"1/1/84 0:0:0"), 6, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // its first day
      {L"Duration", com::Variant::I4(16), 6, {0x00, 0x00, 0x00, 0x00, 0x10, 0x00}},
      {L"Duration", com::Variant::Str(L"65535"), 6, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF}},
  };
  Converters converters;
  for (const WriteCase& c : cases) {
    // c must stay a reference into the array, since the row number is its address less that of the
    // first row; a copy would make it meaningless.
    SCOPED_TRACE(platform::Narrow(c.type) + " case " + std::to_string(&c - cases));
    Bytes bytes = {0xAA};  // earlier parameters of the request stay in front
    EXPECT_EQ(Write(converters, c.type, c.value, c.length, &bytes), 1);
    // Sized for the earlier byte plus the new ones and filled with 0xAA; the copy then overwrites
    // from index 1 on, which leaves 0xAA at index 0.
    Bytes expected(1 + c.expected.size(), 0xAA);
    std::copy(c.expected.begin(), c.expected.end(), expected.begin() + 1);
    EXPECT_EQ(bytes, expected);
  }
}

// One refused value. There is no length here, because the loop gives 8 to every row, whatever its
// type.
struct WriteRefusal {
  const wchar_t* type;
  com::Variant value;
  // Compared as the start of the entry only, so a row can leave out the hr value that follows the
  // text.
  const char* error;  // the one error entry, or null for a silent refusal
};

// A refusal has three parts: Convert returns 0, the vector keeps just the bytes it had, and the
// log gets one error or, for the rows with null, none.
TEST(HostToDeviceConverters, RefuseValuesTheEncodingCannotHoldAndWriteNothing) {
  // The kind of value matters as well as its size: Int16 refuses the double 40000.0, though it
  // cuts the integer 40000 to its low 16 bits. The digits of a year count too: Date_Time takes
  // "99" as 1999 but refuses "099", and Time takes "20" as 2020 but reads "0020" as the year 20,
  // long before 1984. An empty variant is refused by UInt64, BitString64 and String without an
  // error entry, while Int32 writes it as zero.
  const WriteRefusal cases[] = {
      {L"Int16", ObjectValue(), nullptr},
      {L"Int16", com::Variant::Str(L"abc"), "HostToDeviceInt16Converter::Convert VariantChangeType Failed hr = "},
      {L"Int16", com::Variant::R8(40000.0), "HostToDeviceInt16Converter::Convert VariantChangeType Failed hr = "},
      {L"UInt32", com::Variant::Null(), "HostToDeviceUInt32Converter::Convert VariantChangeType Failed hr = "},
      {L"UInt64", com::Variant(), nullptr},
      {L"UInt64", com::Variant::Str(L"x"), "HostToDeviceUInt64Converter::Convert VariantChangeType Failed hr = "},
      {L"BitString64", com::Variant(), nullptr},
      {L"Float", ObjectValue(), nullptr},
      {L"Float", com::Variant::Str(L"twelve"), "HostToDeviceFloatConverter::Convert the text is no number: twelve"},
      {L"Float", com::Variant::Null(), "HostToDeviceFloatConverter::Convert value of type 1 is no number"},
      {L"String", com::Variant(), nullptr},
      {L"String", ObjectValue(), "HostToDeviceStringConverter::Convert value of type 13 is no text"},
      // A text longer than the item is refused, not cut to the item's size.
      {L"String", com::Variant::Str(L"ABCDEFGHI"), "HostToDeviceStringConverter::Convert the text has 9 characters; the item holds 8"},
      {L"String", com::Variant::Str(std::wstring(120000, L'x')), "HostToDeviceStringConverter::Convert the text has 120000 characters; the item holds 8"},
      // A character outside the device's code page is refused, not written as another one.
      {L"String", com::Variant::Str(L"A\u65E5"), "HostToDeviceStringConverter::Convert the character U+65E5 has no byte in the device's code page"},
      {L"String", com::Variant::Str(L"\u0100"), "HostToDeviceStringConverter::Convert the character U+0100 has no byte in the device's code page"},
      {L"String", com::Variant::Str(L"\U0001F600"), "HostToDeviceStringConverter::Convert the character U+1F600 has no byte in the device's code page"},
      // A year the year byte would carry as another year.
      {L"Date_Time", com::Variant::Str(L"12/31/099 23:59:59"), "HostToDeviceDATETIMEConverter::Convert the year 99 is not one the device can hold as given"},
      {L"Date_Time", com::Variant::Str(L"12/31/2099 23:59:59"), "HostToDeviceDATETIMEConverter::Convert the year 2099 is not one the device can hold as given"},
      {L"Date_Time", com::Variant::Str(L"12/31/1960 23:59:59"), "HostToDeviceDATETIMEConverter::Convert the year 1960 is not one the device can hold as given"},
      {L"Date_Time", com::Variant::Str(L"12/31/20099 23:59:59"), "HostToDeviceDATETIMEConverter::Convert the year 20099 is not one the device can hold as given"},
      {L"Date_Time", DateValue(2099, 12, 31, 23, 59, 59), "HostToDeviceDATETIMEConverter::Convert the year 2099 is not one the device can hold as given"},
      {L"Bool", com::Variant::Str(L"maybe"), "HostToDeviceBoolConverter::Convert VariantChangeType Failed hr = "},
      {L"HexString", ObjectValue(), nullptr},
      {L"BitString16", com::Variant::Str(L"-1"), "HostToDeviceBitString16Converter::Convert VariantChangeType Failed hr = "},
      {L"Duration", com::Variant::I4(65536), "HostToDeviceDurationConverter::Convert value 65536 outside 0..65535"},
      {L"Duration", com::Variant::I4(-1), "HostToDeviceDurationConverter::Convert value -1 outside 0..65535"},
      {L"Date_Time", ObjectValue(), "HostToDeviceDATETIMEConverter::Convert dataItem VT is VT_UNKNOWN "},
      {L"Time_Value", ObjectValue(), "HostToDeviceTimeValueConverter::Convert dataItem VT is VT_UNKNOWN "},
      {L"Time", ObjectValue(), "HostToDeviceTimeConverter::Convert dataItem VT is VT_UNKNOWN "},
      {L"Date_Time", com::Variant::Null(), "HostToDeviceDATETIMEConverter::Convert VariantChangeType Failed hr = -2147352571"},
      {L"Time_Value", com::Variant::Null(), "HostToDeviceTimeValueConverter::Convert VariantChangeType Failed hr = -2147352571"},
      {L"Time", com::Variant::Null(), "HostToDeviceTimeConverter::Convert VariantChangeType Failed hr = -2147352571"},
      {L"Time_Value", com::Variant::Str(L"13/01/2015 00:00:00"), "HostToDeviceTimeValueConverter::Convert no valid date and time"},
      {L"Time_Value", com::Variant::Str(L"02/30/2015 00:00:00"), "HostToDeviceTimeValueConverter::Convert no valid date and time"},
      {L"Time_Value", com::Variant::Str(L""), "HostToDeviceTimeValueConverter::Convert no date and time can be read from "},
      {L"Time_Value", com::Variant::Str(L"01/19/2040 03:14:08"),
       "HostToDeviceTimeValueConverter::Convert the date lies outside the device's range"},
      {L"Time", com::Variant::Str(L"08/20/2015 24:00:00"), "HostToDeviceTimeConverter::Convert no valid date and time"},
      // A date outside the 16 bits of days from 1984 is refused, never written as another day.
      {L"Time", com::Variant::Str(L"12/31/1983 00:00:00"), "HostToDeviceTimeConverter::Convert the date lies outside the device's range"},
      {L"Time", com::Variant::Str(L"06/07/2163 00:00:00"), "HostToDeviceTimeConverter::Convert the date lies outside the device's range"},
      {L"Time", com::Variant::Str(L"1/1/83 10:00:00"), "HostToDeviceTimeConverter::Convert the date lies outside the device's range"},
      {L"Time", com::Variant::Str(L"1/1/0020 10:00:00"), "HostToDeviceTimeConverter::Convert the date lies outside the device's range"},
  };
  Converters converters;
  for (const WriteRefusal& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.type) + " case " + std::to_string(&c - cases));
    // Made anew for each row, so that the count of errors below covers this one conversion.
    DtmLogCapture log;
    Bytes bytes = {0xAA};
    // The length of 8 is where "the item holds 8" in the String rows comes from: nine characters
    // are one too many.
    EXPECT_EQ(Write(converters, c.type, c.value, 8, &bytes), 0);
    // The byte put in beforehand shows that a refused value neither clears the vector nor leaves
    // part of its encoding behind it.
    EXPECT_EQ(bytes, Bytes{0xAA});
    const std::vector<std::string> errors = log.At("ERROR");
    if (c.error == nullptr) {
      EXPECT_TRUE(errors.empty());
    } else {
      // An assertion, because the next line reads errors[0]. If it fails, the whole test ends and
      // the remaining rows do not run.
      ASSERT_EQ(errors.size(), 1u);
      // rfind with position 0 can match only at the start of the entry, so this is a prefix test.
      EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
    }
  }
}

// Each date and time type names the dates it holds (a command's refusal
// quotes them): it takes both ends and refuses the second beyond either.
TEST(HostToDeviceConverters, EachDateTypeTakesTheDatesOfItsSpanAndNoOther) {
  // The ends follow from each encoding. Date_Time has one year byte, where 61 to 99 mean 1961 to
  // 1999 and 0 to 60 mean 2000 to 2060. Time_Value reaches from -2^31 to 2^31 - 1 seconds around
  // 01/01/1972. Time has 16 bits of days, so its last day is 65535 days after 01/01/1984.
  const struct {
    const wchar_t* type;
    // Serves both as the length set on the converter and as the number of bytes an accepted date
    // must add.
    LONG length;
    // Both ends are written just as DateTimeSpan prints them, with two-digit fields and a
    // four-digit year, because they are also joined into the text expected from it.
    const wchar_t* first;
    const wchar_t* last;
    const wchar_t* beforeFirst;
    const wchar_t* afterLast;
  } cases[] = {
      {L"Date_Time", 7, L"01/01/1961 00:00:00", L"12/31/2060 23:59:59", L"12/31/1960 23:59:59", L"01/01/2061 00:00:00"},
      {L"Time_Value", 8, L"12/13/1903 20:45:52", L"01/19/2040 03:14:07", L"12/13/1903 20:45:51", L"01/19/2040 03:14:08"},
      {L"Time", 6, L"01/01/1984 00:00:00", L"06/06/2163 23:59:59", L"12/31/1983 23:59:59", L"06/07/2163 00:00:00"},
  };
  Converters converters;
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.type));
    EXPECT_EQ(FieldbusLib::DateTimeSpan(c.type), std::wstring(c.first) + L" to " + c.last);
    // The order matters: the loop takes the first two texts as dates to be accepted and the other
    // two as dates to be refused.
    const wchar_t* const texts[] = {c.first, c.last, c.beforeFirst, c.afterLast};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      SCOPED_TRACE(platform::Narrow(texts[i]));
      DtmLogCapture log;
      // Starts empty for each text, so its size is the number of bytes this conversion wrote: the
      // full length or nothing.
      Bytes bytes;
      const bool held = i < 2;  // the two ends
      EXPECT_EQ(Write(converters, c.type, com::Variant::Str(texts[i]), c.length, &bytes), held ? 1 : 0);
      EXPECT_EQ(bytes.size(), held ? static_cast<std::size_t>(c.length) : 0u);
    }
  }
  // A type that is not a date and time has no span and gives an empty text, even though Duration
  // has a converter here.
  EXPECT_EQ(FieldbusLib::DateTimeSpan(L"Duration"), L"");
}

TEST(HostToDeviceConverters, FloatTextsFollowTheUserDecimalSeparator) {
  Converters converters;
  // With a comma as the separator, a text with a point must still be read: "0.5" gives 3F 00 00
  // 00, and the infinity text "-1.#INF" keeps its meaning.
  com::SetDecimalSeparator(L',');
  Bytes half, infinite;
  const LONG halfResult = Write(converters, L"Float", com::Variant::Str(L"0.5"), 4, &half);
  const LONG infiniteResult = Write(converters, L"Float", com::Variant::Str(L"-1.#INF"), 4, &infinite);
  // The separator is not part of the Converters object and would outlast this test, so the point
  // is put back before the results are checked. That is why both results are kept in variables
  // first.
  com::SetDecimalSeparator(L'.');
  EXPECT_EQ(halfResult, 1);
  EXPECT_EQ(half, (Bytes{0x3F, 0x00, 0x00, 0x00}));
  EXPECT_EQ(infiniteResult, 1);
  EXPECT_EQ(infinite, (Bytes{0xFF, 0x80, 0x00, 0x00}));
}

// Bit numbers count from 1, and 0 means that none is set. Number n flips bit n - 1 of the value,
// which lies in byte (n - 1) / 8 because the low byte goes first. For 16 that is bit 15, the top
// bit of the second byte, so 02 becomes 82.
TEST(HostToDeviceConverters, HexStringInvertsOnlyASetBitNumber) {
  Converters converters;
  // The cast reaches the bit number of the HexString converter. Write later looks the converter up
  // by name and must get this same object, or the number set through this pointer would have no
  // effect.
  auto* hex = dynamic_cast<FieldbusLib::HostToDeviceHexStringConverter*>(converters.Write(L"HexString"));
  ASSERT_NE(hex, nullptr);
  // Read before the loop sets a number, so this checks the state a new converter starts with.
  EXPECT_EQ(hex->GetBitNumber(), 0);
  const struct {
    USHORT bitNumber;
    Bytes expected;
  } cases[] = {
      {0, {0x01, 0x02, 0x00, 0x00}},   // unset: the value as it stands
      {1, {0x00, 0x02, 0x00, 0x00}},   // bit 0
      {16, {0x01, 0x82, 0x00, 0x00}},  // bit 15
      {32, {0x01, 0x02, 0x00, 0x80}},  // bit 31
      {33, {0x01, 0x02, 0x00, 0x00}},  // beyond the value: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bitNumber);
    // The number stays in the converter until it is set again, so each row sets its own, the unset
    // 0 included.
    hex->SetBitNumber(c.bitNumber);
    Bytes bytes;
    // 0x0201 has a set bit 0 and clear bits 15 and 31, so the rows show a bit being cleared as
    // well as bits being set.
    EXPECT_EQ(Write(converters, L"HexString", com::Variant::I4(0x0201), 4, &bytes), 1);
    EXPECT_EQ(bytes, c.expected);
  }
}

TEST(HostToDeviceConverters, DateTimeTextsLogTheirParsedFields) {
  Converters converters;
  // Has to exist before the conversion, since the entry looked for is logged while Convert runs.
  DtmLogCapture log;
  Bytes bytes;
  Write(converters, L"Date_Time", com::Variant::Str(L"08/20/2015 21:17:51"), 7, &bytes);
  // Pins the order in which the fields are logged, month before day, so a text read as day/month
  // would show up here. The bytes and the result are left to the vector test above.
  EXPECT_FALSE(log.At("DEBUG", "HostToDeviceDATETIMEConverter::Convert month 8 day 20 year 2015 hour 21 minute 17 "
                               "second 51")
                   .empty());
}

}  // namespace
