/*
 * Checks the page elements other than text editing through real child windows: input is simulated
 * on them, and the resulting events, state, window placement and drawn pixels are compared. The
 * tests share the fixture's host window, on which Make creates each element. An element's object
 * and its window have separate lives, so several tests look at both sides: what the object reports
 * and what Windows finds under the handle or control id. Coordinates are pixels of the parent
 * unless a test deals with twips.
 */
#include <gtest/gtest.h>

#include "controls/common/ConstituentKinds.h"
#include "controls/common/InputDriver.h"
#include "tests/controls/parts/parts_fixture.h"

namespace {

using controls::ConstituentKind;
using parts_test::EventLog;
using parts_test::PartsTest;

TEST_F(PartsTest, CheckElementStatesClicksAndKeys) {
  auto check = Make<controls::CheckElement>(ConstituentKind::Check, RECT{10, 10, 200, 30});
  EventLog log;
  log.Attach(*check);
  // The box goes from 0 to 1 with a mouse click and back to 0 with the space key.
  controls::Click(*check);
  EXPECT_EQ(check->Value(), 1);
  controls::TypeText(*check, L" ");
  EXPECT_EQ(check->Value(), 0);
  // Setting a new state from code raises Click just as the user's click does.
  EXPECT_TRUE(check->SetValue(2));
  EXPECT_TRUE(check->SetValue(2));  // the same state again raises nothing
  EXPECT_FALSE(check->SetValue(3));
  EXPECT_EQ(check->Value(), 2);
  controls::Click(*check);
  EXPECT_EQ(check->Value(), 1) << "a click on a greyed box checks it";
  // Four Click entries: the first mouse click, the space key between its KeyPress and KeyUp, the
  // first SetValue(2) and the last mouse click. GotFocus appears once because the focus stays on
  // the box.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"GotFocus", "Click", "KeyDown 32 0", "KeyPress 32", "Click",
                                                 "KeyUp 32 0", "Click", "Click"}));
  // Mouse presses and releases reach their handlers with the point.
  std::vector<int> points;
  // The release is stored with the button negated so that both halves of the click can be told
  // apart in one flat list.
  check->Events().MouseDown = [&](short button, short, int x, int y) { points.insert(points.end(), {button, x, y}); };
  check->Events().MouseUp = [&](short button, short, int x, int y) { points.insert(points.end(), {-button, x, y}); };
  controls::ClickAt(*check, POINT{5, 7});
  EXPECT_EQ(points, (std::vector<int>{1, 5, 7, -1, 5, 7}));
  check->SetEnabled(false);
  controls::Click(*check);
  // ClickAt took the value from 1 to 0; had the disabled box accepted the last click it would be 1
  // again.
  EXPECT_EQ(check->Value(), 0);
}

TEST_F(PartsTest, PushButtonClicksOnlyWhenReleasedOverIt) {
  auto button = Make<controls::PushButtonElement>(ConstituentKind::PushButton, RECT{10, 10, 110, 35});
  int clicks = 0;
  button->Events().Click = [&] { ++clicks; };
  controls::Click(*button);
  ::SendMessageW(*button, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
  ::SendMessageW(*button, WM_LBUTTONUP, 0, MAKELPARAM(300, 5));  // released elsewhere
  controls::TypeText(*button, L" ");
  controls::PressKey(*button, controls::kKeyReturn);
  button->PressByCode();
  // Counted are the full click, the space key, the Return key and PressByCode. The press released
  // at x = 300 is not, since the button is only 100 pixels wide.
  EXPECT_EQ(clicks, 4);
  button->SetEnabled(false);
  button->PressByCode();
  controls::Click(*button);
  EXPECT_EQ(clicks, 4);
}

TEST_F(PartsTest, ExtenderPropertiesAreTwipsOfThePixelPlace) {
  auto label = Make<controls::LabelElement>(ConstituentKind::Label, RECT{8, 4, 108, 29});
  // One pixel is 15 twips here: left 8 gives 120, top 4 gives 60, width 100 gives 1500 and height
  // 25 gives 375.
  EXPECT_EQ(label->Left(), 120);
  EXPECT_EQ(label->Top(), 60);
  EXPECT_EQ(label->Width(), 1500);
  EXPECT_EQ(label->Height(), 375);
  label->SetWidth(3000);
  EXPECT_EQ(platform::ui::WindowRectInParent(*label).Width(), 200);
  // The way back divides by 15: 1530 / 15 = 102 and 480 / 15 = 32.
  label->MoveTwips(0, 0, 1530, 480);
  EXPECT_EQ(platform::ui::WindowRectInParent(*label), (RECT{0, 0, 102, 32}));
  EXPECT_TRUE(label->Visible());
  label->SetVisible(false);
  EXPECT_FALSE(label->Visible());
  EXPECT_FALSE(::IsWindowVisible(*label));
  // An element can be found from its window handle even while hidden; a window that is no element,
  // such as the host, gives null.
  EXPECT_EQ(controls::ConstituentFromWindow(*label), label.get());
  EXPECT_EQ(controls::ConstituentFromWindow(Host()), nullptr);
}

TEST_F(PartsTest, ConstituentMovesIntoAFrameWithItsStateAndHandlers) {
  auto frame = Make<controls::FrameElement>(ConstituentKind::Frame, RECT{20, 20, 220, 60}, 1);
  auto caption = Make<controls::LabelElement>(ConstituentKind::Label, RECT{0, 0, 200, 40}, 2);
  caption->SetCaption(L"Sensor type");
  caption->SetName(L"Label1");
  caption->SetBackColor(0x0000FFFF);
  int clicks = 0;
  caption->Events().Click = [&] { ++clicks; };
  // Hidden before the move, so that the test also catches a move that shows the window again.
  caption->SetVisible(false);
  ASSERT_TRUE(caption->SetContainer(*frame));
  EXPECT_EQ(caption->Container(), frame->GetSafeHwnd());
  // The control id moves along: 2 is now looked up among the frame's children.
  EXPECT_EQ(::GetDlgItem(*frame, 2), caption->GetSafeHwnd());
  EXPECT_EQ(caption->Caption(), L"Sensor type");
  EXPECT_EQ(caption->Name(), L"Label1");
  EXPECT_FALSE(caption->Visible());
  caption->SetVisible(true);
  controls::Click(*caption);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(frame->SetContainer(*caption)) << "a window cannot go inside its own child";
  // Destroying the frame takes the caption's window; the object stays usable.
  frame.reset();
  EXPECT_EQ(caption->GetSafeHwnd(), nullptr);
  EXPECT_EQ(caption->Caption(), L"Sensor type");
  // With no window left to move, SetContainer has to give the element a new one.
  ASSERT_TRUE(caption->SetContainer(Host()));
  EXPECT_TRUE(::IsWindow(*caption));
}

TEST_F(PartsTest, ImageTakesThePictureSizeUnlessStretched) {
  auto image = Make<controls::ImageElement>(ConstituentKind::Image, RECT{10, 10, 50, 50});
  auto picture = std::make_shared<controls::PictureData>();
  picture->width = 4;
  picture->height = 2;
  // Rows run from the top, four pixels each: red, red, green, green, then blue, blue, white,
  // white.
  picture->pixels = {0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF, 0xFFFFFF, 0xFFFFFF};
  image->SetPicture(picture);
  EXPECT_EQ(platform::ui::WindowRectInParent(*image), (RECT{10, 10, 14, 12}));
  image->SetStretch(true);
  // At 8 by 4 each picture pixel covers 2 by 2: x 10 to 13 is red and 14 to 17 green in the upper
  // half, and y 12 to 13 starts with blue.
  image->MovePixels(RECT{10, 10, 18, 14});
  const auto drawn = platform::ui::RenderWindow(Host());
  EXPECT_EQ(drawn.Pixel(10, 10), RGB(255, 0, 0));
  EXPECT_EQ(drawn.Pixel(17, 10), RGB(0, 255, 0));
  EXPECT_EQ(drawn.Pixel(10, 13), RGB(0, 0, 255));
  // A picture whose pixels fall short is not drawn (nothing read past them).
  auto broken = std::make_shared<controls::PictureData>(*picture);
  // A 4 by 2 picture needs eight pixels; three remain.
  broken->pixels.resize(3);
  image->SetPicture(broken);
  const auto none = platform::ui::RenderWindow(Host());
  EXPECT_NE(none.Pixel(10, 13), RGB(0, 0, 255));
}

TEST_F(PartsTest, FactoryMakesEveryKindAsAChildWithItsIdAndRefusesADeadParent) {
  using K = ConstituentKind;
  for (K kind : {K::TextField, K::DropDown, K::ListBox, K::Check, K::Label, K::Frame, K::Image, K::PushButton,
                 K::DatePicker, K::Tree, K::ShortcutBar}) {
    auto made = controls::CreateConstituent(kind, Host(), RECT{0, 0, 100, 60}, 77, L"part");
    ASSERT_NE(made, nullptr) << static_cast<int>(kind);
    EXPECT_EQ(made->Kind(), kind);
    EXPECT_EQ(made->Name(), L"part");
    EXPECT_EQ(::GetDlgItem(Host(), 77), made->GetSafeHwnd());
    EXPECT_EQ(platform::ui::ClassNameOf(*made), std::wstring(L"Ctl") + controls::ConstituentKindName(kind));
    // The id 77 is used again in the next round, so the window must be gone by then.
    made.reset();
    EXPECT_EQ(::GetDlgItem(Host(), 77), nullptr) << "the object takes its window with it";
  }
  CWnd gone;
  ASSERT_TRUE(gone.CreateEx(0, L"Gone", L"", 0, RECT{0, 0, 10, 10}, nullptr, 0));
  // The handle is copied first because DestroyWindow clears it in the CWnd object.
  HWND dead = gone;
  gone.DestroyWindow();
  EXPECT_EQ(controls::CreateConstituent(K::Label, dead, RECT{0, 0, 10, 10}, 1), nullptr);
}

TEST_F(PartsTest, SystemColoursAreLookedUpAndOthersTakenAsTheyStand) {
  EXPECT_EQ(controls::TranslateOleColor(controls::kColorWindow), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(controls::TranslateOleColor(controls::kColorButtonFace), GetSysColor(COLOR_BTNFACE));
  // The lowest byte is red, then green, then blue: 0x0000FFFF is full red and green, which is
  // yellow.
  EXPECT_EQ(controls::TranslateOleColor(0x0000FFFF), RGB(255, 255, 0));
  auto field = Make<controls::TextField>(ConstituentKind::TextField, RECT{10, 10, 110, 30});
  field->SetBackColor(0x0000FFFF);
  EXPECT_EQ(platform::ui::RenderWindow(Host()).Pixel(60, 20), RGB(255, 255, 0));
}

}  // namespace
