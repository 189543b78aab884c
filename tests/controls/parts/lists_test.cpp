/*
 * Drives the list box and the drop-down through their own methods, window messages and simulated
 * mouse and key input, then checks the resulting state. In most tests an EventLog is attached
 * after the set-up calls, or cleared between steps, so the expected lines hold just the events of
 * the steps under test. Those comparisons are exact and in order, so an extra, missing or
 * reordered event fails them. The last test gives the drop-down a painting hook and checks what a
 * rendering of the host window calls.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "controls/common/ConstituentKinds.h"
#include "controls/common/InputDriver.h"
#include "tests/controls/parts/parts_fixture.h"

namespace {

using controls::ConstituentKind;
using controls::DropDownField;
using controls::ListBoxField;
using parts_test::EventLog;
using parts_test::PartsTest;

TEST_F(PartsTest, ListBoxKeepsItemsDataAndSelectionTogether) {
  auto list = Make<ListBoxField>(ConstituentKind::ListBox, RECT{10, 10, 150, 110});
  EventLog log;
  log.Attach(*list);
  ASSERT_TRUE(list->AddItem(L"Celsius"));
  ASSERT_TRUE(list->AddItem(L"Kelvin"));
  // The second argument is the position to insert at: the order becomes Celsius, Fahrenheit,
  // Kelvin, so Kelvin moves from 1 to 2 and the data set on item 2 below belongs to it.
  ASSERT_TRUE(list->AddItem(L"Fahrenheit", 1));
  EXPECT_EQ(list->NewIndex(), 1);
  EXPECT_FALSE(list->AddItem(L"nowhere", 9));
  list->SetItemData(2, 1000);
  EXPECT_EQ(list->ListCount(), 3);
  EXPECT_EQ(list->List(1), L"Fahrenheit");

  ASSERT_TRUE(list->SetListIndex(2));
  EXPECT_EQ(list->Text(), L"Kelvin");
  EXPECT_EQ(list->ItemData(list->ListIndex()), 1000);
  EXPECT_FALSE(list->SetListIndex(3));
  EXPECT_EQ(list->ListIndex(), 2) << "an index out of range changes nothing";
  // Two SetListIndex calls were made but one Click is logged: a selection set by code raises the
  // event, a refused index does not.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Click"}));

  // Removing an item before the selection keeps the same item selected.
  ASSERT_TRUE(list->RemoveItem(0));
  // Kelvin was item 2; with item 0 gone it is item 1, so the index drops by one to stay on the
  // same text.
  EXPECT_EQ(list->ListIndex(), 1);
  EXPECT_EQ(list->Text(), L"Kelvin");
  // This removes the selected item itself, which leaves no selection (-1) and an empty text
  // instead of moving on to a neighbour.
  ASSERT_TRUE(list->RemoveItem(1));
  EXPECT_EQ(list->ListIndex(), -1);
  EXPECT_EQ(list->Text(), L"");
}

TEST_F(PartsTest, ListBoxShowsWholeRowsAndTheUserPicksByMouseAndKeys) {
  auto list = Make<ListBoxField>(ConstituentKind::ListBox, RECT{10, 10, 150, 75});
  const int row = list->RowHeight();
  RECT client;
  ::GetClientRect(*list, &client);
  // The 4 is 2 pixels above and 2 below the rows; the click positions further down start from the
  // same 2.
  EXPECT_EQ((client.Height() - 4) % row, 0) << "the height is a whole number of rows";
  const int rows = list->VisibleRows();
  // With fewer than two rows the click on the second row would miss, and the Up key would scroll
  // the list and shift the top index used below.
  ASSERT_GE(rows, 2);
  for (int i = 0; i < 10; ++i) list->AddItem(L"Item " + std::to_wstring(i));

  EventLog log;
  log.Attach(*list);
  controls::ClickAt(*list, POINT{20, 2 + row + row / 2});  // the second row
  EXPECT_EQ(list->ListIndex(), 1);
  controls::PressKey(*list, controls::kKeyEnd);
  EXPECT_EQ(list->ListIndex(), 9);
  // Item 9 sits in the last visible row, so with 4 rows, for example, the top index would be 6.
  EXPECT_EQ(list->TopIndex(), 10 - rows) << "the selection is scrolled into view";
  controls::PressKey(*list, controls::kKeyUp);
  EXPECT_EQ(list->ListIndex(), 8);
  // Up moved the selection to item 8, which was already in view, so nothing scrolled and the first
  // row still holds item 10 - rows.
  controls::DoubleClickAt(*list, POINT{20, 2 + row / 2});
  EXPECT_EQ(list->Text(), L"Item " + std::to_wstring(10 - rows));
  // The mouse click brings the focus before its Click, and a selection made by key raises Click
  // between KeyDown and KeyUp. 35 and 38 are the codes of End and Up.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"GotFocus", "Click", "KeyDown 35 0", "Click", "KeyUp 35 0",
                                                 "KeyDown 38 0", "Click", "KeyUp 38 0", "Click", "DblClick"}));
}

TEST_F(PartsTest, DropDownOpensOnRequestAndTheUsersPickSelectsAndCloses) {
  auto combo = Make<DropDownField>(ConstituentKind::DropDown, RECT{10, 10, 160, 200});
  RECT rect;
  ::GetClientRect(*combo, &rect);
  EXPECT_LT(rect.Height(), 40) << "a drop-down is one line high";
  for (const wchar_t* unit : {L"Ohm", L"mV", L"Millivolt"}) combo->AddItem(unit);
  EventLog log;
  log.Attach(*combo);

  // The list opens on CB_SHOWDROPDOWN as on a click.
  EXPECT_EQ(::SendMessageW(*combo, CB_SHOWDROPDOWN, TRUE, 0), TRUE);
  ASSERT_TRUE(combo->DroppedDown());
  ListBoxField* open = combo->DroppedList();
  EXPECT_TRUE(::IsWindowVisible(*open));
  EXPECT_EQ(open->ListCount(), 3);
  // Both rectangles are relative to the host, the common parent of field and list, so their edges
  // can be compared directly.
  const RECT field = platform::ui::WindowRectInParent(*combo);
  const RECT under = platform::ui::WindowRectInParent(*open);
  EXPECT_EQ(under.top, field.bottom);
  EXPECT_EQ(under.left, field.left);

  // Skips the 2-pixel edge and two whole rows, then goes 3 pixels into the third row, which is
  // item 2.
  controls::ClickAt(*open, POINT{10, 2 + open->RowHeight() * 2 + 3});  // "Millivolt"
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ListIndex(), 2);
  EXPECT_EQ(combo->Text(), L"Millivolt");
  EXPECT_EQ(::SendMessageW(*combo, CB_GETCURSEL, 0, 0), 2);

  // Keys: a letter selects the next item starting with it; arrows step.
  controls::TypeText(*combo, L"m");
  // The search starts after the selected item 2 and wraps round: item 0, "Ohm", does not match,
  // item 1 does.
  EXPECT_EQ(combo->Text(), L"mV");
  controls::PressKey(*combo, controls::kKeyUp);
  EXPECT_EQ(combo->Text(), L"Ohm");
  controls::Click(*combo);
  EXPECT_TRUE(combo->DroppedDown());
  EXPECT_TRUE(combo->PickItem(1));
  EXPECT_EQ(combo->Text(), L"mV");
  // Both ways of opening raise DropDown, and each pick raises one Click. 77 is the key code of M,
  // while KeyPress reports the character, 109 for a small m.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"DropDown", "Click", "KeyDown 77 0", "KeyPress 109", "Click",
                                                 "KeyUp 77 0", "KeyDown 38 0", "Click", "KeyUp 38 0", "GotFocus",
                                                 "DropDown", "Click"}));
  log.lines.clear();
  // The open list starts at the top index and scrolls on to the selection.
  for (int i = 0; i < 20; ++i) combo->AddItem(L"extra " + std::to_wstring(i));
  // There are now 3 + 20 = 23 items, so 22 is the last valid top index and 23 is refused.
  EXPECT_TRUE(combo->SetTopIndex(3));
  EXPECT_FALSE(combo->SetTopIndex(23));
  combo->ShowDropDown(true);
  EXPECT_EQ(combo->DroppedList()->TopIndex(), 1) << "the selection (item 1) shows";
  combo->ShowDropDown(false);
  combo->SetListIndex(22);
  EXPECT_TRUE(combo->SetTopIndex(4));
  combo->ShowDropDown(true);
  // Item 22 lies below the view that starts at 4, so the list scrolls down just far enough to put
  // it in the last visible row.
  EXPECT_EQ(combo->DroppedList()->TopIndex() + combo->DroppedList()->VisibleRows() - 1, 22);
  combo->ShowDropDown(false);
  // Going from the end down keeps the remaining indexes valid. Items 0 to 2 are left; the selected
  // item 22 goes first, so a selection is set again afterwards.
  for (int i = 22; i >= 3; --i) combo->RemoveItem(i);
  combo->SetListIndex(1);
  log.lines.clear();
  // Moved into another container, the list opens beside it there.
  auto frame = Make<controls::FrameElement>(ConstituentKind::Frame, RECT{0, 100, 300, 290}, 9);
  ASSERT_TRUE(combo->SetContainer(*frame));
  combo->ShowDropDown(true);
  ASSERT_TRUE(combo->DroppedDown());
  EXPECT_EQ(combo->DroppedList()->Container(), frame->GetSafeHwnd());
  EXPECT_EQ(combo->DroppedList()->ListCount(), 3);
  combo->ShowDropDown(false);
  // A pick list has no text of its own.
  EXPECT_FALSE(combo->SetText(L"Volt"));
  // Setting the text of a pick list works as a choice: it succeeds for the text of an item and
  // selects that one, here item 0.
  EXPECT_TRUE(combo->SetText(L"Ohm"));
  EXPECT_EQ(combo->ListIndex(), 0);
}

// A disabled drop-down takes no pick of the user, no key and no click, even
// with its list opened by code; enabled again, it takes them.
TEST_F(PartsTest, ADisabledDropDownTakesNoPickKeyOrClick) {
  auto combo = Make<DropDownField>(ConstituentKind::DropDown, RECT{10, 10, 160, 200});
  for (const wchar_t* unit : {L"Ohm", L"mV", L"Millivolt"}) combo->AddItem(unit);
  // Selected before the log is attached, so its Click does not appear among the expected events.
  combo->SetListIndex(0);
  EventLog log;
  log.Attach(*combo);
  combo->SetEnabled(false);
  controls::Click(*combo);
  EXPECT_FALSE(combo->DroppedDown()) << "a click does not open it";
  controls::PressKey(*combo, controls::kKeyDown);
  combo->ShowDropDown(true);
  EXPECT_FALSE(combo->PickItem(2));
  EXPECT_EQ(combo->ListIndex(), 0);
  EXPECT_EQ(log.lines, std::vector<std::string>{"DropDown"}) << "only the opening by code was told";
  combo->ShowDropDown(false);
  combo->SetEnabled(true);
  combo->ShowDropDown(true);
  EXPECT_TRUE(combo->PickItem(2));
  EXPECT_EQ(combo->Text(), L"Millivolt");
}

TEST_F(PartsTest, DropDownWithAnEditPartTakesTypedText) {
  auto combo = Make<DropDownField>(ConstituentKind::DropDown, RECT{10, 10, 160, 30});
  EXPECT_EQ(combo->Style(), 2) << "a new drop-down is a pick list";
  combo->AddItem(L"4-20 mA");
  combo->AddItem(L"0-10 V");
  combo->SetListIndex(1);
  combo->SetStyle(0);
  EXPECT_EQ(combo->Text(), L"0-10 V");
  EventLog log;
  log.Attach(*combo);
  // The position lies beyond the 6 characters of the text and ends up at its end: two backspaces
  // turn "0-10 V" into "0-10", and typing makes "0-10mV".
  combo->SetSelStart(100);
  controls::TypeText(*combo, L"\b\b");
  controls::TypeText(*combo, L"mV");
  EXPECT_EQ(combo->Text(), L"0-10mV");
  EXPECT_EQ(combo->ListIndex(), 1) << "typing does not change the selection";
  // One Change for each character: two deleted and two typed.
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Change"), 4);
  // Picking an item puts its text in the edit part, selected.
  log.lines.clear();
  combo->SetListIndex(0);
  EXPECT_EQ(combo->Text(), L"4-20 mA");
  EXPECT_EQ(combo->SelLength(), 7);
  // Replacing the edit text through the selection raises Click but no Change.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Click"}));
  combo->SetLocked(true);
  controls::TypeText(*combo, L"x");
  EXPECT_EQ(combo->Text(), L"4-20 mA");
}

TEST_F(PartsTest, OwnerDrawHookPaintsTheItemsOfFieldAndOpenList) {
  auto combo = Make<DropDownField>(ConstituentKind::DropDown, RECT{10, 10, 160, 30});
  combo->AddItem(L"first");
  combo->AddItem(L"second");
  std::vector<std::pair<UINT, UINT>> painted;  // item, state
  combo->SetItemPainter([&](DRAWITEMSTRUCT& item) {
    painted.emplace_back(item.itemID, item.itemState);
    EXPECT_EQ(item.CtlType, controls::kOwnerDrawComboBox);
    CDC* dc = CDC::FromHandle(item.hDC);
    dc->FillSolidRect(&item.rcItem, RGB(0, 128, 0));
    // True tells the control that the hook has painted the item; false lets the default painting
    // follow on top of what the hook drew.
    return item.itemID == 1;  // the first item is left to the default painting
  });
  combo->SetListIndex(1);
  combo->ShowDropDown(true);
  const auto picture = platform::ui::RenderWindow(Host());
  // The field comes first, with the selected item 1 in plain state; then the open list paints its
  // rows from the top, and there item 1 carries the selected and focus flags.
  EXPECT_EQ(painted, (std::vector<std::pair<UINT, UINT>>{{1, 0}, {0, 0}, {1, ODS_SELECTED | ODS_FOCUS}}));
  // The default painting wrote the first item's text over the hook's fill.
  bool defaultText = false;
  for (const auto& call : picture.Calls())
    defaultText |= call.window == combo->DroppedList()->GetSafeHwnd() && call.text == L"first";
  EXPECT_TRUE(defaultText);
}

}  // namespace
