// The list-based controls drawn on a page: a combo box with its list open,
// a hot combo box with caption and a list control with an empty place. The
// picture lands in DTM_UI_PICTURE_DIR.
#include "platform/ui/render.h"
#include "tests/controls/lists/lists_fixture.h"

namespace lists_test {
namespace {

const wchar_t kColours[] =
    L"<enumeration><e name='Red' code='1'/><e name='Green' code='2'/><e name='Blue' code='3'/></enumeration>";

bool AreaHolds(const platform::ui::Picture& picture, const RECT& area, COLORREF colour) {
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (picture.Pixel(x, y) == colour) return true;
    }
  }
  return false;
}

// The window's rectangle in the page's picture.
RECT AreaIn(HWND page, HWND window) {
  RECT area = platform::ui::WindowRectInParent(window);
  POINT origin{0, 0};
  ::MapWindowPoints(::GetParent(window), page, &origin, 1);
  return RECT{area.left + origin.x, area.top + origin.y, area.right + origin.x, area.bottom + origin.y};
}

class ListsRenderTest : public ListsTest {};

TEST_F(ListsRenderTest, PageWithTheThreeControls) {
  const COLORREF yellow = RGB(255, 255, 0);
  const COLORREF white = RGB(255, 255, 255);
  auto combo = Make<controls::DTMDataComboBox>(RECT{10, 10, 210, 31});
  // A newly placed control paints its list's items by the colour rule.
  ASSERT_EQ(combo->InitNew(), S_OK);
  BindWith(*combo, kColours);
  Feed(static_cast<IDtmControl*>(combo.get()), L"2");
  combo->ListPart()->ShowDropDown(true);
  ASSERT_TRUE(combo->ListPart()->DroppedDown());

  auto captioned = Make<controls::DTMDataComboBox2>(RECT{230, 10, 480, 31});
  BindWith(*captioned, kColours);
  Feed(static_cast<IDtmControl*>(captioned.get()), L"1");
  ASSERT_TRUE(UserPicks(*captioned->ListPart(), 2));
  ASSERT_TRUE(captioned->Hot());

  auto list = Make<controls::DTMListControl>(RECT{230, 120, 480, 220});
  BindWith(*list, L"<enumeration><e name='Red' code='1'/><e name='Nameless'/><e name='Blue' code='3'/></enumeration>");
  Feed(static_cast<IDtmControl*>(list.get()), L"3");

  const platform::ui::Picture picture = platform::ui::RenderWindow(host_);
  ASSERT_TRUE(picture.SavePng(entry_test::PicturePath("list_controls.png")));

  // The field shows the value's entry on white.
  EXPECT_TRUE(AreaHolds(picture, AreaIn(host_, *combo->ListPart()), white));
  EXPECT_FALSE(AreaHolds(picture, AreaIn(host_, *combo->ListPart()), yellow));
  // The open list, drawn on its own: the entry of the value on white, the others on yellow.
  const controls::ListBoxField* open = combo->ListPart()->DroppedList();
  ASSERT_NE(open, nullptr);
  const platform::ui::Picture openPicture = platform::ui::RenderWindow(*open);
  ASSERT_TRUE(openPicture.SavePng(entry_test::PicturePath("combo_open_list.png")));
  const int row = open->RowHeight();
  const int width = openPicture.Width();
  const RECT redRow{3, 3, width - 3, 1 + row};
  const RECT greenRow{3, 3 + row, width - 3, 1 + 2 * row};
  const RECT blueRow{3, 3 + 2 * row, width - 3, 1 + 3 * row};
  EXPECT_TRUE(AreaHolds(openPicture, redRow, yellow));
  EXPECT_FALSE(AreaHolds(openPicture, redRow, white));
  EXPECT_TRUE(AreaHolds(openPicture, greenRow, white));
  EXPECT_FALSE(AreaHolds(openPicture, greenRow, yellow));
  EXPECT_TRUE(AreaHolds(openPicture, blueRow, yellow));
  // The hot captioned combo shows its pick on yellow in the caption.
  EXPECT_EQ(captioned->Caption()->Caption(), L"Blue");
  EXPECT_TRUE(AreaHolds(picture, AreaIn(host_, *captioned->Caption()), yellow));
  // The list control keeps the platform's colours.
  EXPECT_FALSE(AreaHolds(picture, AreaIn(host_, *list->ListPart()), yellow));
}

TEST_F(ListsRenderTest, ClosingOneComboKeepsThePaintingOfAnother) {
  auto first = Make<controls::DTMDataComboBox>(RECT{10, 10, 210, 31});
  auto second = Make<controls::DTMDataComboBox>(RECT{10, 200, 210, 221});
  ASSERT_EQ(first->InitNew(), S_OK);
  ASSERT_EQ(second->InitNew(), S_OK);
  BindWith(*first, kColours);
  BindWith(*second, kColours);
  Feed(static_cast<IDtmControl*>(second.get()), L"1");
  // The first control goes away.
  first->Close(OLECLOSE_NOSAVE);
  second->ListPart()->ShowDropDown(true);
  const controls::ListBoxField* open = second->ListPart()->DroppedList();
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(AreaHolds(platform::ui::RenderWindow(*open), RECT{0, 0, 400, 200}, RGB(255, 255, 0)));
}

}  // namespace
}  // namespace lists_test
