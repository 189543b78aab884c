// The channel configuration text: what a load reads, and that saving and
// loading again neither loses nor adds anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreLib/FieldbusLib/ChannelIni.h"

namespace {

using FieldbusLib::ChannelIni;

// A section line without its closing bracket names the section up to the end
// of the line, and the keys under it stay there through any number of saves;
// an unnamed section without keys (which a save cannot write) is dropped.
TEST(ChannelIni, SectionLineWithoutClosingBracketIsClosedAndSaveAndLoadAreInverse) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::wstring> sections;
  } cases[] = {
      {"line feeds", "[Modules]\nkind=1\n[Channel 1\nindex=2\n", {L"Modules", L"Channel 1"}},
      {"carriage returns, blanks around the line", "[Modules]\r\nkind=1\r\n  [Channel 1 \r\nindex=2\r\n",
       {L"Modules", L"Channel 1"}},
      {"last line of the text", "[Modules]\nkind=1\n[Channel 1", {L"Modules", L"Channel 1"}},
      {"an unnamed section without keys", "[Modules]\nkind=1\n[\n", {L"Modules"}},
      {"closed lines are left alone", "[Modules]\nkind=1\n[Channel 1]\nindex=2\n", {L"Modules", L"Channel 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelIni ini;
    ASSERT_TRUE(ini.Load(c.text));
    EXPECT_EQ(ini.Sections(), c.sections);
    EXPECT_EQ(ini.GetText(L"Modules", L"kind", L""), L"1");
    if (c.text.find("index") != std::string::npos) {
      EXPECT_EQ(ini.Keys(L"Channel 1"), std::vector<std::wstring>{L"index"});
      EXPECT_EQ(ini.GetLong(L"Channel 1", L"index", -1), 2);
    }
    // Saved and loaded three times: the same text each time.
    const std::string saved = ini.Save();
    std::string again = saved;
    for (int round = 0; round < 3; ++round) {
      ChannelIni next;
      ASSERT_TRUE(next.Load(again));
      EXPECT_EQ(next.Sections(), c.sections);
      again = next.Save();
      EXPECT_EQ(again, saved) << "round " << round;
    }
  }
}

// The store is 8-bit text: leading bytes that look like a UTF-8 byte-order
// mark are part of the first key, through any number of saves and loads.
TEST(ChannelIni, LeadingBytesOfAByteOrderMarkAreText) {
  const std::wstring key = L"\u00ef\u00bb\u00bfkey";
  std::string text = "\xEF\xBB\xBFkey=1\n[Modules]\nkind=2\n";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ChannelIni ini;
    ASSERT_TRUE(ini.Load(text));
    EXPECT_EQ(ini.Keys(L""), std::vector<std::wstring>{key});
    EXPECT_EQ(ini.GetText(L"", key, L""), L"1");
    EXPECT_EQ(ini.GetText(L"Modules", L"kind", L""), L"2");
    text = ini.Save();
  }
}

}  // namespace
