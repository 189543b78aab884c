// The colour rule of the drop-down items and the registry it reads.
#include <gtest/gtest.h>

#include "controls/common/ListPainting.h"

namespace lists_test {
namespace {

HWND FakeWindow(std::uintptr_t n) { return reinterpret_cast<HWND>(n); }

TEST(ListPaintingRegistryTest, KeepsOneEntryPerWindowAndAnswersMinusOneForUnknownWindows) {
  controls::ComboListPainting painting;
  EXPECT_EQ(painting.GetSelectedItem(FakeWindow(0x10)), -1);
  EXPECT_EQ(painting.FindWindowEntry(FakeWindow(0x10)), -1);
  painting.RegisterSelectedItem(FakeWindow(0x10), 2);
  painting.RegisterSelectedItem(FakeWindow(0x20), 0);
  EXPECT_EQ(painting.GetSelectedItem(FakeWindow(0x10)), 2);
  EXPECT_EQ(painting.GetSelectedItem(FakeWindow(0x20)), 0);
  painting.RegisterSelectedItem(FakeWindow(0x10), 5);
  EXPECT_EQ(painting.GetSelectedItem(FakeWindow(0x10)), 5);
  EXPECT_EQ(painting.FindWindowEntry(FakeWindow(0x10)), 0);
  EXPECT_EQ(painting.FindWindowEntry(FakeWindow(0x20)), 1);
  EXPECT_EQ(painting.GetSelectedItem(FakeWindow(0x30)), -1);
}

}  // namespace
}  // namespace lists_test
