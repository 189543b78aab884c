// The navigation tree drawn on a page: the bars' headers, the open bar's
// tree with the selected screen marked.
#include <algorithm>

#include "tests/controls/navigation/navigation_fixture.h"

namespace navigation_test {
namespace {

// Whether the picture draws `text` in a window's DrawText call.
bool DrawsText(const platform::ui::Picture& picture, const std::wstring& text) {
  // The whole string must match, so a longer label that merely contains the text is not a hit:
  // "Sensors" does not count as "Sensor 1".
  return std::any_of(picture.Calls().begin(), picture.Calls().end(), [&](const DrawCall& call) {
    return call.op == DrawCall::Op::DrawText && call.text == text;
  });
}

TEST_F(NavigationTest, MenuDrawnOnAPageShowsTheOpenGroupAndTheCurrentScreen) {
  dtm_->strings = {{L"grp_device", L"Device"},         {L"grp_diag", L"Diagnostics"},
                   {L"grp_methods", L"Methods"},       {L"lbl_overview", L"Overview"},
                   {L"lbl_sensors", L"Sensors"},       {L"lbl_sensor1", L"Sensor 1"},
                   {L"lbl_sensor2", L"Sensor 2"},      {L"lbl_alerts", L"Alerts"},
                   {L"lbl_active", L"Active alerts"},  {L"lbl_trend", L"Trend"},
                   {L"lbl_trim", L"Sensor trim"}};
  // Expressions missing from the table evaluate to True, so this explicit false is what keeps
  // Sensor2 out of the tree.
  dtm_->expressions = {{L"dualSensor", false}};
  auto nav = Loaded(kThreeGroupMenu);

  const platform::ui::Picture first = platform::ui::RenderWindow(host_);
  ASSERT_TRUE(first.SavePng(entry_test::PicturePath("navigation_first_group.png")));
  EXPECT_TRUE(DrawsText(first, L"Device"));
  EXPECT_TRUE(DrawsText(first, L"Sensor 1"));
  EXPECT_FALSE(DrawsText(first, L"Sensor 2")) << "left out by its includeIf";
  EXPECT_FALSE(DrawsText(first, L"Trend")) << "the closed group's tree is hidden";
  EXPECT_TRUE(DrawsText(first, L"Methods")) << "every group's header is drawn";

  VARIANT_BOOL found = VARIANT_FALSE;
  // Activating a screen of the second group must also open that group's bar, which closes the
  // Device tree drawn in the first picture.
  ASSERT_EQ(nav->ActivateMenu(com::Bstr(L"Trend").get(), &found), S_OK);
  ASSERT_EQ(found, VARIANT_TRUE);
  const platform::ui::Picture second = platform::ui::RenderWindow(host_);
  ASSERT_TRUE(second.SavePng(entry_test::PicturePath("navigation_current_screen.png")));
  EXPECT_TRUE(DrawsText(second, L"Trend"));
  EXPECT_FALSE(DrawsText(second, L"Sensor 1")) << "the first group's tree is closed now";

  // The selected node is marked in the highlight colour, inside the control.
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  // The scan covers the fixture's default rectangle {4, 4, 184, 396}, right and bottom edges
  // excluded.
  int marked = 0;
  for (int y = 4; y < 396; ++y)
    for (int x = 4; x < 184; ++x) marked += second.Pixel(x, y) == highlight ? 1 : 0;
  // A lower bound instead of an exact count leaves room for the row's size and for the text drawn
  // over the highlight.
  EXPECT_GT(marked, 100);
  // The strip starts 16 pixels right of the control's edge at 184; a highlight pixel there would
  // mean the selection is painted outside the control.
  int outside = 0;
  for (int y = 4; y < 396; ++y)
    for (int x = 200; x < 500; ++x) outside += second.Pixel(x, y) == highlight ? 1 : 0;
  EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace navigation_test
