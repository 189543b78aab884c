// Each data-entry control drawn on a page in its normal, hot, disabled and
// error states; the pictures land in DTM_UI_PICTURE_DIR.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "controls/common/InputDriver.h"
#include "tests/controls/entry/entry_fixture.h"

namespace entry_test {
namespace {

// The order matters: tests cast the row number 0 to 3 to this type, and CheckRows uses the same
// numbers as indexes into its areas.
enum class ShownState { Normal, Hot, Disabled, Error };

// Whether the picture holds a pixel of this colour inside the rectangle.
bool PictureHolds(const platform::ui::Picture& picture, const RECT& area, COLORREF colour) {
  // Right and bottom are exclusive, as usual for a RECT, so an empty rectangle holds no colour and
  // gives false.
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (picture.Pixel(x, y) == colour) return true;
    }
  }
  return false;
}

// The screen colour most of the status picture's opaque pixels have.
COLORREF StatusIconColour(controls::StatusPicture which) {
  const auto picture = controls::StatusIconPicture(which);
  // Keyed by pixel value and therefore sorted; with the strict comparison below, a tie goes to the
  // lowest value.
  std::map<std::uint32_t, int> counts;
  for (std::uint32_t pixel : picture->pixels) {
    // White is skipped as well as the transparent colour, so a white background cannot win the
    // count. If nothing is left, the result is black.
    if (!(picture->hasTransparent && pixel == picture->transparent) && pixel != 0x00FFFFFF) ++counts[pixel];
  }
  std::uint32_t best = 0;
  int most = 0;
  for (const auto& [pixel, count] : counts) {
    if (count > most) {
      best = pixel;
      most = count;
    }
  }
  // Picture pixels have red in the high byte, while a COLORREF has it in the low one. The pixel
  // 0x00FF0000 thus becomes RGB(255, 0, 0), which is 0x000000FF.
  return RGB((best >> 16) & 0xFF, (best >> 8) & 0xFF, best & 0xFF);
}

class RenderTest : public EntryTest {
 protected:
  // Puts a bound control into a state the way a page and its user do.
  void Show(PageHost& page, IUnknown* control, controls::DataControlCore& core, ShownState state,
            const std::function<void()>& userEdit) {
    // Normal needs no step: the control stays as the feed left it.
    if (state == ShownState::Disabled) core.PutAccess(DtmAccessReadOnly);
    if (state == ShownState::Hot) userEdit();
    // The page's write failed: the edit stays hot with the write error.
    if (state == ShownState::Error) {
      userEdit();
      // Must follow the edit, because a user change sets a status mode of its own and would
      // replace the write error.
      core.SetStatusMode(DtmStatusWriteError, L"Write failed");
    }
    (void)page;
    (void)control;
  }

  // The rows of one control kind: the picture is checked per row.
  void CheckRows(const platform::ui::Picture& picture, const std::vector<RECT>& editAreas,
                 const std::vector<RECT>& iconAreas) {
    // Yellow in the edit area marks a hot value. The error row has it too, since its edit was
    // never written.
    const COLORREF yellow = RGB(255, 255, 0);
    EXPECT_FALSE(PictureHolds(picture, editAreas[0], yellow)) << "normal";
    EXPECT_TRUE(PictureHolds(picture, editAreas[1], yellow)) << "hot";
    EXPECT_FALSE(PictureHolds(picture, editAreas[2], yellow)) << "disabled";
    EXPECT_TRUE(PictureHolds(picture, editAreas[3], yellow)) << "error";
    // The pen beside the hot value, the red cross beside the one whose write failed.
    const COLORREF pen = StatusIconColour(controls::StatusPicture::Pen);
    const COLORREF cross = StatusIconColour(controls::StatusPicture::Cross);
    EXPECT_TRUE(PictureHolds(picture, iconAreas[1], pen)) << "hot icon";
    EXPECT_TRUE(PictureHolds(picture, iconAreas[3], cross)) << "error icon";
    // Only the normal row is checked for missing icons; it shows that neither colour is there
    // without a cause.
    EXPECT_FALSE(PictureHolds(picture, iconAreas[0], cross)) << "normal icon";
    EXPECT_FALSE(PictureHolds(picture, iconAreas[0], pen)) << "normal icon";
  }
};

template <class Control>
RECT EditAreaOf(Control& control, HWND page, controls::Constituent& edit) {
  // This rectangle is relative to the control's own window and the next one to the page, so the
  // two offsets are added. With the window at 10 and the edit at 25, the area starts at 10 + 25 +
  // 3 = 38.
  RECT r = platform::ui::WindowRectInParent(edit);
  const RECT surface = platform::ui::WindowRectInParent(control.OwnWindow());
  (void)page;
  // Three pixels come off each side to keep the border out of the colour search.
  return RECT{surface.left + r.left + 3, surface.top + r.top + 3, surface.left + r.right - 3,
              surface.top + r.bottom - 3};
}

// The status icon sits at the left end of the control, so a strip of 20 by 25 pixels from its top
// left corner is searched.
RECT IconAreaOf(controls::DataControlCore& core) {
  const RECT surface = platform::ui::WindowRectInParent(core.OwnWindow());
  return RECT{surface.left, surface.top, surface.left + 20, surface.top + 25};
}

// Each row shows one state, with a single-line box on the left and a multi-line box on the right.
TEST_F(RenderTest, TextBoxesInTheirStates) {
  PageHost page;
  // Bind passes this key as the status text of a value not loaded yet; the table supplies its
  // localised string.
  page.dtm->strings = {{L"Insecure Value", L"Not read yet"}};
  std::vector<RECT> edits, icons, multiEdits, multiIcons;
  std::vector<com::ComPtr<controls::DTMDataTextBox>> boxes;
  for (int row = 0; row < 4; ++row) {
    for (bool multi : {false, true}) {
      // The columns span 10 to 250 and 265 to 505, within the page's width of 520.
      const int left = multi ? 265 : 10;
      auto box = MakeTextBox(RECT{left, 10 + row * 40, left + 240, 10 + row * 40 + 25}, multi);
      box->PutTextType(multi ? 5 : 0);
      box->Text1()->SetAlignment(multi ? 0 : 1);
      ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(box.get()), ItemNode(L"PV_Value").get()));
      page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::Str(multi ? L"Boiler feed" : L"12.500"),
                multi ? L"" : L"8.3f");
      // The edit callback runs inside Show, and only for the hot and error rows, so capturing the
      // loop's box by reference is enough.
      Show(page, static_cast<IDtmControl*>(box.get()), *box, static_cast<ShownState>(row), [&] {
        ASSERT_TRUE(controls::FocusOn(*box->Text1()));
        // The caret goes to the end first, as Backspace at position 0 would have nothing to
        // delete.
        box->Text1()->SetSelStart(static_cast<int>(box->Text1()->Text().size()));
        controls::PressKey(*box->Text1(), controls::kKeyBack);
        ::SetFocus(host_);
      });
      (multi ? multiEdits : edits).push_back(EditAreaOf(*box, host_, *box->Text1()));
      (multi ? multiIcons : icons).push_back(IconAreaOf(*box));
      boxes.push_back(box);
    }
  }
  // Drawn once, after all rows have reached their state.
  const platform::ui::Picture picture = platform::ui::RenderWindow(host_);
  // Saved before the colour checks, so a failing check still leaves a picture to look at.
  ASSERT_TRUE(picture.SavePng(PicturePath("text_boxes_normal_hot_disabled_error.png")));
  CheckRows(picture, edits, icons);
  CheckRows(picture, multiEdits, multiIcons);
}

TEST_F(RenderTest, CheckBoxesInTheirStates) {
  PageHost page;
  page.dtm->strings = {{L"Bit_Label", L"Sensor failure"}};
  std::vector<RECT> edits, icons;
  std::vector<com::ComPtr<controls::DTMDataCheckBox>> boxes;
  for (int row = 0; row < 4; ++row) {
    auto box = Make<controls::DTMDataCheckBox>(RECT{10, 10 + row * 40, 250, 10 + row * 40 + 25});
    ASSERT_EQ(box->InitNew(), S_OK);
    // At 15 twips a pixel this is 240 by 25 pixels, the size of the rectangle given to Make.
    box->ResizeTwips(3600, 375);
    auto node = ItemNode(L"Bit");
    // The node carries the key; the caption drawn is the string the table holds for it.
    node->Set(L"label", L"Bit_Label");
    ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(box.get()), node.get()));
    // Row 2, the disabled one, shows a checked box; the others start unchecked, so the click in
    // rows 1 and 3 changes the value.
    page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::I2(row == 2 ? 1 : 0));
    Show(page, static_cast<IDtmControl*>(box.get()), *box, static_cast<ShownState>(row),
         [&] { controls::Click(*box->Check1()); });
    edits.push_back(EditAreaOf(*box, host_, *box->Check1()));
    icons.push_back(IconAreaOf(*box));
    boxes.push_back(box);
  }
  const platform::ui::Picture picture = platform::ui::RenderWindow(host_);
  ASSERT_TRUE(picture.SavePng(PicturePath("check_boxes_normal_hot_disabled_error.png")));
  CheckRows(picture, edits, icons);
}

TEST_F(RenderTest, DateTimeControlsInTheirStates) {
  PageHost page;
  std::vector<RECT> edits, icons;
  std::vector<com::ComPtr<controls::DTMDateTimeControl>> controlsShown;
  for (int row = 0; row < 4; ++row) {
    auto control = Make<controls::DTMDateTimeControl>(RECT{10, 10 + row * 40, 250, 10 + row * 40 + 25});
    control->ResizeTwips(3600, 375);
    ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(control.get()),
                          ItemNode(L"Commissioned", L"", L"yyyy-MM-dd HH:mm").get()));
    page.Feed(static_cast<IDtmControl*>(control.get()), com::Variant::R8(45000.75));
    // The pick of 45001.5 is 2023-03-16 12:00, which differs from the fed date and so makes the
    // control hot.
    Show(page, static_cast<IDtmControl*>(control.get()), *control, static_cast<ShownState>(row),
         [&] { control->Picker()->PickByUser(45001.5); });
    edits.push_back(EditAreaOf(*control, host_, *control->Picker()));
    icons.push_back(IconAreaOf(*control));
    controlsShown.push_back(control);
  }
  const platform::ui::Picture picture = platform::ui::RenderWindow(host_);
  ASSERT_TRUE(picture.SavePng(PicturePath("date_time_normal_hot_disabled_error.png")));
  CheckRows(picture, edits, icons);
}

}  // namespace
}  // namespace entry_test

namespace entry_test {
namespace {

TEST_F(RenderTest, StatusIconsOfEveryMode) {
  // These controls are not made through Make and so are not in made_. This vector keeps them until
  // the test body ends, before TearDown destroys the page window.
  std::vector<com::ComPtr<controls::DTMStatusControl>> icons;
  for (LONG mode = 101; mode <= 106; ++mode) {
    auto status = com::MakeObject<controls::DTMStatusControl>();
    // One icon every 30 pixels, each 25 wide: mode 104 gets left = 10 + 3 * 30 = 100 and ends at
    // 125.
    const int left = 10 + static_cast<int>(mode - 101) * 30;
    const RECT place{left, 10, left + 25, 35};
    ASSERT_EQ(status->Start(), S_OK);
    ASSERT_EQ(status->DoVerb(0, nullptr, nullptr, 0, host_, &place), S_OK);
    status->PutStretch(true);
    status->PutMode(mode);
    icons.push_back(status);
  }
  const platform::ui::Picture picture = platform::ui::RenderWindow(host_);
  ASSERT_TRUE(picture.SavePng(PicturePath("status_icons_101_to_106.png")));
  using controls::StatusPicture;
  // Entry i belongs to mode 101 + i, so the order must follow the loop above. Modes 101 and 103
  // share the cross.
  const StatusPicture shown[] = {StatusPicture::Cross, StatusPicture::Pen, StatusPicture::Cross,
                                 StatusPicture::Exclamation, StatusPicture::Question, StatusPicture::Arrows};
  for (int i = 0; i < 6; ++i) {
    // Searches the top left 16 by 16 pixels of each place; for i = 3 that is 100 to 116 across,
    // which does not touch the next icon at 130.
    const RECT icon{10 + i * 30, 10, 26 + i * 30, 26};
    EXPECT_TRUE(PictureHolds(picture, icon, StatusIconColour(shown[i]))) << "mode " << 101 + i;
  }
}

}  // namespace
}  // namespace entry_test
