// The read direction: the byte vectors of every FF type and the inputs each
// converter refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "tests/CoreLib/FieldbusLib/converters/converter_test_support.h"
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "tests/support/DtmLogCapture.h"

namespace {

using converter_test::Bytes;
using converter_test::Converters;
using converter_test::SameValue;

struct ReadCase {
  const wchar_t* type;
  // The plain integers and Float have their highest byte first: {0xFF, 0x38} is 0xFF38, which is
  // -200 as Int16 and 65336 as UInt16. HexString has its lowest byte first: {0x01, 0x02} is 1 + 2
  // * 256 = 513.
  Bytes bytes;
  // Index of the byte the value starts at: {0x00, 0xFF, 0x38} with offset 1 skips the first byte
  // and gives -200.
  LONG offset;
  // Holds the variant type as well as the value, since both are compared; a Byte row needs VT_UI1
  // and a Duration row VT_UI8.
  com::Variant expected;
};

com::Variant Text(const wchar_t* text) { return com::Variant::Str(text); }

// Runs each row through the converter registered under its name and expects the return value 1 and
// exactly the variant of the row. The output starts out holding a string, so a converter also has
// to replace the old type.
TEST(DeviceToHostConverters, ConvertEveryVectorOfEveryType) {
  const float infinity = std::numeric_limits<float>::infinity();
  // Date_Time starts with milliseconds: 0xC738 is 51000, so 51 seconds; 0xFFFF gives 65, as the
  // range is not checked. Of the day byte only the low five bits count (0x94 is day 20). Year
  // bytes 0x0F and 0x73 both give 2015, 0x3C gives 2060 and 0x3D gives 1961. Time_Value counts
  // 32000 steps a second from 01/01/1972. Time holds milliseconds, lowest byte first and without
  // the top four bits of the fourth byte, then days from 01/01/1984: 0x2D22 is 11554 days,
  // 08/20/2015. Duration returns only its last two bytes, lowest first.
  const ReadCase cases[] = {
      {L"Int16", {0xFF, 0x38}, 0, com::Variant::I2(-200)},
      {L"Int16", {0x00, 0x64}, 0, com::Variant::I2(100)},
      {L"Int16", {0x00, 0xFF, 0x38}, 1, com::Variant::I2(-200)},
      {L"UInt16", {0xFF, 0x38}, 0, com::Variant::UI2(65336)},
      {L"UInt16", {0x00, 0x12, 0x34, 0x56}, 2, com::Variant::UI2(0x3456)},
      {L"Int32", {0xFF, 0xFF, 0xFF, 0x9C}, 0, com::Variant::I4(-100)},
      {L"Int32", {0x01, 0x00, 0x00, 0x00, 0x02}, 0, com::Variant::I4(2)},
      {L"UInt32", {0xFF, 0xFF, 0xFF, 0x9C}, 0, com::Variant::UI4(0xFFFFFF9Cu)},
      {L"Int64", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x9C}, 0, com::Variant::I8(-100)},
      {L"UInt64", {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, 0, com::Variant::UI8(0x0123456789ABCDEFull)},
      {L"Float", {0x41, 0x20, 0x00, 0x00}, 0, com::Variant::R4(10.0f)},
      {L"Float", {0xC0, 0x20, 0x00, 0x00}, 0, com::Variant::R4(-2.5f)},
      {L"Float", {0x7F, 0x80, 0x00, 0x00}, 0, com::Variant::R4(infinity)},
      {L"HexString", {0x01, 0x02}, 0, com::Variant::I4(513)},
      {L"HexString", {0x01, 0x02, 0x03, 0x04, 0x05}, 0, com::Variant::I4(0x04030201)},
      {L"Bool", {0x01}, 0, converter_test::BoolValue(1)},
      {L"Bool", {0xFF}, 0, converter_test::BoolValue(1)},  // any non-zero byte is true
      {L"Bool", {0x00}, 0, converter_test::BoolValue(0)},
      {L"Byte", {0x10, 0x20, 0x30}, 2, com::Variant::UI1(0x30)},
      {L"UInt8", {0xC8, 0x01}, 0, com::Variant::UI1(200)},
      {L"BitString8", {0x01}, 0, com::Variant::UI1(0x80)},
      {L"BitString8", {0x05}, 0, com::Variant::UI1(0xA0)},
      {L"BitString8", {0x01, 0xFF}, 0, com::Variant::UI1(0x80)},
      {L"BitString16", {0x80, 0x01}, 0, com::Variant::UI2(0x0180)},
      {L"BitString32", {}, 0, com::Variant::UI4(0)},
      {L"BitString32", {0x80, 0x00, 0x00, 0x01}, 0, com::Variant::UI4(0x01000080u)},
      {L"BitString64", {0x01, 0, 0, 0, 0, 0, 0, 0x80}, 0, com::Variant::UI8(0x8000000000000001ull)},
      {L"String", {0x41, 0x42, 0x00, 0x43}, 0, Text(L"AB")},
      {L"String", {}, 0, Text(L"")},
      {L"String", {0x41, 0x20, 0x20}, 0, Text(L"A  ")},
      {L"String", {0xE9, 0x80}, 0, Text(L"\u00E9\u20AC")},
      {L"Date_Time", {0xC7, 0x38, 0x11, 0x15, 0x14, 0x08, 0x73}, 0, Text(L"08/20/2015 21:17:51")},
      {L"Date_Time", {0xC7, 0x38, 0x11, 0x15, 0x14, 0x08, 0x0F}, 0, Text(L"08/20/2015 21:17:51")},
      {L"Date_Time", {0xC7, 0x38, 0x11, 0x15, 0x14, 0x08, 0x3D}, 0, Text(L"08/20/1961 21:17:51")},
      {L"Date_Time", {0xC7, 0x38, 0x11, 0x15, 0x94, 0x08, 0x0F}, 0, Text(L"08/20/2015 21:17:51")},
      {L"Date_Time", {0xFF, 0xFF, 0x11, 0x15, 0x14, 0x08, 0x0F}, 0, Text(L"08/20/2015 21:17:65")},
      {L"Date_Time", {0x00, 0x00, 0x00, 0x00, 0x01, 0x0D, 0x3C}, 0, Text(L"13/01/2060 00:00:00")},
      {L"Time_Value", {0x00, 0x00, 0x28, 0x13, 0xB2, 0xE8, 0x83, 0x00}, 0, Text(L"08/20/2015 21:17:51")},
      {L"Time_Value", {0, 0, 0, 0, 0, 0, 0, 0}, 0, Text(L"01/01/1972 00:00:00")},
      {L"Time_Value", {0x00, 0x00, 0x3E, 0x7F, 0xFF, 0xFF, 0x83, 0x00}, 0, Text(L"01/19/2040 03:14:07")},
      // One second more no longer fits the signed 32-bit count and wraps.
      {L"Time_Value", {0x00, 0x00, 0x3E, 0x80, 0x00, 0x00, 0x00, 0x00}, 0, Text(L"12/13/1903 20:45:52")},
      {L"Time", {0x18, 0xE8, 0x91, 0x04, 0x22, 0x2D}, 0, Text(L"08/20/2015 21:17:51")},
      {L"Time", {0, 0, 0, 0, 0, 0}, 0, Text(L"01/01/1984 00:00:00")},
      {L"Time", {0x18, 0xE8, 0x91, 0xF4, 0x22, 0x2D}, 0, Text(L"08/20/2015 21:17:51")},
      {L"Duration", {0x00, 0x00, 0x00, 0x00, 0x10, 0x00}, 0, com::Variant::UI8(16)},
      {L"Duration", {0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0x00}, 0, com::Variant::UI8(16)},
      {L"Duration", {0x00, 0x00, 0x00, 0x00, 0x34, 0x12}, 0, com::Variant::UI8(0x1234)},
  };
  Converters converters;
  for (const ReadCase& c : cases) {
    // The loop variable must stay a reference into the array: the pointer difference is the row's
    // index from 0 over the whole table, not within its type.
    SCOPED_TRACE(platform::Narrow(c.type) + " case " + std::to_string(&c - cases));
    DtmLib::DeviceToHostConverter* converter = converters.Read(c.type);
    // A name missing from the table ends the whole test here, before the null pointer would be
    // used.
    ASSERT_NE(converter, nullptr);
    com::Variant value = com::Variant::Str(L"previous");  // a held value is released, not leaked
    EXPECT_EQ(converter->Convert(c.bytes, value.get(), c.offset), 1);
    EXPECT_TRUE(SameValue(c.expected.raw(), value.raw()));
  }
}

struct RefusalCase {
  // Must be a registered name, because the loop below calls the looked-up converter without a null
  // check.
  const wchar_t* type;
  Bytes bytes;
  LONG offset;
  // The complete log line, compared character by character, including the blank that ends the Bool
  // message and the differing "is 0" and "is zero".
  const char* error;
};

// A refusal has three parts, checked for each row: the return value 0, an output variant left as
// it was, and a single error line that names the converter class and the reason.
TEST(DeviceToHostConverters, RefuseShortDataWithTheirErrorAndKeepTheValue) {
  // For Int16 the size is tested before the offset: one byte is "less than 2", while two bytes
  // with offset 1 would need 1 + 2 = 3 and get the offset message. Offset -1 gets that message
  // too, so nothing is read in front of the data. Float takes exactly four bytes and refuses five.
  // Date_Time, Time and Duration have one text for no data and another for too little. HexString
  // reports under the Int32 converter's name. BitString32 and String have no row for empty data,
  // since they convert it to 0 and to an empty text.
  const RefusalCase cases[] = {
      {L"Int16", {0x01}, 0, "DeviceToHostInt16Converter::Convert : Data size less than 2"},
      {L"Int16", {0x01, 0x02}, 1, "DeviceToHostInt16Converter::Convert : Data size less than offset + 2, offset 1"},
      {L"Int16", {0x01, 0x02}, -1, "DeviceToHostInt16Converter::Convert : Data size less than offset + 2, offset -1"},
      {L"UInt16", {}, 0, "DeviceToHostUInt16Converter::Convert : Data size less than 2"},
      {L"Int32", {}, 0, "DeviceToHostInt32Converter::Convert : Data size is 0"},
      {L"UInt32", {}, 0, "DeviceToHostUInt32Converter::Convert : Data size is zero"},
      {L"Int64", {}, 0, "DeviceToHostInt64Converter::Convert : Data size is 0"},
      {L"UInt64", {}, 0, "DeviceToHostUInt64Converter::Convert : Data size is 0"},
      {L"Float", {}, 0, "DeviceToHostFloatConverter::Convert : Data size is zero"},
      {L"Float", {0x41, 0x20}, 0, "DeviceToHostFloatConverter::Convert : Data size is not 4 but 2"},
      {L"Float", {0x41, 0x20, 0, 0, 0}, 0, "DeviceToHostFloatConverter::Convert : Data size is not 4 but 5"},
      {L"HexString", {}, 0, "DeviceToHostInt32Converter::Convert : Data size is 0"},
      {L"Bool", {}, 0, "DeviceToHostBoolConverter::Convert : Data size 0 "},
      {L"Byte", {}, 0, "DeviceToHostByteConverter::Convert : Data size less than 1"},
      {L"Byte", {0x01}, 1, "DeviceToHostByteConverter::Convert : Data size less than offset + 1, offset 1"},
      {L"UInt8", {}, 0, "DeviceToHostUInt8Converter::Convert : Data size less than 1"},
      {L"BitString8", {}, 0, "DeviceToHostBitString8Converter::Convert : Data size less than 1"},
      {L"BitString16", {0x80}, 0, "DeviceToHostBitString16Converter::Convert : Data size less than 2"},
      {L"Date_Time", {}, 0, "DeviceToHostDATETIMEConverter::Convert : Data size is 0"},
      {L"Date_Time", {0xC7, 0x38, 0x11, 0x15, 0x14, 0x08}, 0,
       "DeviceToHostDATETIMEConverter::Convert : Data size less than 7"},
      {L"Time_Value", {}, 0, "DeviceToHostTimeValueConverter::Convert : Data size less than 1"},
      {L"Time", {}, 0, "DeviceToHostTimeConverter::Convert : Data size less than 1"},
      {L"Time", {0x18, 0xE8, 0x91, 0x04, 0x22}, 0, "DeviceToHostTimeConverter::Convert : Data size less than 6"},
      {L"Duration", {}, 0, "DeviceToHostDurationConverter::Convert : Data size less than 1"},
      {L"Duration", {0x00, 0x10}, 0, "DeviceToHostDurationConverter::Convert : Data size less than 6"},
  };
  Converters converters;
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.type) + " case " + std::to_string(&c - cases));
    // A new capture for each row, made before the conversion, keeps the errors of earlier rows out
    // of the comparison below.
    DtmLogCapture log;
    // An arbitrary value of a known type: a converter that clears or half fills its output before
    // refusing would change it.
    com::Variant value = com::Variant::I4(4711);
    EXPECT_EQ(converters.Read(c.type)->Convert(c.bytes, value.get(), c.offset), 0);
    EXPECT_TRUE(SameValue(com::Variant::I4(4711).raw(), value.raw()));
    // Comparing the whole list also fails on a second error line, not just on a wrong text.
    EXPECT_EQ(log.At("ERROR"), std::vector<std::string>{c.error});
  }
}

// Converts once with two converters while tracing is on and looks for their lines at DEBUG level.
// The results do not matter here, so the return values are not checked.
TEST(DeviceToHostConverters, TraceEachConversionUnderItsClassName) {
  Converters converters;
  // Has to come before the conversions, whose entering and leaving lines are what this test looks
  // for.
  DtmLib::SetFunctionTraceEnabled(true);
  DtmLogCapture log;
  com::Variant value;
  converters.Read(L"Int16")->Convert({0x00, 0x01}, value.get(), 0);
  converters.Read(L"Time")->Convert({0, 0, 0, 0, 0, 0}, value.Out(), 0);
  const std::vector<std::string> lines = log.At("DEBUG");
  // Finds whole lines only, so the blank at the end of the expected texts is part of the match.
  // Other DEBUG lines may stand between them.
  auto has = [&lines](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
  EXPECT_TRUE(has("DeviceToHostInt16Converter::Convert Entering "));
  EXPECT_TRUE(has("DeviceToHostInt16Converter::Convert Leaving "));
  EXPECT_TRUE(has("DeviceToHostTimeConverter::Convert Entering "));
}

// Collects the names of both tables in the order they are stored and compares them with one list,
// so a new type has to be entered at the same place in both directions and here.
TEST(ConverterTables, EnterTheTwentyTypeNamesInOrderInBothDirections) {
  const std::vector<std::wstring> expected = {L"UInt8",      L"Int16",       L"UInt16",      L"Int32",
                                              L"UInt32",     L"Int64",       L"UInt64",      L"String",
                                              L"Float",      L"Byte",        L"Bool",        L"HexString",
                                              L"BitString8", L"BitString16", L"BitString32", L"BitString64",
                                              L"Date_Time",  L"Time_Value",  L"Time",        L"Duration"};
  Converters converters;
  std::vector<std::wstring> readNames, writeNames;
  for (const auto& [name, converter] : converters.ReadTable()) {
    readNames.push_back(name);
    // A name entered without an object would pass the comparison of names, so the pointer is
    // checked separately.
    EXPECT_NE(converter, nullptr);
  }
  for (const auto& [name, converter] : converters.WriteTable()) {
    writeNames.push_back(name);
    EXPECT_NE(converter, nullptr);
  }
  // Vector equality covers order, number and duplicates at once; a name entered twice fails even
  // though a lookup would still find its first entry.
  EXPECT_EQ(readNames, expected);
  EXPECT_EQ(writeNames, expected);
  // Names are exact: the data types without a converter find none.
  for (const wchar_t* name : {L"int16", L"Bit", L"Int24", L"UInt24", L"PackedAscii", L"DATE"}) {
    // Null is the agreed answer for an unknown type; int16 shows that even a difference in case
    // counts as unknown.
    EXPECT_EQ(converters.Read(name), nullptr);
    EXPECT_EQ(converters.Write(name), nullptr);
  }
  // The lookup returns base class pointers, so the cast checks which class stands behind the name.
  // It also gives null when the name is not found, so either mistake fails.
  EXPECT_NE(dynamic_cast<FieldbusLib::DeviceToHostDATETIMEConverter*>(converters.Read(L"Date_Time")), nullptr);
  EXPECT_NE(dynamic_cast<FieldbusLib::HostToDeviceHexStringConverter*>(converters.Write(L"HexString")), nullptr);
}

}  // namespace
