// The FF types' rules of the value check (DeviceValueRules.h): a date and time
// as its page takes it, a text the parameter and the code page hold, a value
// the write converter encodes; and the form in which the same date compares
// equal however it is written.
#include <gtest/gtest.h>

#include <string>

#include "CoreLib/FieldbusLib/Converters/DeviceValueRules.h"
#include "platform/log.h"

namespace {

const std::wstring kNotADate =
    L"\" is not a date and time its page takes: month/day/year hour:minute:second (as 12/31/23 23:59:59) with "
    L"month 1 to 12, day 1 to 31, a year of two or four digits, hour 0 to 23, minute and second 0 to 59";

TEST(DeviceValueRules, ADateIsTakenAsItsPageTakesIt) {
  struct Case {
    const wchar_t* type;
    const wchar_t* text;
    bool taken;
  };
  const Case cases[] = {
      {L"Date_Time", L"04/16/2025 11:20:00", true},
      {L"Date_Time", L"4/16/25 11:20:00", true},
      {L"Date_Time", L"02/30/2024 10:00:00", true},  // the page takes days 1 to 31 in any month
      {L"Date_Time", L"12/32/2024 10:00:00", false},
      {L"Date_Time", L"13/45/2025 99:00:00", false},
      {L"Date_Time", L"1/1/20 24:00:00", false},
      {L"Date_Time", L"banana", false},
      {L"Date_Time", L"0/0/0 0:0:0", false},  // no date at all
      {L"Date_Time", L"", false},
      {L"Time_Value", L"12/32/2024 10:00:00", false},
      {L"Time", L"", false},
      {L"UInt8", L"banana", true},  // no date type: no date rule
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(std::wstring(c.type) + L" " + c.text));
    const std::wstring refusal = FieldbusLib::DateTimeRefusal(c.type, c.text);
    EXPECT_EQ(platform::Narrow(refusal), c.taken ? "" : platform::Narrow(L"\"" + std::wstring(c.text) + kNotADate));
  }
  // A year the device's year byte would hold as another year.
  EXPECT_EQ(platform::Narrow(FieldbusLib::DateTimeRefusal(L"Date_Time", L"1/1/2099 0:0:0")),
            "the device would hold the year of \"1/1/2099 0:0:0\" as another year: it takes a year of two digits, or "
            "of four from 1961 to 2060");
}

TEST(DeviceValueRules, ATextIsTakenWhenTheParameterAndTheCodePageHoldIt) {
  EXPECT_EQ(FieldbusLib::TextRefusal(L"", 32), L"");
  EXPECT_EQ(FieldbusLib::TextRefusal(std::wstring(32, L'T'), 32), L"");
  EXPECT_EQ(platform::Narrow(FieldbusLib::TextRefusal(std::wstring(33, L'T'), 32)),
            "the text has 33 characters; the item holds 32");
  EXPECT_EQ(FieldbusLib::TextRefusal(std::wstring(40, L'T'), 0), L"");  // a parameter of no set size
  EXPECT_EQ(FieldbusLib::TextRefusal(L"\u20AC 5", 32), L"");           // the euro sign is in the code page
  EXPECT_EQ(platform::Narrow(FieldbusLib::TextRefusal(L"\u03A9hm", 32)),
            platform::Narrow(L"the device cannot hold the character '\u03A9' (its texts are Windows-1252)"));
}

TEST(DeviceValueRules, AValueIsTakenWhenItsWriteConverterEncodesIt) {
  EXPECT_EQ(FieldbusLib::EncodingRefusal(L"UInt8", 1, com::Variant::Str(L"200").raw()), L"");
  EXPECT_EQ(platform::Narrow(FieldbusLib::EncodingRefusal(L"UInt8", 1, com::Variant::Str(L"abc").raw())),
            "the value does not convert to the item's device type (UInt8)");
  EXPECT_EQ(platform::Narrow(FieldbusLib::EncodingRefusal(L"Time", 6, com::Variant::Str(L"1/1/1970 0:0:0").raw())),
            "the value does not convert to the item's device type (Time), which holds the dates and times from "
            "01/01/1984 00:00:00 to 06/06/2163 23:59:59");
  EXPECT_EQ(platform::Narrow(FieldbusLib::EncodingRefusal(L"NoSuchType", 1, com::Variant::Str(L"1").raw())),
            "the value does not convert to the item's device type (NoSuchType)");
}

TEST(DeviceValueRules, TheSameDateComparesEqualHoweverItIsWritten) {
  EXPECT_EQ(FieldbusLib::DateTimeCompareText(L"4/16/25 11:20:0"), std::optional<std::wstring>(L"04/16/2025 11:20:00"));
  EXPECT_EQ(FieldbusLib::DateTimeCompareText(L"04/16/2025 11:20:00"),
            std::optional<std::wstring>(L"04/16/2025 11:20:00"));
  EXPECT_EQ(FieldbusLib::DateTimeCompareText(L"0/0/0 0:0:0"), std::optional<std::wstring>(L"00/00/2000 00:00:00"));
  EXPECT_NE(FieldbusLib::DateTimeCompareText(L"4/16/25 11:20:00"), FieldbusLib::DateTimeCompareText(L"4/17/25 11:20:00"));
  EXPECT_EQ(FieldbusLib::DateTimeCompareText(L"banana"), std::nullopt);
}

}  // namespace
