#include "platform/com/bstr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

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

TEST(Bstr, PaddingAndTerminatorAreZeroWhateverTheMemoryHeldBefore) {
  // Frees a string of that byte length full of non-zero bytes, terminator
  // included, where the next string of the same size is likely to be placed.
  auto dirty = [](UINT byteLength) {
    BSTR block = SysAllocStringByteLen(nullptr, byteLength);
    const std::size_t area = ((byteLength + sizeof(wchar_t) - 1) / sizeof(wchar_t) + 1) * sizeof(wchar_t);
    std::memset(block, 0xAB, area);
    SysFreeString(block);
  };
  for (int round = 0; round < 4; ++round) {
    // Five bytes round up to two characters; bytes 5 to the end of the terminator are zero.
    dirty(5);
    com::Bstr bytes = com::Bstr::Attach(SysAllocStringByteLen("abcde", 5));
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.get());
    for (std::size_t i = 5; i < 3 * sizeof(wchar_t); ++i) EXPECT_EQ(raw[i], 0u) << "byte " << i;

    dirty(5 * sizeof(wchar_t));
    com::Bstr text = com::Bstr::Attach(SysAllocStringLen(L"abcdefgh", 5));
    EXPECT_EQ(text.str(), L"abcde");
    EXPECT_EQ(text.get()[5], L'\0');

    // Without text the whole string is zero.
    dirty(7 * sizeof(wchar_t));
    com::Bstr zeros = com::Bstr::Attach(SysAllocStringLen(nullptr, 7));
    for (UINT i = 0; i <= 7; ++i) EXPECT_EQ(zeros.get()[i], L'\0') << "character " << i;
  }
}

// Long texts (a request, an answer) are placed where other long texts were
// just freed: whatever that memory held, a new text is exactly what was asked for.
TEST(Bstr, LongTextsOnReusedMemoryAreExactlyWhatWasAsked) {
  for (const UINT chars : {300u, 301u, 700u, 3000u, 5000u}) {
    SCOPED_TRACE(chars);
    // Freed blocks of that size, each left dirty.
    std::vector<BSTR> freed;
    for (int i = 0; i < 6; ++i) {
      BSTR block = SysAllocStringLen(nullptr, chars);
      std::wmemset(block, L'x', chars + 1);
      freed.push_back(block);
    }
    for (BSTR block : freed) SysFreeString(block);

    com::Bstr zeros = com::Bstr::Attach(SysAllocStringLen(nullptr, chars));
    ASSERT_EQ(zeros.length(), chars);
    for (UINT i = 0; i <= chars; ++i) ASSERT_EQ(zeros.get()[i], L'\0') << "character " << i;

    const std::wstring text(chars - 1, L'q');
    com::Bstr copy(text);
    EXPECT_EQ(copy.str(), text);
    EXPECT_EQ(copy.get()[chars - 1], L'\0');

    // An odd byte length: the bytes after it up to the terminator's end are zero.
    const UINT byteLength = chars * sizeof(wchar_t) - 3;
    const std::string bytes(byteLength, 'b');
    com::Bstr raw = com::Bstr::Attach(SysAllocStringByteLen(bytes.data(), byteLength));
    ASSERT_EQ(SysStringByteLen(raw.get()), byteLength);
    const auto* data = reinterpret_cast<const unsigned char*>(raw.get());
    EXPECT_EQ(std::memcmp(data, bytes.data(), byteLength), 0);
    for (std::size_t i = byteLength; i < (chars + 1) * sizeof(wchar_t); ++i) ASSERT_EQ(data[i], 0u) << "byte " << i;

    // Texts alive at once never share a block.
    com::Bstr first(text);
    com::Bstr second(text);
    EXPECT_NE(first.get(), second.get());
    first.get()[0] = L'1';
    EXPECT_EQ(second.str(), text);
  }
}

}  // namespace
