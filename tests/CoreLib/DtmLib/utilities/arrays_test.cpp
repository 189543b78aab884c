// Conversions between automation arrays, byte vectors and hexadecimal text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreLib/DtmLib/Utilities.h"

namespace {

// Indexes run from lowerBound to lowerBound + size - 1. An empty list therefore gives an upper
// bound one below the lower one, which the count of -1 in the upper-case test rests on.
com::SafeArray BstrArray(const std::vector<std::wstring>& entries, LONG lowerBound = 0) {
  com::SafeArray array(SafeArrayCreateVector(VT_BSTR, lowerBound, static_cast<ULONG>(entries.size())));
  EXPECT_TRUE(array);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    LONG index = lowerBound + static_cast<LONG>(i);
    com::Bstr text(entries[i]);
    // SafeArrayPutElement stores a copy of the string, so text may free its own at the end of the
    // round.
    EXPECT_EQ(SafeArrayPutElement(array.get(), &index, text.get()), S_OK);
  }
  return array;
}

TEST(ByteArrays, VectorToArrayAndBack) {
  const std::vector<BYTE> bytes{0x0A, 0xFF, 0x00, 0x7F};
  SAFEARRAY* raw = nullptr;
  ASSERT_TRUE(DtmLib::ByteVectorToSafeArray(bytes, &raw));
  // The array made by the conversion belongs to the caller; the wrapper takes it over and frees
  // it, also when a later assertion leaves the test early.
  com::SafeArray array(raw);
  VARTYPE vt = VT_EMPTY;
  ASSERT_EQ(SafeArrayGetVartype(array.get(), &vt), S_OK);
  EXPECT_EQ(vt, VT_UI1);
  // Both start at -1, which is neither expected bound, so a value left unwritten shows up.
  LONG lower = -1, upper = -1;
  ASSERT_EQ(SafeArrayGetLBound(array.get(), 1, &lower), S_OK);
  ASSERT_EQ(SafeArrayGetUBound(array.get(), 1, &upper), S_OK);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 3);
  for (LONG i = 0; i < 4; ++i) {
    BYTE b = 0;
    ASSERT_EQ(SafeArrayGetElement(array.get(), &i, &b), S_OK);
    EXPECT_EQ(b, bytes[i]);
  }

  // The bytes are appended to what the vector holds; the array stays usable (the caller's).
  std::vector<BYTE> out{0x55};
  ASSERT_TRUE(DtmLib::SafeArrayToByteVector(out, array.get()));
  EXPECT_EQ(out, (std::vector<BYTE>{0x55, 0x0A, 0xFF, 0x00, 0x7F}));
  ASSERT_TRUE(DtmLib::SafeArrayToByteVector(out, array.get()));
  // The second call appends the same four bytes again: 1 + 4 + 4 = 9.
  EXPECT_EQ(out.size(), 9u);
}

TEST(ByteArrays, EmptyOtherBoundsAndRefusedInput) {
  SAFEARRAY* raw = nullptr;
  // An empty vector still yields a real array with no elements, not a null pointer, and reading it
  // back succeeds without adding anything.
  ASSERT_TRUE(DtmLib::ByteVectorToSafeArray({}, &raw));
  com::SafeArray empty(raw);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.size(), 0);
  std::vector<BYTE> out{1};
  ASSERT_TRUE(DtmLib::SafeArrayToByteVector(out, empty.get()));
  EXPECT_EQ(out, std::vector<BYTE>{1});

  // The bytes are taken from the start of the data whatever the lower bound.
  com::SafeArray shifted(SafeArrayCreateVector(VT_UI1, 5, 2));
  // SafeArrayPutElement wants indexes within the bounds, here 5 and 6, which receive 50 and 60. A
  // reader that used 5 as an offset into the data would miss both.
  for (LONG i = 5; i < 7; ++i) {
    BYTE b = static_cast<BYTE>(i * 10);
    ASSERT_EQ(SafeArrayPutElement(shifted.get(), &i, &b), S_OK);
  }
  out.clear();
  ASSERT_TRUE(DtmLib::SafeArrayToByteVector(out, shifted.get()));
  EXPECT_EQ(out, (std::vector<BYTE>{50, 60}));

  // No array, or one whose elements are not bytes: nothing appended.
  EXPECT_FALSE(DtmLib::SafeArrayToByteVector(out, nullptr));
  com::SafeArray texts = BstrArray({L"a", L"b"});
  // The refusal rests on the element type: without it the string pointers would be read as bytes.
  EXPECT_FALSE(DtmLib::SafeArrayToByteVector(out, texts.get()));
  EXPECT_EQ(out, (std::vector<BYTE>{50, 60}));
  EXPECT_FALSE(DtmLib::ByteVectorToSafeArray({1}, nullptr));
}

// Three characters come from each byte, so the text ends in a blank and no bytes give an empty
// text. The leading zero is kept: 0x0A becomes "0a ".
TEST(ByteArrays, HexStringHasTwoLowerCaseDigitsAndABlankPerByte) {
  struct Case {
    std::vector<BYTE> bytes;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{0x0A, 0xFF}, "0a ff "},
      {{0x00, 0x7F, 0x80, 0xC3}, "00 7f 80 c3 "},
  };
  for (const auto& c : cases) EXPECT_EQ(DtmLib::ByteVectorToHexString(c.bytes), c.text);
}

// The result is the upper bound minus the lower bound, one less than the number of elements. Three
// entries from bound 1 have the upper bound 3 and give 3 - 1 = 2, one entry gives 0, and an empty
// array gives -1 - 0 = -1 with nothing appended.
TEST(UpperStringVector, TakesUpperBoundMinusLowerBoundEntries) {
  struct Case {
    std::vector<std::wstring> entries;
    LONG lowerBound;
    LONG count;
    std::vector<std::wstring> appended;
  } cases[] = {
      {{}, 0, -1, {}},
      {{L"only"}, 0, 0, {}},
      {{L"fieldbus", L""}, 0, 1, {L"FIELDBUS"}},
      {{L"Profibus DP/V1", L"hart", L""}, 0, 2, {L"PROFIBUS DP/V1", L"HART"}},
      {{L"en", L"de", L"x"}, 1, 2, {L"EN", L"DE"}},  // the last entry is never read
  };
  for (const auto& c : cases) {
    com::SafeArray array = BstrArray(c.entries, c.lowerBound);
    // The entry already present shows that the strings are appended and that it is not replaced.
    std::vector<std::wstring> strings{L"KEEP"};
    EXPECT_EQ(DtmLib::SafeArrayToUpperStringVector(array.get(), strings), c.count) << c.entries.size();
    std::vector<std::wstring> expected{L"KEEP"};
    expected.insert(expected.end(), c.appended.begin(), c.appended.end());
    EXPECT_EQ(strings, expected) << c.entries.size();
  }
}

TEST(UpperStringVector, NullEntriesAreEmptyAndForeignArraysAreRefused) {
  com::SafeArray array(SafeArrayCreateVector(VT_BSTR, 0, 3));  // all entries null
  std::vector<std::wstring> strings;
  // The bounds are 0 and 2, so two entries are taken; a null BSTR counts as an empty string and is
  // not skipped.
  EXPECT_EQ(DtmLib::SafeArrayToUpperStringVector(array.get(), strings), 2);
  EXPECT_EQ(strings, (std::vector<std::wstring>{L"", L""}));

  strings.clear();
  // 0 is also the result for an array with a single entry, so the return value alone does not tell
  // a refusal from that case.
  EXPECT_EQ(DtmLib::SafeArrayToUpperStringVector(nullptr, strings), 0);
  // Sixteen elements would give a count of 15 if the element type were not looked at.
  com::SafeArray bytes(SafeArrayCreateVector(VT_UI1, 0, 16));
  EXPECT_EQ(DtmLib::SafeArrayToUpperStringVector(bytes.get(), strings), 0);
  EXPECT_TRUE(strings.empty());
}

}  // namespace
