// Bitmap resources: PNG pictures compiled into the module, shown by the
// bitmap statics of the module's dialog templates and drawn by the renderer.
#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/ui/bitmap_resource.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/render.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

using BitmapTest = ui_test::UiTest;

TEST_F(BitmapTest, TheTextOfABitmapStaticNamesItsBitmap) {
  struct Case {
    const wchar_t* text;
    UINT id;
  };
  const Case cases[] = {{L"#7003", 7003}, {L"7006", 7006}, {L"#", 0},       {L"", 0},
                        {L"#70a3", 0},    {L"-7", 0},      {L"#123456", 0}, {L"#65535", 65535}};
  for (const Case& c : cases) EXPECT_EQ(platform::ui::BitmapIdOfText(c.text), c.id) << platform::Narrow(c.text);
}

TEST_F(BitmapTest, ABitmapIsFoundInItsOwnModuleOnly) {
  const platform::ui::BitmapResource* bitmap = platform::ui::FindBitmapResource(nullptr, 301);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->width, 6);
  EXPECT_EQ(bitmap->height, 4);
  EXPECT_EQ(bitmap->pixels.front(), 0xFFFF0000u);  // red, opaque
  EXPECT_EQ(bitmap->pixels.back(), 0xFF0000FFu);   // blue
  EXPECT_EQ(platform::ui::FindBitmapResource(nullptr, 301), bitmap) << "decoded once";
  EXPECT_EQ(platform::ui::FindBitmapResource(nullptr, 399), nullptr);
  EXPECT_EQ(platform::ui::FindBitmapResource(nullptr, 302), nullptr) << "bytes that are no PNG";
  EXPECT_EQ(platform::ui::FindBitmapResource(L"/no/such/module.so", 301), nullptr);
}

// The static draws its bitmap at its top left corner, unscaled; a static
// whose bitmap is missing or unreadable draws nothing and the dialog still
// comes up. A copy of the template (as a property sheet makes one) still
// finds its bitmaps.
TEST_F(BitmapTest, ABitmapStaticDrawsItsPicture) {
  CDialog dialog(3300);
  ASSERT_TRUE(dialog.Create(3300, nullptr));
  HWND shown = ::GetDlgItem(dialog, 3301);
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(::SendMessageW(shown, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  EXPECT_EQ(::SendMessageW(::GetDlgItem(dialog, 3302), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  EXPECT_EQ(::SendMessageW(::GetDlgItem(dialog, 3303), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);

  const platform::ui::Picture picture = platform::ui::RenderWindow(shown);
  EXPECT_EQ(picture.Pixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(picture.Pixel(2, 3), RGB(255, 0, 0));
  EXPECT_EQ(picture.Pixel(3, 0), RGB(0, 0, 255));
  EXPECT_EQ(picture.Pixel(5, 3), RGB(0, 0, 255));
  EXPECT_NE(picture.Pixel(6, 0), RGB(0, 0, 255)) << "drawn unscaled";
  EXPECT_NE(picture.Pixel(0, 4), RGB(255, 0, 0));
  EXPECT_TRUE(platform::ui::RenderWindowToPng(dialog, ui_test::PicturePath("bitmap_statics.png")));
  dialog.DestroyWindow();

  const platform::ui::DialogTemplate* found = platform::ui::FindDialogTemplate(nullptr, 3300);
  ASSERT_NE(found, nullptr);
  platform::ui::DialogTemplate copy = *found;
  CWnd copied;
  ASSERT_NE(platform::ui::CreateDialogFromTemplate(copy, &copied, nullptr), nullptr);
  EXPECT_EQ(::SendMessageW(::GetDlgItem(copied, 3301), STM_GETIMAGE, IMAGE_BITMAP, 0),
            reinterpret_cast<LRESULT>(platform::ui::FindBitmapResource(nullptr, 301)));
  copied.DestroyWindow();
}

}  // namespace
