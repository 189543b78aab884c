/*
 * Covers the tree, the shortcut bar that hosts trees, and the date picker with its pattern
 * formatting. The tree and bar tests build a structure, act on it by method or by simulated click,
 * and compare the shown nodes, the visible windows and the callbacks. Click positions are computed
 * from the controls' own row and header heights, so they do not depend on the font. The date tests
 * compare formatted text with fixed dates.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "controls/common/ConstituentKinds.h"
#include "controls/common/InputDriver.h"
#include "platform/com/oledate.h"
#include "tests/controls/parts/parts_fixture.h"

namespace {

using controls::ConstituentKind;
using controls::TreeRelation;
using parts_test::PartsTest;

// ShownNodes lists indexes in display order, while Node looks them up in order of addition; the
// result is the keys from top to bottom, without nodes inside closed ones.
std::vector<std::wstring> ShownKeys(const controls::TreeField& tree) {
  std::vector<std::wstring> keys;
  for (int index : tree.ShownNodes()) keys.push_back(tree.Node(index)->key);
  return keys;
}

TEST_F(PartsTest, TreeNodesGoWhereTheirRelationSays) {
  auto tree = Make<controls::TreeField>(ConstituentKind::Tree, RECT{0, 0, 200, 200});
  ASSERT_NE(tree->AddNode(L"", TreeRelation::Last, L"root", L"Root"), nullptr);
  struct Case {
    const wchar_t* relative;
    TreeRelation relation;
    const wchar_t* key;
  };
  // Previous and Next place a node beside the relative, First and Last at the ends of the
  // relative's level, and Child below it. So "a" goes before "b", and "first" goes before "a".
  // With an empty relative the place is at the top level, which puts "top" above "root".
  const Case cases[] = {{L"root", TreeRelation::Child, L"b"},   {L"b", TreeRelation::Previous, L"a"},
                        {L"b", TreeRelation::Next, L"c"},       {L"a", TreeRelation::First, L"first"},
                        {L"c", TreeRelation::Last, L"last"},    {L"b", TreeRelation::Child, L"b1"},
                        {L"", TreeRelation::First, L"top"}};
  for (const auto& c : cases) ASSERT_NE(tree->AddNode(c.relative, c.relation, c.key, c.key), nullptr) << c.key;
  EXPECT_EQ(ShownKeys(*tree), (std::vector<std::wstring>{L"top", L"root"})) << "nodes start closed";
  tree->SetExpanded(tree->FindNode(L"root"), true);
  tree->SetExpanded(tree->FindNode(L"b"), true);
  // "b1" shows only because "b" was opened as well as "root"; opening a node does not open those
  // below it.
  EXPECT_EQ(ShownKeys(*tree), (std::vector<std::wstring>{L"top", L"root", L"first", L"a", L"b", L"b1", L"c", L"last"}));
  // Nodes stay in the order of addition.
  EXPECT_EQ(tree->Node(1)->key, L"b");
  EXPECT_EQ(tree->NodeCount(), 8);
  // A taken key and an unknown relative add nothing; empty keys may repeat.
  EXPECT_EQ(tree->AddNode(L"", TreeRelation::Last, L"a", L"again"), nullptr);
  EXPECT_EQ(tree->AddNode(L"missing", TreeRelation::Child, L"z", L"z"), nullptr);
  EXPECT_NE(tree->AddNode(L"root", TreeRelation::Child, L"", L"one"), nullptr);
  EXPECT_NE(tree->AddNode(L"root", TreeRelation::Child, L"", L"two"), nullptr);
  // The 8 nodes from before plus the two with empty keys; the two refused calls left nothing
  // behind.
  EXPECT_EQ(tree->NodeCount(), 10);
}

TEST_F(PartsTest, TreeClicksSelectAndReportShownNodesOnly) {
  auto tree = Make<controls::TreeField>(ConstituentKind::Tree, RECT{0, 0, 200, 200});
  tree->AddNode(L"", TreeRelation::Last, L"menu", L"Device");
  tree->AddNode(L"menu", TreeRelation::Child, L"pv", L"Process values")->tag = L"open";
  std::vector<std::wstring> clicked;
  tree->NodeClick = [&](controls::TreeNode& node) { clicked.push_back(node.key + L":" + node.tag); };
  EXPECT_FALSE(tree->ClickNode(tree->FindNode(L"pv"))) << "a node inside a closed one is not shown";
  // A click on the button opens the node; a click on a row clicks its node.
  const int row = tree->RowHeight();
  // Hits the button at the left end of the first row. It only opens the node: no NodeClick is
  // logged for "menu" here.
  controls::ClickAt(*tree, POINT{2 + 2 + 4, 2 + row / 2});
  EXPECT_TRUE(tree->FindNode(L"menu")->expanded);
  // The second row exists only since the click above opened "menu"; x = 60 is past the button, on
  // the row itself.
  controls::ClickAt(*tree, POINT{60, 2 + row + row / 2});
  EXPECT_EQ(clicked, (std::vector<std::wstring>{L"pv:open"}));
  EXPECT_EQ(tree->SelectedNode(), tree->FindNode(L"pv"));
  tree->SetExpanded(tree->FindNode(L"menu"), false);
  // The parent was closed just before, so making "pv" visible has to open it again.
  tree->EnsureVisible(tree->FindNode(L"pv"));
  EXPECT_TRUE(tree->FindNode(L"menu")->expanded);
  EXPECT_TRUE(tree->ClickNode(tree->FindNode(L"menu")));
  // ClickNode runs the same callback as the mouse; nothing follows the colon because this node has
  // no tag.
  EXPECT_EQ(clicked.back(), L"menu:");
}

TEST_F(PartsTest, ShortcutBarOpensTheClickedBarAndShowsItsHostedTree) {
  auto bar = Make<controls::ShortcutBarField>(ConstituentKind::ShortcutBar, RECT{0, 0, 180, 260}, 1);
  auto first = Make<controls::TreeField>(ConstituentKind::Tree, RECT{0, 0, 10, 10}, 2);
  auto second = Make<controls::TreeField>(ConstituentKind::Tree, RECT{0, 0, 10, 10}, 3);
  auto* a = bar->AddBar(L"Device", L"Device", L"Device");
  auto* b = bar->AddBar(L"Diagnosis", L"Diagnosis", L"Diagnosis");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Keys are unique among the bars, so a second "Device" is refused, whatever its caption.
  EXPECT_EQ(bar->AddBar(L"Device", L"again", L""), nullptr);
  ASSERT_TRUE(bar->SetHosted(a, *first));
  ASSERT_TRUE(bar->SetHosted(b, *second));
  EXPECT_EQ(first->Container(), bar->GetSafeHwnd());
  // Bars are counted from 1: 2 is the second and 3 is already out of range.
  EXPECT_EQ(bar->Bar(2), b);
  EXPECT_EQ(bar->Bar(3), nullptr);
  EXPECT_EQ(bar->OpenBar(), a);

  const int h = bar->HeaderHeight();
  EXPECT_TRUE(::IsWindowVisible(*first));
  EXPECT_FALSE(::IsWindowVisible(*second));
  // The open bar's tree fills the space between the headers: one above it and, with the first bar
  // open, the second at the bottom edge. Its own 10 by 10 size is replaced.
  EXPECT_EQ(platform::ui::WindowRectInParent(*first), (RECT{0, h, 180, 260 - h}));

  std::vector<std::wstring> clicks;
  bar->BarClick = [&](controls::ShortcutBarItem& item) { clicks.push_back(item.key); };
  controls::ClickAt(*bar, POINT{90, 260 - h / 2});  // the header of the second bar, at the bottom
  EXPECT_EQ(clicks, (std::vector<std::wstring>{L"Diagnosis"}));
  EXPECT_EQ(bar->OpenBar(), b);
  EXPECT_FALSE(::IsWindowVisible(*first));
  // With the second bar open both headers are stacked at the top, so the tree starts at 2 * h and
  // reaches the bottom.
  EXPECT_EQ(platform::ui::WindowRectInParent(*second), (RECT{0, 2 * h, 180, 260}));

  const auto icon = std::filesystem::path(DTM_UI_PICTURE_DIR) / "icon.png";
  std::filesystem::create_directories(icon.parent_path());
  // The content is no image, yet AddIcon accepts it below; a path without a file is refused and
  // registers no icon.
  std::ofstream(icon) << "x";
  EXPECT_TRUE(bar->AddIcon(icon.wstring(), L"Device"));
  EXPECT_FALSE(bar->AddIcon((icon.parent_path() / "none.png").wstring(), L"Other"));
  EXPECT_TRUE(bar->HasIcon(L"Device"));
  EXPECT_FALSE(bar->HasIcon(L"Other"));
}

TEST_F(PartsTest, DatePatternsFormatEveryField) {
  const DATE date = *com::MakeDate(com::DateParts{2024, 3, 7, 15, 4, 9});
  struct Case {
    const wchar_t* pattern;
    const wchar_t* text;
  };
  // The hour 15 gives 03 with hh, 3 with h and 15 with H; a single t gives just the first letter
  // of PM. Text in single quotes is copied as it stands, and an unclosed quote runs to the end of
  // the pattern.
  const Case cases[] = {{L"MM-dd-yy hh:mm:ss tt", L"03-07-24 03:04:09 PM"},
                        {L"M/d/yyyy H:m:s", L"3/7/2024 15:4:9"},
                        {L"dddd, MMMM dd, yyyy", L"Thursday, March 07, 2024"},
                        {L"ddd MMM d 'at' h t", L"Thu Mar 7 at 3 P"},
                        {L"'unclosed", L"unclosed"}};
  for (const auto& c : cases) EXPECT_EQ(controls::FormatDatePattern(date, c.pattern), c.text) << c.pattern;
  // This is day zero of the DATE type, at midnight: hour 0 is written as 12 AM.
  EXPECT_EQ(controls::FormatDatePattern(*com::MakeDate(com::DateParts{1899, 12, 30, 0, 0, 0}), L"dddd hh tt"),
            L"Saturday 12 AM");
  // 30 million days lie far beyond the year 9999, where DATE ends, and the answer is an empty
  // text.
  EXPECT_EQ(controls::FormatDatePattern(3e7, L"yyyy"), L"") << "outside the valid range";
}

TEST_F(PartsTest, DatePickerShowsItsPatternAndReportsTheUsersChanges) {
  auto picker = Make<controls::DatePickerField>(ConstituentKind::DatePicker, RECT{0, 0, 180, 24});
  picker->SetCustomFormat(L"MM-dd-yy hh:mm:ss tt");
  const DATE date = *com::MakeDate(com::DateParts{2024, 12, 31, 23, 59, 0});
  ASSERT_TRUE(picker->SetValue(date));
  EXPECT_EQ(picker->Text(), L"12-31-24 11:59:00 PM");
  // A refused value leaves the previous one in place.
  EXPECT_FALSE(picker->SetValue(-1e9));
  EXPECT_EQ(picker->Value(), date);
  std::vector<std::string> events;
  picker->Events().Change = [&] { events.push_back("Change"); };
  picker->Events().DropDown = [&] { events.push_back("DropDown"); };
  EXPECT_TRUE(picker->PickByUser(date));  // the same date: no change
  controls::PressKey(*picker, controls::kKeyUp);
  // Up adds a whole day with carry, so December 31 goes on to January 1 of the next year and the
  // time stays the same.
  EXPECT_EQ(picker->Text(), L"01-01-25 11:59:00 PM");
  // Choosing the equal date succeeded without a Change; the single one here comes from the key.
  EXPECT_EQ(events, (std::vector<std::string>{"DropDown", "Change"}));
  // Replaces the custom pattern with the short date; the value, time included, is not touched.
  picker->SetFormat(1);
  EXPECT_EQ(picker->Text(), L"1/1/2025");
  wchar_t buffer[32];
  ::GetWindowTextW(*picker, buffer, 32);
  // The window text must follow the format too, for callers that read it through the Windows API.
  EXPECT_STREQ(buffer, L"1/1/2025");
}

}  // namespace
