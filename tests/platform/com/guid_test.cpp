/*
 * These tests pin down how GUIDs turn into text and back, what generated GUIDs look like, and how
 * a COM error carries its code and message. One fixed sample runs through formatting, parsing and
 * the platform calls, so the same sixteen bytes are checked on each route. Fresh GUIDs are also
 * formatted and parsed again, which ties the two directions together without a fixed text. The
 * tests share nothing but that constant sample and can run in any order.
 */
#include "platform/com/guid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/com/unknown.h"
#include "platform/log.h"

namespace {

// All sixteen bytes differ, so a swapped byte, a reversed field or a wrong group order changes the
// text and cannot go unnoticed.
const GUID kSample{0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

TEST(Guid, FormatsUpperCaseBracedAndUnbraced) {
  EXPECT_EQ(com::FormatGuid(kSample), L"{12345678-9ABC-DEF0-0123-456789ABCDEF}");
  EXPECT_EQ(com::FormatGuid(kSample, false), L"12345678-9ABC-DEF0-0123-456789ABCDEF");
  EXPECT_EQ(com::FormatGuid(GUID_NULL), L"{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(com::FormatGuid(uuidof<IUnknown>()), L"{00000000-0000-0000-C000-000000000046}");
  const GUID allOnes{0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  EXPECT_EQ(com::FormatGuid(allOnes, false), L"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF");
}

TEST(Guid, ParsesBothFormsInAnyCase) {
  const wchar_t* forms[] = {
      L"{12345678-9ABC-DEF0-0123-456789ABCDEF}",
      L"12345678-9ABC-DEF0-0123-456789ABCDEF",
      L"{12345678-9abc-def0-0123-456789abcdef}",
      L"12345678-9aBc-DeF0-0123-456789AbCdEf",
  };
  for (const wchar_t* text : forms) {
    auto parsed = com::ParseGuid(text);
    ASSERT_TRUE(parsed.has_value()) << platform::Narrow(text);
    EXPECT_EQ(*parsed, kSample);
  }
  // Random values reach digit patterns the fixed sample lacks, such as leading zeros inside a
  // group.
  for (int i = 0; i < 20; ++i) {
    GUID g = com::NewGuid();
    EXPECT_EQ(com::ParseGuid(com::FormatGuid(g)), g);
    EXPECT_EQ(com::ParseGuid(com::FormatGuid(g, false)), g);
  }
}

TEST(Guid, RefusesMalformedTexts) {
  const wchar_t* bad[] = {
      L"",
      L"{}",
      L"{12345678-9ABC-DEF0-0123-456789ABCDEF",    // no closing brace
      L"12345678-9ABC-DEF0-0123-456789ABCDEF}",    // no opening brace
      L"(12345678-9ABC-DEF0-0123-456789ABCDEF)",   // other brackets
      L"{12345678-9ABC-DEF0-0123-456789ABCDEG}",   // not a hex digit
      L"{12345678-9ABC-DEF0-0123-456789ABCDE}",    // one digit short
      L"{12345678-9ABC-DEF0-0123-456789ABCDEF0}",  // one digit too many
      L"{1234567-89ABC-DEF0-0123-456789ABCDEF}",   // dash misplaced
      L"{12345678+9ABC-DEF0-0123-456789ABCDEF}",   // no dash
      L"{123456789ABCDEF0012345-6789ABCDEF}",
      L" {12345678-9ABC-DEF0-0123-456789ABCDEF}",  // white space
      L"{12345678-9ABC-DEF0-0123-456789ABCDEF} ",
      L"{+2345678-9ABC-DEF0-0123-456789ABCDEF}",   // sign
      L"123456789ABCDEF0123456789ABCDEF0",         // no dashes at all
  };
  for (const wchar_t* text : bad) EXPECT_FALSE(com::ParseGuid(text).has_value()) << platform::Narrow(text);
}

TEST(Guid, PlatformTextForms) {
  // The braced text has 32 digits, 4 dashes and 2 braces, 38 characters in all. The terminator
  // makes 39, which is also the returned count; a size of 38 is therefore one short and gives 0.
  wchar_t buffer[39];
  EXPECT_EQ(StringFromGUID2(kSample, buffer, 39), 39);
  EXPECT_EQ(std::wstring(buffer), L"{12345678-9ABC-DEF0-0123-456789ABCDEF}");
  EXPECT_EQ(StringFromGUID2(kSample, buffer, 38), 0);
  EXPECT_EQ(StringFromGUID2(kSample, nullptr, 39), 0);

  CLSID clsid;
  EXPECT_EQ(CLSIDFromString(L"{12345678-9abc-DEF0-0123-456789ABCDEF}", &clsid), S_OK);
  EXPECT_EQ(clsid, kSample);
  // Only the braced form names a class.
  EXPECT_EQ(CLSIDFromString(L"12345678-9ABC-DEF0-0123-456789ABCDEF", &clsid), CO_E_CLASSSTRING);
  // The variable still held the sample from the successful call above, so reading GUID_NULL here
  // proves that the failed call overwrote it.
  EXPECT_EQ(clsid, GUID_NULL);
  EXPECT_EQ(CLSIDFromString(L"Some.ProgId", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(nullptr, &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(L"{12345678-9ABC-DEF0-0123-456789ABCDEF}", nullptr), E_INVALIDARG);

  IID iid;
  EXPECT_EQ(IIDFromString(L"{00000000-0000-0000-C000-000000000046}", &iid), S_OK);
  EXPECT_EQ(iid, uuidof<IUnknown>());
  EXPECT_TRUE(FAILED(IIDFromString(L"{00000000-0000-0000-C000-00000000004}", &iid)));
}

TEST(Guid, NewGuidsAreRandomVersionFour) {
  // A repeated GUID would not be inserted twice, so the set's size at the end reveals duplicates.
  std::set<GUID> seen;
  for (int i = 0; i < 2000; ++i) {
    GUID g;
    ASSERT_EQ(CoCreateGuid(&g), S_OK);
    EXPECT_EQ(g.Data3 >> 12, 4) << "version nibble";
    // Shifting by 6 leaves the top two bits: any first byte from 0x80 to 0xBF gives 2.
    EXPECT_EQ(g.Data4[0] >> 6, 2) << "variant bits 10";
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 2000u);
  // Both halves carry randomness (no fixed or counter-like parts).
  std::set<std::uint32_t> firstWords;
  std::set<std::uint8_t> lastBytes;
  for (const GUID& g : seen) {
    firstWords.insert(g.Data1);
    lastBytes.insert(g.Data4[7]);
  }
  // Among 2000 draws from 32 bits a repeat is very unlikely, while a last byte has just 256
  // values, so nearly all of them should turn up. Both limits leave room for chance.
  EXPECT_GT(firstWords.size(), 1990u);
  EXPECT_GT(lastBytes.size(), 200u);
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

TEST(ComError, CarriesCodeAndDescription) {
  com::ComError described(E_FAIL, L"Größe failed");
  EXPECT_EQ(described.Error(), E_FAIL);
  EXPECT_EQ(described.Description(), L"Größe failed");
  // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
  // and the "e" of "failed" text's first word would become part of it.
  EXPECT_STREQ(described.what(), "Gr\xC3\xB6\xC3\x9F" "e failed");

  com::ComError bare(DISP_E_TYPEMISMATCH);
  EXPECT_STREQ(bare.what(), "COM error 0x80020005");
  EXPECT_FALSE(bare.IsNoInterface());
  EXPECT_TRUE(com::ComError(E_NOINTERFACE).IsNoInterface());

  // S_FALSE is nonzero but a success code, so it is handed back to the caller instead of being
  // thrown.
  EXPECT_EQ(com::ThrowIfFailed(S_FALSE), S_FALSE);
  try {
    com::ThrowIfFailed(E_ACCESSDENIED, L"no access");
    FAIL() << "no exception";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.Error(), E_ACCESSDENIED);
    EXPECT_EQ(e.Description(), L"no access");
  }
}

}  // namespace
