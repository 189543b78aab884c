// GUID texts, string helpers, data-type names and own-host invoke ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <set>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "CoreLib/DtmLib/Utilities.h"
#include "platform/log.h"

namespace {

// Checks one GUID text character by character; the label names the maker in failure messages.
// ASSERT_EQ ends just this helper when the length is wrong, so the calling test carries on after
// it.
void ExpectRegistryFormWithoutBraces(const std::wstring& text, const char* label) {
  ASSERT_EQ(text.size(), 36u) << label;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The groups are 8, 4, 4, 4 and 12 digits long, so the hyphens fall at 8, 8+1+4=13, 18 and 23,
    // and the length is 32+4=36.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(text[i], L'-') << label << " at " << i;
    } else {
      // iswxdigit accepts both cases, so the second test is what rejects a to f; decimal digits
      // pass it because they are not lower case.
      EXPECT_TRUE(std::iswxdigit(static_cast<wint_t>(text[i])) && !std::iswlower(static_cast<wint_t>(text[i])))
          << label << " at " << i;
    }
  }
  EXPECT_EQ(std::count(text.begin(), text.end(), L'-'), 4) << label;
}

TEST(GuidTexts, AreUpperCaseRegistryFormWithoutBraces) {
  // The sixteen bytes all differ, so a swapped field or byte order would show in the text. The
  // leading 0a checks that zeros are kept, and the first two bytes of the last field form the
  // fourth group, 8C9D.
  const GUID known{0x0a1b2c3d, 0x4e5f, 0x6a7b, {0x8c, 0x9d, 0xae, 0xbf, 0xc0, 0xd1, 0xe2, 0xf3}};
  EXPECT_EQ(DtmLib::GuidToString(known), L"0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3");
  EXPECT_EQ(DtmLib::GuidToWString(known), L"0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3");

  struct Maker {
    const char* label;
    // Each lambda yields a std::wstring whatever its maker returns, so one loop can check all
    // three.
    std::function<std::wstring()> make;
  } makers[] = {
      {"CreateGuidCString", [] { return DtmLib::CreateGuidCString(); }},
      {"CreateGuidString", [] { return DtmLib::CreateGuidString(); }},
      {"CreateGuidBstr", [] { return DtmLib::CreateGuidBstr().str(); }},
  };
  // One set serves all the makers, so the nine texts must differ across makers as well as within
  // one.
  std::set<std::wstring> seen;
  for (const auto& m : makers) {
    for (int i = 0; i < 3; ++i) {
      std::wstring text = m.make();
      ExpectRegistryFormWithoutBraces(text, m.label);
      EXPECT_TRUE(seen.insert(text).second) << m.label << " repeated " << platform::Narrow(text);
    }
  }
  EXPECT_FALSE(DtmLib::CreateGuidBstr().is_null());
}

// Identifiers are made from random bytes fetched for many at a time: across
// several fetches they stay random version-4 identifiers, never repeated, and a
// forked child does not hand out the identifiers its parent will.
TEST(GuidTexts, StayRandomAndUniqueAcrossFetchesAndForks) {
  std::set<std::wstring> seen;
  for (int i = 0; i < 300; ++i) {
    const std::wstring text = DtmLib::CreateGuidString();
    ExpectRegistryFormWithoutBraces(text, "CreateGuidString");
    // Index 14 opens the third group, where a GUID carries its version digit.
    ASSERT_EQ(text[14], L'4') << platform::Narrow(text);
    // Index 19 opens the fourth group. Its top two bits are the variant, binary 10, which leaves
    // 8, 9, A or B as the digit.
    EXPECT_NE(std::wstring(L"89AB").find(text[19]), std::wstring::npos) << platform::Narrow(text);
    EXPECT_TRUE(seen.insert(text).second) << "repeated " << platform::Narrow(text);
  }

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // The child starts with a copy of the parent's memory, including random bytes already fetched
  // but not yet used. Both then make their next identifier from that same state, and the two must
  // differ.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string text = platform::Narrow(DtmLib::CreateGuidString());
    const ssize_t written = write(pipeEnds[1], text.data(), text.size());
    // _exit skips the exit handlers and buffered output inherited from the parent. The exit code
    // tells the parent whether the whole text was written.
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  // While the parent holds the write end open, the read loop below would not see the end of the
  // data.
  close(pipeEnds[1]);
  char buffer[64] = {};
  std::size_t got = 0;
  // A read may return part of the text, so the loop appends until end of file or an error. The
  // limit keeps the last byte of the buffer zero and leaves 63 for the 36 expected.
  for (ssize_t n; (n = read(pipeEnds[0], buffer + got, sizeof buffer - 1 - got)) > 0;) got += static_cast<std::size_t>(n);
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string parentNext = platform::Narrow(DtmLib::CreateGuidString());
  // Without this length check, an empty text from the child would pass the inequality below.
  EXPECT_EQ(got, 36u);
  EXPECT_NE(std::string(buffer, got), parentNext);
}

TEST(StringHelpers, TrimContainsNarrowAndBstr) {
  EXPECT_EQ(DtmLib::TrimString(L" \t\r\n value with  inner space \n"), L"value with  inner space");
  EXPECT_EQ(DtmLib::TrimString(L" \t "), L"");
  EXPECT_EQ(DtmLib::TrimString(L""), L"");
  EXPECT_EQ(DtmLib::TrimString(L"x"), L"x");

  // The text looked for comes first and the text searched second.
  EXPECT_TRUE(DtmLib::ContainsString(L"Tag", L"DeviceTag"));
  EXPECT_TRUE(DtmLib::ContainsString(L"", L""));
  EXPECT_TRUE(DtmLib::ContainsString(L"", L"abc"));
  EXPECT_FALSE(DtmLib::ContainsString(L"tag", L"DeviceTag"));  // case matters
  EXPECT_FALSE(DtmLib::ContainsString(L"DeviceTags", L"DeviceTag"));

  // Low 8 bits of each character, no code page.
  EXPECT_EQ(DtmLib::WStringToString(L"PT-101"), "PT-101");
  // U+00E9 gives E9, U+0141 gives 41 and U+20AC gives AC: the high byte is dropped, so different
  // characters can end up as the same byte.
  EXPECT_EQ(DtmLib::WStringToString(L"\u00e9\u0141\u20ac"), std::string("\xe9\x41\xac", 3));

  // The caller owns the returned BSTR and frees it with SysFreeString.
  BSTR b = DtmLib::WStringToBstr(L"abc");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(com::BstrToWString(b), L"abc");
  SysFreeString(b);
  BSTR empty = DtmLib::WStringToBstr(L"");
  // SysStringLen answers 0 for a null BSTR too, so the length alone could not tell the two apart.
  ASSERT_NE(empty, nullptr);  // empty, not null
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
}

TEST(StringHelpers, IsNotNumericCharAcceptsOnlyDigitsPointAndMinus) {
  for (wchar_t ch : std::wstring(L"0123456789.-")) EXPECT_FALSE(DtmLib::IsNotNumericChar(ch)) << char(ch);
  // Signs and exponent letters count as not numeric, and so do an Arabic-Indic zero (U+0660) and a
  // superscript two (U+00B2), which a broader digit test might accept.
  for (wchar_t ch : std::wstring(L"+,eE /:a\u0660\u00b2")) EXPECT_TRUE(DtmLib::IsNotNumericChar(ch)) << int(ch);
  // As a search predicate over wide text.
  const std::wstring text = L"-12.5 mbar";
  // The search stops at the blank at index 5, which leaves the number in front of the unit.
  auto it = std::find_if(text.begin(), text.end(), DtmLib::IsNotNumericChar);
  EXPECT_EQ(std::wstring(text.begin(), it), L"-12.5");
}

TEST(GetFdtDataType, MapsByExactNameAndDefaultsToInt) {
  // Spelling decides: "Float" gives float but "float" falls back to int, "DATE" gives date but
  // "Date" does not, and "String " with a trailing blank is not trimmed.
  struct Case {
    const wchar_t* configuration;
    const wchar_t* fdt;
  } cases[] = {
      {L"Bit", L"byte"},         {L"Bool", L"byte"},           {L"Byte", L"byte"},
      {L"UInt8", L"byte"},       {L"Int16", L"int"},           {L"UInt16", L"int"},
      {L"Int24", L"int"},        {L"UInt24", L"int"},          {L"Int32", L"int"},
      {L"UInt32", L"int"},       {L"Float", L"float"},         {L"String", L"ascii"},
      {L"PackedAscii", L"packedAscii"}, {L"Time_Value", L"time"}, {L"Time", L"time"},
      {L"Duration", L"time"},    {L"DATE", L"date"},           {L"Date_Time", L"date"},
      {L"BitString8", L"bitString"}, {L"BitString16", L"bitString"}, {L"BitString32", L"bitString"},
      {L"BitString64", L"bitString"},
      // Unknown names, names in another case and the empty name.
      {L"Int64", L"int"},        {L"HexString", L"int"},       {L"bool", L"int"},
      {L"", L"int"},             {L"float", L"int"},           {L"Date", L"int"},
      {L"String ", L"int"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DtmLib::GetFdtDataType(c.configuration), c.fdt) << platform::Narrow(c.configuration);
  }
}

TEST(IsDtmOwnHostInvokeId, RecognisesTheContainersMarkedGuids) {
  // The expected answers fit a split at braces and hyphens that drops empty pieces: the first
  // piece must be 85858585, the third exactly 9999, and at least four must remain.
  // "85858585--1234-9999-ABCD" leaves four pieces and passes, while 99999 as the third piece
  // fails.
  struct Case {
    const wchar_t* id;
    bool own;
  } cases[] = {
      {L"{85858585-1234-9999-ABCD-0123456789AB}", true},
      {L"85858585-1234-9999-ABCD-0123456789AB", true},
      {L"{85858585-abcd-9999-abcd-0123456789ab}", true},
      {L"{{85858585-1234-9999-ABCD}}", true},        // four groups are enough
      {L"85858585--1234-9999-ABCD", true},           // empty pieces are skipped
      {L"-85858585-1234-9999-ABCD", true},
      {L"{85858585-9999-1234-ABCD-0123456789AB}", false},  // 9999 in the second group
      {L"{12345678-1234-9999-ABCD-0123456789AB}", false},
      {L"{85858585-1234-9999}", false},              // three groups
      {L"{85858585-1234-99999-ABCD-0123456789AB}", false},
      {L"", false},
      {L"{}", false},
      {L"----", false},
  };
  for (const auto& c : cases) EXPECT_EQ(DtmLib::IsDtmOwnHostInvokeId(c.id), c.own) << platform::Narrow(c.id);

  // As the containers make them: a new GUID with the marked fields, written with braces.
  GUID marked = com::NewGuid();
  // Data1 prints as the first group and Data3 as the third; the other fields keep their new values
  // and must not affect the answer.
  marked.Data1 = 0x85858585;
  marked.Data3 = 0x9999;
  EXPECT_TRUE(DtmLib::IsDtmOwnHostInvokeId(com::FormatGuid(marked, true)));
  // Data3 still holds 9999, so the changed first group alone must turn the answer to false.
  marked.Data1 = 0x85858586;
  EXPECT_FALSE(DtmLib::IsDtmOwnHostInvokeId(com::FormatGuid(marked, true)));
}

}  // namespace
