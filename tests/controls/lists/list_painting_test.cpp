// The colour rule of the drop-down items and the registry it reads.
#include <gtest/gtest.h>

#include "controls/common/ListPainting.h"

namespace lists_test {
namespace {
inline constexpr UINT kOwnerDrawComboBoxForTest = controls::kOwnerDrawComboBox;
}  // namespace
}  // namespace lists_test

namespace lists_test {
namespace {

// The registry is keyed by the handle's value, so a number cast to HWND stands in for a window and
// the tests create none.
HWND FakeWindow(std::uintptr_t n) { return reinterpret_cast<HWND>(n); }

// Slots go by first registration: 0x10 takes slot 0 and 0x20 slot 1. Registering 0x10 again
// replaces its item 2 by 5 and leaves both slots as they were.
TEST(ListPaintingRegistryTest, KeepsOneEntryPerWindowAndAnswersMinusOneForUnknownWindows) {
  controls::ComboListPainting painting;
  EXPECT_EQ(painting.GetSelectedItem(FakeWindow(0x10)), -1);
  EXPECT_EQ(painting.FindWindowEntry(FakeWindow(0x10)), -1);
  painting.RegisterSelectedItem(FakeWindow(0x10), 2);
  // Item 0 is a real choice, so it has to come back as 0 and not be taken for the -1 of an unknown
  // window.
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

namespace lists_test {
namespace {

// One item drawn by the rule into a recording context.
struct PaintCase {
  const char* what;
  UINT controlType;
  UINT itemId;
  UINT state;
  bool registered;        // the combo's index 2 is registered
  bool painted;           // false: left to the default painting
  COLORREF background;    // when painted
  bool focusFrame;
};

// With index 2 registered, item 2 is white and items 0 and 1 are yellow, and ODS_SELECTED changes
// neither. Without a registration item 2 is yellow too. Only the owner-drawn combo box type is
// painted; for the others PaintItem returns false.
TEST(ListPaintingRuleTest, RegisteredItemIsWhiteEveryOtherYellow) {
  const PaintCase cases[] = {
      {"registered item", kOwnerDrawComboBoxForTest, 2, 0, true, true, RGB(255, 255, 255), false},
      {"registered item highlighted", kOwnerDrawComboBoxForTest, 2, ODS_SELECTED, true, true, RGB(255, 255, 255), false},
      {"other item", kOwnerDrawComboBoxForTest, 1, 0, true, true, RGB(255, 255, 0), false},
      {"other item highlighted with focus", kOwnerDrawComboBoxForTest, 0, ODS_SELECTED | ODS_FOCUS, true, true,
       RGB(255, 255, 0), true},
      {"unregistered combo", kOwnerDrawComboBoxForTest, 2, 0, false, true, RGB(255, 255, 0), false},
      {"list box item", controls::kOwnerDrawListBox, 2, 0, true, false, 0, false},
      {"button", 4, 2, 0, true, false, 0, false},
  };
  for (const PaintCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new registry for each case keeps the registration of one case out of the next.
    controls::ComboListPainting painting;
    const HWND combo = FakeWindow(0x40);
    if (c.registered) painting.RegisterSelectedItem(combo, 2);
    CDC dc;
    DRAWITEMSTRUCT item{};
    item.CtlType = c.controlType;
    item.itemID = c.itemId;
    item.itemState = c.state;
    item.hDC = dc.GetSafeHdc();
    // The top of 16 shows that drawing follows the item's rectangle: the text is expected one
    // pixel in from the corner, at x 0 + 1 and y 16 + 1.
    item.rcItem = RECT{0, 16, 120, 32};
    // The text has 304 characters, so a cut at 255 leaves only x's and drops the tail.
    const std::wstring text = std::wstring(300, L'x') + L"tail";
    EXPECT_EQ(painting.PaintItem(combo, item, text), c.painted);
    const auto& calls = dc.Calls();
    if (!c.painted) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    // The checks inside the loop pass when a call is absent, so these flags record that the fill,
    // the text and the frame were really drawn.
    bool filled = false, wrote = false, framed = false;
    for (const DrawCall& call : calls) {
      if (call.op == DrawCall::Op::FillRect) {
        filled = true;
        EXPECT_EQ(call.brushColor, c.background);
        EXPECT_EQ(call.rect.top, 16);
        EXPECT_EQ(call.rect.bottom, 32);
      }
      if (call.op == DrawCall::Op::TextOut) {
        wrote = true;
        ASSERT_EQ(call.points.size(), 1u);
        EXPECT_EQ(call.points[0].x, 1);
        EXPECT_EQ(call.points[0].y, 17);
        // Texts are read up to 255 characters.
        EXPECT_EQ(call.text, std::wstring(255, L'x'));
        EXPECT_EQ(call.bkColor, c.background);
      }
      // The focus mark is dotted: a dotted pen, nothing filled.
      EXPECT_NE(call.op, DrawCall::Op::FrameRect);
      if (call.op == DrawCall::Op::Rectangle) {
        framed = true;
        EXPECT_EQ(call.penStyle, PS_DOT);
        EXPECT_TRUE(call.nullBrush);
        EXPECT_EQ(call.rect.top, 16);
        EXPECT_EQ(call.rect.bottom, 32);
      }
    }
    EXPECT_TRUE(filled);
    EXPECT_TRUE(wrote);
    EXPECT_EQ(framed, c.focusFrame);
  }
}

}  // namespace
}  // namespace lists_test
