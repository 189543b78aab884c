#include "platform/com/bstr.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Bstr, NullDiffersFromEmpty) {
  com::Bstr null_text;
  com::Bstr empty_text(L"");
  EXPECT_TRUE(null_text.is_null());
  EXPECT_FALSE(empty_text.is_null());
  EXPECT_EQ(null_text.length(), 0u);
  EXPECT_EQ(empty_text.length(), 0u);
  EXPECT_FALSE(null_text == empty_text);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(Bstr, CopyKeepsEmbeddedNulsAndOddByteLengths) {
  const wchar_t raw[] = {L'a', L'\0', L'b'};
  com::Bstr text(std::wstring_view(raw, 3));
  com::Bstr copy = text;
  EXPECT_EQ(copy.length(), 3u);
  EXPECT_EQ(copy.str(), std::wstring(raw, 3));

  // A byte-length string keeps its exact byte count through a copy.
  com::Bstr bytes = com::Bstr::Attach(SysAllocStringByteLen("abcde", 5));
  EXPECT_EQ(SysStringByteLen(bytes.get()), 5u);
  com::Bstr bytes_copy = bytes;
  EXPECT_EQ(SysStringByteLen(bytes_copy.get()), 5u);
  EXPECT_EQ(std::memcmp(bytes_copy.get(), "abcde", 5), 0);
}

}  // namespace
