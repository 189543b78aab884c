// The text of a date and time as the write direction reads it: each of the
// six fields from its own place, with one digit or two (the hour of
// "1/1/9 0:0:0" is the 0 after the blank, never the 9 before it), and a text
// whose fields cannot all be read, or whose field does not fit its byte,
// refused with nothing written.
#include <gtest/gtest.h>

#include <string>

#include "tests/CoreLib/FieldbusLib/converters/converter_test_support.h"
#include "tests/support/DtmLogCapture.h"

namespace {

using converter_test::Bytes;
using converter_test::Converters;

struct DateText {
  const wchar_t* text;
  bool written;
  Bytes bytes;  // Date_Time: milliseconds (2), minute, hour, day, month, year byte
};

TEST(DateTimeTexts, EachFieldIsReadFromItsOwnPlaceOrTheTextIsRefused) {
  const DateText cases[] = {
      {L"1/1/9 0:0:0", true, {0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x09}},
      {L"1/1/9 0:0:5", true, {0x13, 0x88, 0x00, 0x00, 0x01, 0x01, 0x09}},
      {L"2/3/4 5:6:7", true, {0x1B, 0x58, 0x06, 0x05, 0x03, 0x02, 0x04}},
      {L"12/31/09 23:59:5", true, {0x13, 0x88, 0x3B, 0x17, 0x1F, 0x0C, 0x09}},
      {L"7/4/15 13:7:30", true, {0x75, 0x30, 0x07, 0x0D, 0x04, 0x07, 0x0F}},
      {L"1/2/2009 3:4:5", true, {0x13, 0x88, 0x04, 0x03, 0x02, 0x01, 0x09}},
      {L"12/31/09 23:59:59", true, {0xE6, 0x78, 0x3B, 0x17, 0x1F, 0x0C, 0x09}},
      {L"8-20-15 9:1:2", true, {0x07, 0xD0, 0x01, 0x09, 0x14, 0x08, 0x0F}},
      // What follows a field's digits is not read.
      {L"1a/1/9 0:0:0", true, {0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x09}},
      // The text the read direction gives for an empty device date goes back as it came.
      {L"00/00/2000 00:00:00", true, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {L"1/1/9 10::00", false, {}},         // a minute without digits
      {L"1/1/9 10:00:", false, {}},         // a second without digits
      {L"/1/09 10:00:00", false, {}},       // a month without digits
      {L"1/1/ 10:00:00", false, {}},        // a year without digits
      {L"1/1/9 0:0", false, {}},            // no second
      {L"1/1/9", false, {}},                // no time
      {L"1/1/9 0:0:0:0", false, {}},        // a fourth time field
      {L"1/1/9/9 0:0:0", false, {}},        // a fourth date field
      // No text is no date: never written as one.
      {L"", false, {}},
      {L"  ", false, {}},
      // Fields no date and time has: never written for the device to judge.
      {L"12/32/20 0:0:0", false, {}},   // day 32
      {L"13/1/20 0:0:0", false, {}},    // month 13
      {L"1/1/20 24:00:00", false, {}},  // hour 24
      {L"1/1/20 23:60:00", false, {}},  // minute 60
      {L"1/0/20 10:00:00", false, {}},  // day 0 of a month
      {L"13/1/20", false, {}},          // no time
      // The day is not checked against its month, as a page takes it.
      {L"2/30/20 0:0:0", true, {0x00, 0x00, 0x00, 0x00, 0x1E, 0x02, 0x14}},
      {L"12/31/09 23:59:591", false, {}},   // more seconds than the milliseconds hold
      {L"257/1/09 10:00:00", false, {}},    // a month beyond its byte, never written as 1
      {L"1/1/09 -1:00:00", false, {}},      // a negative hour, never written as 255
  };
  Converters converters;
  DtmLib::HostToDeviceConverter* converter = converters.Write(L"Date_Time");
  ASSERT_NE(converter, nullptr);
  converter->SetLength(7);
  for (const DateText& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.text));
    DtmLogCapture log;
    Bytes bytes;
    EXPECT_EQ(converter->Convert(com::Variant::Str(c.text), &bytes), c.written ? 1 : 0);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(log.At("ERROR").empty(), c.written);
  }
}

// A page checks the year with the same reading before it writes.
TEST(DateTimeTexts, TheYearCheckReadsTheYearFromItsOwnPlace) {
  EXPECT_TRUE(FieldbusLib::DateTimeTextKeepsItsYear(L"1/1/9 0:0:0"));
  EXPECT_TRUE(FieldbusLib::DateTimeTextKeepsItsYear(L"1/1/2009 0:0:0"));
  EXPECT_FALSE(FieldbusLib::DateTimeTextKeepsItsYear(L"1/1/099 0:0:0"));
  EXPECT_FALSE(FieldbusLib::DateTimeTextKeepsItsYear(L"1/1/9 0:0"));
}

}  // namespace
