/*
 * Dates stored as a count of days since 1899-12-30 are built from calendar parts, split again,
 * written as text and parsed back. Fixed tables cover known days, limits and refused input, while
 * a sweep over the whole range checks that writing and reading agree. Results are optional values,
 * so each test first asserts that there is one before it reads it.
 */
#include "platform/com/oledate.h"

#include <gtest/gtest.h>

#include "platform/log.h"

namespace {

TEST(OleDate, CalendarDaysAroundTheEpoch) {
  // Before the epoch the whole part counts backwards but the fraction still runs forward through
  // the day: 1899-12-29 06:00 is day -1 with a quarter day, written -1.25 and not -0.75.
  struct Case {
    com::DateParts parts;
    DATE date;
  } cases[] = {
      {{1899, 12, 30, 0, 0, 0}, 0.0},
      {{1899, 12, 31, 0, 0, 0}, 1.0},
      {{1900, 1, 1, 0, 0, 0}, 2.0},
      {{1900, 3, 1, 0, 0, 0}, 61.0},  // 1900 is no leap year
      {{1899, 12, 29, 6, 0, 0}, -1.25},
      {{2000, 2, 29, 12, 0, 0}, 36585.5},
      {{2023, 3, 15, 18, 0, 0}, 45000.75},
      {{100, 1, 1, 0, 0, 0}, -657434.0},
      {{9999, 12, 31, 0, 0, 0}, 2958465.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    auto made = com::MakeDate(c.parts);
    ASSERT_TRUE(made.has_value());
    // Exact comparison works because the times used are quarters of a day, which a double holds
    // without rounding.
    EXPECT_EQ(*made, c.date);
    auto split = com::SplitDate(c.date);
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->year, c.parts.year);
    EXPECT_EQ(split->month, c.parts.month);
    EXPECT_EQ(split->day, c.parts.day);
    EXPECT_EQ(split->hour, c.parts.hour);
  }
}

TEST(OleDate, RefusesImpossibleParts) {
  // Each entry breaks one limit, so no refusal can hide another: year 99 is just below the first
  // accepted year, 10000 just above the last, and hour 24 or second 60 is not carried over.
  const com::DateParts bad[] = {
      {2023, 2, 29, 0, 0, 0}, {2023, 13, 1, 0, 0, 0}, {2023, 4, 31, 0, 0, 0}, {99, 1, 1, 0, 0, 0},
      {10000, 1, 1, 0, 0, 0}, {2023, 1, 1, 24, 0, 0}, {2023, 1, 1, 0, 60, 0}, {2023, 1, 1, 0, 0, 60},
  };
  for (const auto& p : bad) EXPECT_FALSE(com::MakeDate(p).has_value()) << p.year << "-" << p.month << "-" << p.day;
  EXPECT_FALSE(com::SplitDate(3e6).has_value());
  EXPECT_FALSE(com::SplitDate(-700000.0).has_value());
  EXPECT_FALSE(com::FormatDate(std::numeric_limits<double>::quiet_NaN()).has_value());
}

TEST(OleDate, RoundsToTheSecondAcrossMidnight) {
  // One millisecond before 1900-01-01 rounds to it.
  auto text = com::FormatDate(2.0 - 0.001 / 86400);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, L"1/1/1900");
  // 59.6 seconds round to 60, which must carry into the minute and give 12:01:00, never a text
  // with 60 seconds.
  text = com::FormatDate(45000.0 + 59.6 / 86400);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, L"3/15/2023 12:01:00 AM");
}

TEST(OleDate, TextRoundTripOverTheWholeRange) {
  // Every form written is read back to the same second.
  for (DATE d = -657434.0; d < 2958466.0; d += 7919.377) {
    // The step's fraction shifts the time of day on each pass, so the sweep of some 450 dates
    // meets many hours as well as many years.
    auto text = com::FormatDate(d);
    ASSERT_TRUE(text.has_value()) << d;
    auto back = com::ParseDate(*text);
    ASSERT_TRUE(back.has_value()) << platform::Narrow(*text);
    // The texts are compared because writing drops fractions of a second; the number itself may
    // differ from the start by less than a second, as the next check allows.
    EXPECT_EQ(com::FormatDate(*back), text);
    EXPECT_NEAR(*back, d, 1.0 / 86400) << platform::Narrow(*text);
  }
}

TEST(OleDate, ParsesTheUsualForms) {
  // A two-digit year 23 means 2023 and 30 means 1930. A time alone lands on day 0, so 12:00 PM is
  // 0.5.
  struct Case {
    const wchar_t* text;
    DATE date;
  } good[] = {
      {L"3/15/2023", 45000.0},
      {L" 3/15/2023 ", 45000.0},
      {L"03/15/2023 18:00:00", 45000.75},
      {L"3-15-2023 6:00 PM", 45000.75},
      {L"3/15/23", 45000.0},
      {L"1/1/30", 10959.0},  // 1930
      {L"2023-03-15", 45000.0},
      {L"2023/3/15 12:00 AM", 45000.0},
      {L"12:00 PM", 0.5},
      {L"6:00:00 p", 0.75},
      {L"0:00", 0.0},
  };
  for (const auto& c : good) {
    auto parsed = com::ParseDate(c.text);
    ASSERT_TRUE(parsed.has_value()) << platform::Narrow(c.text);
    EXPECT_EQ(*parsed, c.date) << platform::Narrow(c.text);
  }
  // Among the refused texts are a date with mixed separators, a bare hour after a date, and a
  // plain day number such as 45000.
  const wchar_t* bad[] = {L"",           L"abc",          L"3/15",         L"3/15/2023x",   L"25:00",
                          L"10:60",      L"0:00 PMX",     L"3/15/2023 5",  L"3.15.2023",    L"13:00 AM",
                          L"3/15/2023/1", L"3/15-2023",   L"45000",        L"1:2:3:4"};
  for (const wchar_t* text : bad) EXPECT_FALSE(com::ParseDate(text).has_value()) << platform::Narrow(text);
}

}  // namespace
