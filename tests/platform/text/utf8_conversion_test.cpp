// UTF-8 <-> wide conversion: ASCII runs, multi-byte characters, and the
// replacement of what cannot be converted, wherever it falls in the text.
#include <gtest/gtest.h>

#include <string>

#include "platform/log.h"

namespace {

struct WidenCase {
  const char* what;
  std::string utf8;
  std::wstring wide;
};

TEST(Utf8Conversion, WidenDecodesAndReplacesBadSequences) {
  const WidenCase cases[] = {
      {"empty", "", L""},
      {"ASCII only", "dataItem name", L"dataItem name"},
      {"two-byte after ASCII", "ab\xC3\xA4", L"ab\u00e4"},
      {"three- and four-byte", "\xE2\x82\xAC-\xF0\x9F\x98\x80", L"\u20ac-\U0001F600"},
      {"ASCII after multi-byte", "\xC3\xA4xyz", L"\u00e4xyz"},
      {"stray continuation byte", "a\x80z", L"a\xFFFDz"},
      {"bad lead byte", "a\xFFz", L"a\xFFFDz"},
      {"truncated at the end", "ab\xE2\x82", L"ab\xFFFD"},
      {"broken continuation", "a\xC3z", L"a\xFFFDz"},
      {"short sequence before the end keeps what follows", "ab\xE4z", L"ab\xFFFDz"},
      {"overlong NUL", "a\xC0\x80z", L"a\xFFFDz"},
      {"overlong slash", "\xE0\x80\xAF", L"\xFFFD"},
      {"encoded surrogate", "a\xED\xB9\xB9z", L"a\xFFFDz"},
      {"beyond Unicode", "\xF4\x90\x80\x80", L"\xFFFD"},
      {"largest code point", "\xF4\x8F\xBF\xBF", std::wstring(1, static_cast<wchar_t>(0x10FFFF))},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Widen(c.utf8), c.wide) << c.what;
}

struct NarrowCase {
  const char* what;
  std::wstring wide;
  std::string utf8;
};

TEST(Utf8Conversion, NarrowEncodesAndReplacesInvalidUnits) {
  const NarrowCase cases[] = {
      {"empty", L"", ""},
      {"ASCII only", L"cacheExpiry", "cacheExpiry"},
      {"multi-byte after ASCII", L"ab\u00e4\u20ac", "ab\xC3\xA4\xE2\x82\xAC"},
      {"four-byte", L"x\U0001F600", "x\xF0\x9F\x98\x80"},
      {"lone surrogate", L"ab" + std::wstring(1, static_cast<wchar_t>(0xD800)) + L"c", "ab\xEF\xBF\xBD" "c"},
      {"beyond Unicode", std::wstring(1, static_cast<wchar_t>(0x110000)), "\xEF\xBF\xBD"},
      {"negative unit", L"a" + std::wstring(1, static_cast<wchar_t>(-1)), "a\xEF\xBF\xBD"},
      {"embedded NUL kept", std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
      // Longer texts (the ASCII run is copied into a buffer of the text's
      // length): a character that is not ASCII after runs of several
      // lengths, and the last ASCII character before the first that is not.
      {"long ASCII", std::wstring(37, L'x') + L"<FDT/>", std::string(37, 'x') + "<FDT/>"},
      {"first of the second block", std::wstring(16, L'a') + L"\u00e4" + std::wstring(20, L'b'),
       std::string(16, 'a') + "\xC3\xA4" + std::string(20, 'b')},
      {"last of the first block", std::wstring(15, L'a') + L"\u20ac" + std::wstring(17, L'b'),
       std::string(15, 'a') + "\xE2\x82\xAC" + std::string(17, 'b')},
      {"inside a later block", std::wstring(40, L'a') + std::wstring(1, static_cast<wchar_t>(-1)) + L"cd",
       std::string(40, 'a') + "\xEF\xBF\xBD" "cd"},
      {"DEL ends no block", std::wstring(31, L'\x7f') + L"\x80", std::string(31, '\x7f') + "\xC2\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Narrow(c.wide), c.utf8) << c.what;
}

// Whatever bytes come in, the wide text Widen makes is written back by Narrow
// as bytes that Widen reads as the same text (the registry and the project
// files store texts this way).
TEST(Utf8Conversion, WidenedTextSurvivesNarrowAndWiden) {
  const std::string inputs[] = {
      "plain",
      "\xED\xA0\x80\xED\xBF\xBF",          // surrogates, high and low
      "\xF7\xBF\xBF\xBF\xF4\x90\x80\x80",  // beyond Unicode
      "\xC1\xBF\xE0\x9F\xBF\xF0\x8F\xBF\xBF",  // overlong forms
      "{7D2C\xE4\xE4\xE4\xE5" + std::string(2, '\0') + "\xED\xB9\xB9\xF3\xB9\xB9\xB9",  // mixed, NULs
  };
  for (const std::string& bytes : inputs) {
    const std::wstring wide = platform::Widen(bytes);
    EXPECT_EQ(platform::Widen(platform::Narrow(wide)), wide) << testing::PrintToString(bytes);
  }
}

}  // namespace
