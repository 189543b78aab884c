/*
 * Checks the in-memory IStream, made either by CreateStreamOnHGlobal or by com::CreateMemoryStream
 * with starting bytes, and the class identifier functions that write to it. A stream pairs its
 * bytes with a current position that reads, writes and seeks move, so the tests seek explicitly
 * before they read back what they wrote. The helper Bytes looks at the whole content wherever the
 * position stands. Output variables often start with an odd value, so a call that fails to set
 * them shows up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/persist.h"

namespace {

// Uses EXPECT because ASSERT needs a function that returns void. If the call fails, the test goes
// on with whatever the vector holds.
std::vector<BYTE> Bytes(IStream* stream) {
  std::vector<BYTE> bytes;
  EXPECT_EQ(com::GetMemoryStreamBytes(stream, &bytes), S_OK);
  return bytes;
}

// The null handle asks the function to allocate the memory itself, and TRUE ties that memory to
// the life of the stream.
com::ComPtr<IStream> NewStream() {
  com::ComPtr<IStream> stream;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), S_OK);
  EXPECT_TRUE(stream);
  return stream;
}

TEST(MemoryStream, WriteSeekReadAndShortReadAtTheEnd) {
  auto stream = NewStream();
  const BYTE data[] = {1, 2, 3, 4, 5};
  ULONG written = 0;
  ASSERT_EQ(stream->Write(data, 5, &written), S_OK);
  EXPECT_EQ(written, 5u);

  ULONGLONG pos = 99;
  // The write left the position at 5, so reading has to start with a seek. Position 1 is the byte
  // with value 2.
  ASSERT_EQ(stream->Seek(1, STREAM_SEEK_SET, &pos), S_OK);
  EXPECT_EQ(pos, 1u);
  BYTE out[8] = {};
  ULONG read = 0;
  ASSERT_EQ(stream->Read(out, 2, &read), S_OK);
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], 3);

  // Asking for more than is left gives what is left, still S_OK.
  ASSERT_EQ(stream->Read(out, 8, &read), S_OK);
  // The position was 3 after the first read, so 5 - 3 = 2 bytes are left out of the 8 asked for.
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[1], 5);
  ASSERT_EQ(stream->Read(out, 8, &read), S_OK);
  // At the end the result is S_OK with a count of 0, so a read loop must stop on the count and not
  // on the HRESULT.
  EXPECT_EQ(read, 0u);

  // Relative seeks from the current position and from the end.
  ASSERT_EQ(stream->Seek(-2, STREAM_SEEK_END, &pos), S_OK);
  // Counted from the size: 5 - 2 = 3. The next seek counts from there: 3 - 1 = 2, where the byte
  // is 3.
  EXPECT_EQ(pos, 3u);
  ASSERT_EQ(stream->Seek(-1, STREAM_SEEK_CUR, &pos), S_OK);
  EXPECT_EQ(pos, 2u);
  ASSERT_EQ(stream->Read(out, 1, &read), S_OK);
  EXPECT_EQ(out[0], 3);
}

TEST(MemoryStream, OverwriteAndWriteBeyondTheEndZeroFills) {
  auto stream = NewStream();
  const BYTE data[] = {0xAA, 0xBB, 0xCC};
  ASSERT_EQ(stream->Write(data, 3, nullptr), S_OK);
  ASSERT_EQ(stream->Seek(1, STREAM_SEEK_SET, nullptr), S_OK);
  const BYTE patch = 0x11;
  // Replaces the byte at position 1 and inserts nothing, so the size stays 3.
  ASSERT_EQ(stream->Write(&patch, 1, nullptr), S_OK);
  EXPECT_EQ(Bytes(stream.get()), (std::vector<BYTE>{0xAA, 0x11, 0xCC}));

  // A position past the end is allowed; writing there fills the gap with zeros.
  ASSERT_EQ(stream->Seek(5, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(stream->Write(&patch, 1, nullptr), S_OK);
  EXPECT_EQ(Bytes(stream.get()), (std::vector<BYTE>{0xAA, 0x11, 0xCC, 0, 0, 0x11}));
}

TEST(MemoryStream, SetSizeTruncatesAndGrowsAndStatReportsIt) {
  auto stream = com::CreateMemoryStream({1, 2, 3, 4});
  STATSTG stat;
  // STATFLAG_NONAME asks for no name, which leaves pwcsName null and nothing for the caller to
  // free.
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.type, STGTY_STREAM);
  EXPECT_EQ(stat.cbSize, 4u);
  EXPECT_EQ(stat.pwcsName, nullptr);

  ASSERT_EQ(stream->SetSize(2), S_OK);
  EXPECT_EQ(Bytes(stream.get()), (std::vector<BYTE>{1, 2}));
  ASSERT_EQ(stream->SetSize(4), S_OK);
  // Growing after a cut gives zeros; the old bytes 3 and 4 must not come back.
  EXPECT_EQ(Bytes(stream.get()), (std::vector<BYTE>{1, 2, 0, 0}));
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize, 4u);

  // One byte over the limit is refused as a whole, and the four bytes stay as they are.
  EXPECT_EQ(stream->SetSize(com::kMaxMemoryStreamSize + 1), STG_E_MEDIUMFULL);
  EXPECT_EQ(Bytes(stream.get()).size(), 4u);
}

TEST(MemoryStream, RefusesBadSeeksAndBadArguments) {
  auto stream = com::CreateMemoryStream({1, 2, 3});
  ULONGLONG pos = 0;
  ASSERT_EQ(stream->Seek(2, STREAM_SEEK_SET, &pos), S_OK);

  // With 3 bytes and position 2, the first three moves each land on -1: 0 - 1, 2 - 3 and 3 - 4.
  // Origin 7 is none of the three defined ones, and INT64_MAX + 3 does not fit in a signed 64-bit
  // position.
  struct Case {
    LONGLONG move;
    DWORD origin;
  } cases[] = {{-1, STREAM_SEEK_SET}, {-3, STREAM_SEEK_CUR}, {-4, STREAM_SEEK_END}, {0, 7},
               {INT64_MAX, STREAM_SEEK_END}};
  for (const auto& c : cases) {
    EXPECT_EQ(stream->Seek(c.move, c.origin, &pos), STG_E_INVALIDFUNCTION) << c.move << " " << c.origin;
    // A refused seek leaves the position where it was.
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_CUR, &pos), S_OK);
    EXPECT_EQ(pos, 2u);
  }

  ULONG read = 7;
  EXPECT_EQ(stream->Read(nullptr, 1, &read), STG_E_INVALIDPOINTER);
  // The count is reset from 7 to 0 even though the call fails, so a caller that looks just at the
  // count sees no data.
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(stream->Write(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
  EXPECT_EQ(stream->Stat(nullptr, 0), STG_E_INVALIDPOINTER);

  // Growth beyond the largest memory stream is refused, nothing written.
  ASSERT_EQ(stream->Seek(static_cast<LONGLONG>(com::kMaxMemoryStreamSize), STREAM_SEEK_SET, nullptr), S_OK);
  const BYTE b = 1;
  ULONG written = 9;
  // Standing exactly at the limit is allowed, but one byte there would need a size of limit + 1.
  // The size of 3 checked below also shows that the seek alone did not grow the stream.
  EXPECT_EQ(stream->Write(&b, 1, &written), STG_E_MEDIUMFULL);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(Bytes(stream.get()).size(), 3u);

  // No global memory handles here: a non-null handle is refused.
  int not_a_handle = 0;
  com::ComPtr<IStream> other;
  EXPECT_EQ(CreateStreamOnHGlobal(&not_a_handle, TRUE, other.Out()), E_INVALIDARG);
  EXPECT_FALSE(other);
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_POINTER);
}

TEST(MemoryStream, CloneSharesBytesButKeepsItsOwnPosition) {
  auto stream = com::CreateMemoryStream({10, 20, 30});
  ASSERT_EQ(stream->Seek(1, STREAM_SEEK_SET, nullptr), S_OK);
  com::ComPtr<IStream> clone;
  ASSERT_EQ(stream->Clone(clone.Out()), S_OK);

  BYTE b = 0;
  ULONG read = 0;
  ASSERT_EQ(clone->Read(&b, 1, &read), S_OK);  // starts at the original's position
  EXPECT_EQ(b, 20);
  ASSERT_EQ(clone->Read(&b, 1, &read), S_OK);
  EXPECT_EQ(b, 30);

  // The original did not move; a write through it is seen by the clone.
  const BYTE patch = 99;
  ASSERT_EQ(stream->Write(&patch, 1, nullptr), S_OK);
  // The clone has read up to position 3, while the original still stood at 1 and so replaced the
  // 20. The clone must go back to see it.
  ASSERT_EQ(clone->Seek(1, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(clone->Read(&b, 1, &read), S_OK);
  EXPECT_EQ(b, 99);

  // The bytes outlive the first stream.
  stream = nullptr;
  EXPECT_EQ(Bytes(clone.get()), (std::vector<BYTE>{10, 99, 30}));
}

TEST(MemoryStream, CopyToAppendsTheRestToTheTarget) {
  auto source = com::CreateMemoryStream({1, 2, 3, 4});
  ASSERT_EQ(source->Seek(1, STREAM_SEEK_SET, nullptr), S_OK);
  auto target = com::CreateMemoryStream({9});
  // CopyTo writes at the target's own position, so this seek is what makes the copied bytes follow
  // the 9.
  ASSERT_EQ(target->Seek(0, STREAM_SEEK_END, nullptr), S_OK);
  ULONGLONG read = 0, written = 0;
  // Three bytes are left after position 1, but the limit is 2: bytes 2 and 3 are copied and the
  // source stops before the 4.
  ASSERT_EQ(source->CopyTo(target.get(), 2, &read, &written), S_OK);
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(Bytes(target.get()), (std::vector<BYTE>{9, 2, 3}));
  // The source moved past what it copied.
  BYTE b = 0;
  ULONG n = 0;
  ASSERT_EQ(source->Read(&b, 1, &n), S_OK);
  EXPECT_EQ(b, 4);
}

TEST(MemoryStream, AnswersItsInterfacesAndRefusesForeignStreamsForBytes) {
  auto stream = com::CreateMemoryStream();
  com::ComPtr<ISequentialStream> sequential;
  EXPECT_EQ(stream.As(&sequential), S_OK);
  com::ComPtr<IUnknown> unknown;
  EXPECT_EQ(stream.As(&unknown), S_OK);
  com::ComPtr<IPropertyBag> bag;
  EXPECT_EQ(stream.As(&bag), E_NOINTERFACE);

  std::vector<BYTE> bytes{1};
  EXPECT_EQ(com::GetMemoryStreamBytes(nullptr, &bytes), E_INVALIDARG);
  // The refused call leaves the caller's vector alone instead of emptying it.
  EXPECT_EQ(bytes, std::vector<BYTE>{1});
}

TEST(ClassStm, WritesSixteenLittleEndianBytesAndReadsThemBack) {
  const CLSID id{0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};
  auto stream = com::CreateMemoryStream();
  ASSERT_EQ(WriteClassStm(stream.get(), id), S_OK);
  // The first three fields are numbers and are stored low byte first, so 0x01020304 becomes 04 03
  // 02 01. The last eight bytes are an array and keep their order.
  EXPECT_EQ(Bytes(stream.get()), (std::vector<BYTE>{0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x08, 0x07, 0x09, 0x0A,
                                                    0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}));
  ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  CLSID back{};
  ASSERT_EQ(ReadClassStm(stream.get(), &back), S_OK);
  EXPECT_EQ(back, id);

  // A stream that ends inside the identifier is a read fault.
  auto short_stream = com::CreateMemoryStream({1, 2, 3});
  // Three of the sixteen bytes are there. The stream itself reports S_OK for such a short read, so
  // the failure has to come from checking the count.
  EXPECT_EQ(ReadClassStm(short_stream.get(), &back), STG_E_READFAULT);
}

}  // namespace
