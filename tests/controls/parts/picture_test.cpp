/*
 * Builds one window holding constituents of many kinds, renders it and checks the result in three
 * ways: each part's window made a drawing call, the expected texts were drawn, and a few pixels
 * have the expected colour. The picture is also saved as a PNG. Some parts are moved into the
 * frame, others stay children of the host, and that decides how their pixel positions are worked
 * out at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "controls/common/ConstituentKinds.h"
#include "controls/common/InputDriver.h"
#include "platform/com/oledate.h"
#include "tests/controls/parts/parts_fixture.h"

namespace {

using controls::ConstituentKind;
using parts_test::PartsTest;

// A round status-like icon: a red disc with a white bar on a transparent ground.
std::shared_ptr<controls::PictureData> DiscIcon() {
  // Pixels are stored row by row as 0xRRGGBB. The value 0x000001 marks see-through pixels, so it
  // must differ from the colours of disc and bar.
  auto icon = std::make_shared<controls::PictureData>();
  icon->width = icon->height = 16;
  icon->hasTransparent = true;
  icon->transparent = 0x000001;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // The centre lies between pixels 7 and 8. Corner (0, 0) is about 10.6 away and stays
      // transparent; (8, 3) is about 4.5 away and becomes red.
      const double d = std::hypot(x - 7.5, y - 7.5);
      std::uint32_t colour = d <= 7.5 ? 0xD02020 : 0x000001;
      // The bar is 8 pixels wide and 2 high, across the middle of the disc.
      if (d <= 7.5 && y >= 7 && y <= 8 && x >= 4 && x <= 11) colour = 0xFFFFFF;
      icon->pixels.push_back(colour);
    }
  return icon;
}

TEST_F(PartsTest, EveryConstituentRendersIntoAPicture) {
  ::MoveWindow(Host(), 0, 0, 560, 330, TRUE);
  // Owns the parts through pointers, so the references that add returns stay valid while the
  // vector grows.
  std::vector<std::unique_ptr<controls::Constituent>> parts;
  auto add = [&](ConstituentKind kind, RECT rect) -> controls::Constituent& {
    // The size before the insertion plus one gives the ids 1, 2, 3 and so on, without repeats.
    parts.push_back(controls::CreateConstituent(kind, Host(), rect, static_cast<UINT>(parts.size() + 1)));
    EXPECT_NE(parts.back(), nullptr);
    return *parts.back();
  };
  using namespace controls;

  auto& frame = static_cast<FrameElement&>(add(ConstituentKind::Frame, RECT{10, 8, 330, 240}));
  frame.SetCaption(L"Sensor 1");
  auto& label = static_cast<LabelElement&>(add(ConstituentKind::Label, RECT{12, 24, 120, 44}));
  label.SetCaption(L"Upper range");
  label.SetContainer(frame);
  auto& image = static_cast<ImageElement&>(add(ConstituentKind::Image, RECT{124, 24, 140, 40}));
  image.SetPicture(DiscIcon());
  image.SetContainer(frame);
  auto& text = static_cast<TextField&>(add(ConstituentKind::TextField, RECT{146, 20, 306, 42}));
  text.SetAlignment(1);
  text.SetText(L"850.25");
  // Window colours are in 0x00BBGGRR order, unlike the icon's pixels, so this is full red and
  // green: yellow.
  text.SetBackColor(0x0000FFFF);  // a changed value
  text.SetContainer(frame);

  auto& combo = static_cast<DropDownField&>(add(ConstituentKind::DropDown, RECT{156, 60, 316, 80}));
  for (const wchar_t* item : {L"Pt100 IEC", L"Pt500 IEC", L"Ni120", L"Thermocouple K"}) combo.AddItem(item);
  combo.SetListIndex(0);
  auto& comboLabel = static_cast<LabelElement&>(add(ConstituentKind::Label, RECT{22, 62, 150, 80}));
  comboLabel.SetCaption(L"Sensor type");
  auto& check = static_cast<CheckElement&>(add(ConstituentKind::Check, RECT{22, 92, 150, 112}));
  check.SetCaption(L"Enable alarm");
  check.SetValue(1);
  auto& list = static_cast<ListBoxField&>(add(ConstituentKind::ListBox, RECT{22, 120, 150, 190}));
  for (const wchar_t* item : {L"2-wire", L"3-wire", L"4-wire"}) list.AddItem(item);
  list.SetListIndex(1);
  auto& disabled = static_cast<TextField&>(add(ConstituentKind::TextField, RECT{22, 200, 150, 222}));
  disabled.SetText(L"read only");
  disabled.SetEnabled(false);
  auto& date = static_cast<DatePickerField&>(add(ConstituentKind::DatePicker, RECT{156, 160, 316, 182}));
  date.SetCustomFormat(L"MM-dd-yy hh:mm:ss tt");
  date.SetValue(*com::MakeDate(com::DateParts{2024, 12, 31, 23, 59, 0}));
  auto& button = static_cast<PushButtonElement&>(add(ConstituentKind::PushButton, RECT{156, 196, 316, 224}));
  button.SetCaption(L"Launch method...");
  auto& bar = static_cast<ShortcutBarField&>(add(ConstituentKind::ShortcutBar, RECT{350, 8, 550, 320}));
  // The small size does not matter: the bar lays the tree out once it hosts it.
  auto& tree = static_cast<TreeField&>(add(ConstituentKind::Tree, RECT{0, 0, 10, 10}));
  tree.AddNode(L"", TreeRelation::Last, L"device", L"Device");
  tree.AddNode(L"device", TreeRelation::Child, L"pv", L"Process variables");
  tree.AddNode(L"device", TreeRelation::Child, L"sensor", L"Sensor 1");
  tree.AddNode(L"sensor", TreeRelation::Child, L"cal", L"Calibration");
  // Nodes start closed; this opens the ones above "cal", without which "Calibration" would not be
  // drawn and the text check would fail.
  tree.EnsureVisible(tree.FindNode(L"cal"));
  tree.SelectNode(tree.FindNode(L"pv"));
  auto* device = bar.AddBar(L"Device", L"Device", L"Device");
  bar.AddBar(L"Diagnosis", L"Diagnosis", L"Diagnosis");
  bar.AddBar(L"Methods", L"Methods", L"Methods");
  // The tree goes into the first bar added, which is the open one; in a closed bar it would be
  // hidden.
  ASSERT_TRUE(bar.SetHosted(device, tree));
  // The drop-down's list open over what lies below it, and the focus in the text field.
  combo.ShowDropDown(true);
  // The list has to stay open when the focus goes to another field: "Ni120" is looked for below
  // and appears only in the open list.
  controls::FocusOn(text);

  const auto picture = platform::ui::RenderWindow(Host());
  ASSERT_TRUE(picture.SavePng(parts_test::PicturePath("constituents.png")));
  std::set<HWND> painted;
  std::set<std::wstring> texts;
  for (const auto& call : picture.Calls()) {
    painted.insert(call.window);
    if (!call.text.empty()) texts.insert(call.text);
  }
  // The kind's name is printed on failure, since the loop treats the parts alike.
  for (const auto& part : parts) EXPECT_TRUE(painted.count(part->GetSafeHwnd())) << controls::ConstituentKindName(part->Kind());
  for (const wchar_t* shown : {L"Sensor 1", L"Upper range", L"850.25", L"Pt100 IEC", L"Ni120", L"Enable alarm", L"3-wire",
                               L"read only", L"12-31-24 11:59:00 PM", L"Launch method...", L"Calibration", L"Methods"})
    EXPECT_TRUE(texts.count(shown)) << std::string(shown, shown + std::wcslen(shown));
  // The changed value's yellow, the icon's red, the selected list row's highlight.
  const RECT field = platform::ui::WindowRectInParent(text);
  const RECT inFrame = platform::ui::WindowRectInParent(frame);
  // The text field's rectangle is relative to the frame, so the frame's own offset in the host is
  // added to reach a picture position.
  EXPECT_EQ(picture.Pixel(inFrame.left + field.left + 6, inFrame.top + field.top + 4), RGB(255, 255, 0));
  const RECT icon = platform::ui::WindowRectInParent(image);
  // This point of the icon is inside the disc but above the white bar, which starts at row 7.
  EXPECT_EQ(picture.Pixel(inFrame.left + icon.left + 8, inFrame.top + icon.top + 3), RGB(0xD0, 0x20, 0x20));
  // The list is a child of the host, so host coordinates apply directly: its top at 120, a 2-pixel
  // edge, one row down to the selected item 1, and a pixel into it.
  EXPECT_EQ(picture.Pixel(25, 120 + 2 + list.RowHeight() + 1), GetSysColor(COLOR_HIGHLIGHT));
}

}  // namespace
