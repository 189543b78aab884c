// The simulated transmitter's BLOCK_ERR bits set by name (PREFIX_block_err_N):
// the bit numbering of the bus, the other bits kept, and names or values that
// are refused.
#include <gtest/gtest.h>

#include <string>

#include "frame/sim/Transmitter.h"
#include "tests/frame/sim/SimFixture.h"

namespace block_error_bit_sim_test {

// One device carries its value from row to row, so each expected value includes what the rows
// before it did. The order of the rows therefore matters.
TEST(BlockErrorBitTest, ABitIsSetAndClearedByItsBusNumberAndTheOthersStay) {
  frame::sim::Transmitter device{DeviceTable()};
  ASSERT_TRUE(device.SetItem(L"rb_block_err", L"0x0000"));
  struct Row {
    const wchar_t* bit;
    const wchar_t* value;
    frame::sim::Bytes expected;
  };
  // Bit 0 is the top bit of the first byte, so bit N is 0x80 >> (N % 8) in byte N / 8. Bit 3 gives
  // 0x10 in byte 0 and bit 9 gives 0x40 in byte 1. Clearing bit 3 at the end turns 0x90 into 0x80.
  const Row rows[] = {
      {L"rb_block_err_3", L"1", {0x10, 0x00}},
      {L"rb_block_err_9", L"1", {0x10, 0x40}},
      {L"rb_block_err_0", L"1", {0x90, 0x40}},
      {L"rb_block_err_3", L"0", {0x80, 0x40}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::wstring(row.bit) + L"=" + row.value);
    std::wstring error;
    ASSERT_TRUE(device.SetItem(row.bit, row.value, &error)) << std::string(error.begin(), error.end());
    EXPECT_EQ(device.ItemBytes(L"rb_block_err"), row.expected);
  }
}

TEST(BlockErrorBitTest, NamesThatAreNoBitAndValuesThatAreNoBitAreRefused) {
  frame::sim::Transmitter device{DeviceTable()};
  ASSERT_TRUE(device.SetItem(L"rb_block_err", L"0x0000"));
  struct Row {
    const wchar_t* item;
    const wchar_t* value;
    const wchar_t* error;
  };
  // Bit 16 is one past the last of the 16 bits. The first three names are answered like an unknown
  // item; the last one names a real bit and fails on its value.
  const Row rows[] = {
      {L"rb_block_err_16", L"1", L"no item rb_block_err_16"},
      {L"rb_block_err_x", L"1", L"no item rb_block_err_x"},
      {L"zz_block_err_3", L"1", L"no item zz_block_err_3"},
      {L"rb_block_err_3", L"2", L"rb_block_err_3 takes 0 or 1"},
  };
  for (const Row& row : rows) {
    std::wstring error;
    EXPECT_FALSE(device.SetItem(row.item, row.value, &error));
    EXPECT_EQ(error, row.error);
  }
  EXPECT_EQ(device.ItemBytes(L"rb_block_err"), (frame::sim::Bytes{0x00, 0x00}));
}

}  // namespace block_error_bit_sim_test
