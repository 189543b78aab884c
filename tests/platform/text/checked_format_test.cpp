#include "platform/text/checked_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/level.h>
#include <log4cxx/spi/loggingevent.h>

#include "platform/log.h"

namespace {

using platform::text::CheckedFormat;
using platform::text::FormatArg;
using platform::text::FormatOptions;
using platform::text::TryCheckedFormat;

struct Case {
  const wchar_t* format;
  std::vector<FormatArg> args;
  const wchar_t* expected;
  bool formatted;
};

// Formats the data files hold and the arguments the code supplies.
TEST(CheckedFormatTest, FillsOnlyTheConversionsTheArgumentsSupply) {
  const std::vector<Case> cases = {
      // accepted: one conversion per argument, of the argument's kind
      {L"%.2f", {12.345}, L"12.35", true},
      {L"%.6g", {0.000123456789}, L"0.000123457", true},
      {L"%8.3f|", {-1.5}, L"  -1.500|", true},
      {L"%-8.1e|", {31415.9}, L"3.1e+04 |", true},
      {L"%+d%%", {std::int64_t{42}}, L"+42%", true},
      {L"%05d", {std::int64_t{-42}}, L"-0042", true},
      {L"0x%08X", {std::int64_t{0xBEEF}}, L"0x0000BEEF", true},
      {L"Revision %s, expected %s.", {std::wstring(L"7"), std::wstring(L"3")}, L"Revision 7, expected 3.", true},
      {L"[%5s][%-5s][%.2s]", {std::wstring(L"ab"), std::wstring(L"cd"), std::wstring(L"xyz")},
       L"[   ab][cd   ][xy]", true},
      {L"%S", {std::wstring(L"wide \u00e9")}, L"wide \u00e9", true},
      // the original platform's 32-bit int and long; "ll" takes all 64 bits
      {L"%u", {std::int64_t{-1}}, L"4294967295", true},
      {L"%ld", {std::int64_t{0x100000001}}, L"1", true},
      {L"%lld", {std::int64_t{0x100000001}}, L"4294967297", true},
      {L"%hd", {std::int64_t{70000}}, L"4464", true},
      {L"%lf", {2.5}, L"2.500000", true},
      // fewer conversions than arguments: the rest are ignored
      {L"No decimals", {1.0}, L"No decimals", true},
      {L"100%% done", {1.0}, L"100% done", true},
      {L"%s", {std::wstring(L"a"), std::int64_t{3}}, L"a", true},
      // refused: shown exactly as written
      {L"%s", {1.5}, L"%s", false},
      {L"%d", {1.5}, L"%d", false},
      {L"%f", {std::int64_t{1}}, L"%f", false},
      {L"%f %f", {1.5}, L"%f %f", false},
      {L"%n%f", {1.5}, L"%n%f", false},
      {L"%*f", {1.5}, L"%*f", false},
      {L"%.*f", {1.5}, L"%.*f", false},
      {L"%c", {std::int64_t{65}}, L"%c", false},
      {L"%p", {std::int64_t{65}}, L"%p", false},
      {L"%I64d", {std::int64_t{65}}, L"%I64d", false},
      {L"100%", {1.5}, L"100%", false},
      {L"%9999f", {1.5}, L"%9999f", false},
      {L"%.9999f", {1.5}, L"%.9999f", false},
      {L"DEFAULT_DISPLAY_FORMAT", {}, L"DEFAULT_DISPLAY_FORMAT", true},
      {L"%s", {}, L"%s", false},
  };
  for (const Case& c : cases) {
    auto result = TryCheckedFormat(c.format, c.args);
    EXPECT_EQ(result.text, c.expected) << "format " << platform::Narrow(c.format);
    EXPECT_EQ(result.formatted, c.formatted) << "format " << platform::Narrow(c.format);
    EXPECT_EQ(result.rejection.empty(), c.formatted) << "format " << platform::Narrow(c.format);
  }
}

TEST(CheckedFormatTest, RejectionNamesTheOffendingConversion) {
  EXPECT_NE(TryCheckedFormat(L"value %n here", std::vector<FormatArg>{1.0}).rejection.find("%n"), std::string::npos);
  const auto tooMany = TryCheckedFormat(L"%f and %s", std::vector<FormatArg>{1.0});
  EXPECT_NE(tooMany.rejection.find("more conversions"), std::string::npos) << tooMany.rejection;
  EXPECT_NE(tooMany.rejection.find("offset 7"), std::string::npos) << tooMany.rejection;
}

TEST(CheckedFormatTest, SpecialRealsAndLargeValuesStayBounded) {
  EXPECT_EQ(CheckedFormat(L"%.1f", {std::numeric_limits<double>::infinity()}), L"inf");
  EXPECT_EQ(CheckedFormat(L"%f", {std::nan("")}).find(L"nan") != std::wstring::npos, true);
  // The widest accepted field with the largest double: formatted in full.
  const std::wstring wide = CheckedFormat(L"%512.512f", {std::numeric_limits<double>::max()});
  EXPECT_EQ(wide.size(), 309u + 1u + 512u);
  EXPECT_EQ(wide.substr(0, 3), L"179");
}

// A caller may spell a real that is no number its own way; the field's
// width and flags still pad it, its precision does not cut it, and every
// other value is formatted as printf formats it.
TEST(CheckedFormatTest, ANotANumberSpellingReplacesOnlyTheRealThatIsNoNumber) {
  const FormatOptions options{.notANumber = L"NaN"};
  EXPECT_EQ(CheckedFormat(L"R: %.2f ohms", {std::nan("")}, options), L"R: NaN ohms");
  EXPECT_EQ(CheckedFormat(L"%.2f and %.2f", {1.5, -std::nan("")}, options), L"1.50 and NaN");
  EXPECT_EQ(CheckedFormat(L"[%6.1f|%-5e]", {std::nan(""), std::nan("")}, options), L"[   NaN|NaN  ]");
  EXPECT_EQ(CheckedFormat(L"%.1f", {std::numeric_limits<double>::infinity()}, options), L"inf");
  // Without the option, printf's own spelling.
  EXPECT_NE(CheckedFormat(L"%.2f", {std::nan("")}).find(L"nan"), std::wstring::npos);
  // A format refused stays refused.
  EXPECT_EQ(CheckedFormat(L"%d", {std::nan("")}, options), L"%d");
}

// The WARN lines of the platform logger while it lives.
class PlatformWarnings : public log4cxx::AppenderSkeleton {
 public:
  void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
    if (event->getLevel()->isGreaterOrEqual(log4cxx::Level::getWarn())) lines.push_back(event->getRenderedMessage());
  }
  void close() override {}
  bool requiresLayout() const override { return false; }
  std::vector<std::string> lines;
};

TEST(CheckedFormatTest, ARefusedFormatIsShownAsWrittenAndLogged) {
  auto warnings = std::make_shared<PlatformWarnings>();
  const log4cxx::LevelPtr level = platform::PlatformLogger()->getLevel();
  platform::PlatformLogger()->setLevel(log4cxx::Level::getDebug());
  platform::PlatformLogger()->addAppender(warnings);
  // A language text with conversions shown where the code passes no argument.
  const std::wstring shown = CheckedFormat(L"Sensor %s could not be set", {});
  // A format whose conversion does not suit the argument the code passes.
  const std::wstring mismatched = CheckedFormat(L"%d ohms", {2.5});
  // Accepted formats log nothing.
  const std::wstring accepted = CheckedFormat(L"%.1f ohms", {2.5});
  platform::PlatformLogger()->removeAppender(warnings);
  platform::PlatformLogger()->setLevel(level);

  EXPECT_EQ(shown, L"Sensor %s could not be set");
  EXPECT_EQ(mismatched, L"%d ohms");
  EXPECT_EQ(accepted, L"2.5 ohms");
  ASSERT_EQ(warnings->lines.size(), 2u);
  EXPECT_NE(warnings->lines[0].find("Sensor %s could not be set"), std::string::npos) << warnings->lines[0];
  EXPECT_NE(warnings->lines[1].find("%d ohms"), std::string::npos) << warnings->lines[1];
}

}  // namespace
