// The control library's status icons and texts by number, and pictures
// loaded from PNG files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "controls/common/ControlResources.h"
#include "platform/ui/render.h"
#include "platform/ui/wnd.h"
#include "platform/win/message.h"
#include "tests/controls/host/logger_capture.h"

namespace {

std::string PictureFile(const std::string& name) {
  std::filesystem::create_directories(DTM_UI_PICTURE_DIR);
  return std::string(DTM_UI_PICTURE_DIR) + "/" + name;
}

std::uint32_t Opaque(COLORREF rgb) { return 0xFF000000u | (GetRValue(rgb) << 16) | (GetGValue(rgb) << 8) | GetBValue(rgb); }

// What share of an icon's opaque pixels a test of colour accepts.
double ShareOf(const DtmControls::StdPicture& icon, bool (*test)(int r, int g, int b)) {
  int opaque = 0, matching = 0;
  for (int y = 0; y < icon.Height(); ++y)
    for (int x = 0; x < icon.Width(); ++x) {
      const std::uint32_t p = icon.Pixel(x, y);
      if ((p >> 24) < 128) continue;
      ++opaque;
      if (test((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)) ++matching;
    }
  return opaque == 0 ? 0 : static_cast<double>(matching) / opaque;
}

bool IsRed(int r, int g, int b) { return r > 150 && g < 60 && b < 60; }
bool IsDarkBlue(int r, int g, int b) { return b > 100 && r < 60 && g < 60; }
bool IsGreen(int r, int g, int b) { return g > 100 && r < 60 && b < 60; }
bool IsWhite(int r, int g, int b) { return r > 220 && g > 220 && b > 220; }

TEST(ControlResources, StatusTextsByNumber) {
  const std::pair<int, const wchar_t*> texts[] = {{101, L"Read Error"},     {102, L"Value Changed"},
                                                  {103, L"Write Error"},    {104, L"InValide Value"},
                                                  {105, L"DataNot Loaded"}, {106, L"Dynamic Value"}};
  for (const auto& [id, text] : texts) EXPECT_EQ(DtmControls::LoadResString(id), std::wstring(text)) << id;
  for (int id : {0, 100, 107, 32767, -101}) EXPECT_FALSE(DtmControls::LoadResString(id)) << id;
}

TEST(ControlResources, StatusIconsShowWhatTheirStatusMeans) {
  for (int id : {100, 107, 0}) EXPECT_EQ(DtmControls::LoadResIcon(id), nullptr) << id;
  for (int id = 101; id <= 106; ++id) {
    for (int size : {16, 32}) {
      auto icon = DtmControls::LoadResIcon(id, size);
      ASSERT_NE(icon, nullptr) << id;
      EXPECT_EQ(icon->Width(), size);
      EXPECT_EQ(icon->Height(), size);
    }
  }
  auto read = DtmControls::LoadResIcon(101, 32);
  auto write = DtmControls::LoadResIcon(103, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(read->Pixel(x, y), write->Pixel(x, y));  // one picture for both errors
  // A red disc with a white cross through its centre; the corners are clear.
  EXPECT_GT(ShareOf(*read, IsRed), 0.5);
  EXPECT_TRUE(IsWhite((read->Pixel(16, 16) >> 16) & 0xFF, (read->Pixel(16, 16) >> 8) & 0xFF, read->Pixel(16, 16) & 0xFF));
  EXPECT_EQ(read->Pixel(0, 0) >> 24, 0u);
  EXPECT_GT(ShareOf(*DtmControls::LoadResIcon(104, 32), IsRed), 0.9);
  EXPECT_GT(ShareOf(*DtmControls::LoadResIcon(105, 32), IsDarkBlue), 0.9);
  EXPECT_GT(ShareOf(*DtmControls::LoadResIcon(102, 32), IsDarkBlue), 0.4);
  EXPECT_GT(ShareOf(*DtmControls::LoadResIcon(106, 32), IsGreen), 0.9);
  EXPECT_EQ(DtmControls::LoadResIcon(105, 20)->Width(), 16);  // other sizes get the small image
}

// A window that draws the icons, both sizes, and a loaded picture stretched.
class IconSheet : public CWnd {
 public:
  std::shared_ptr<const DtmControls::StdPicture> loaded;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_PAINT) return CWnd::WindowProc(message, wParam, lParam);
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    for (int id = 101; id <= 106; ++id) {
      const int x = 8 + (id - 101) * 44;
      DtmControls::LoadResIcon(id, 16)->Draw(dc, RECT{x, 8, x + 16, 24});
      DtmControls::LoadResIcon(id, 32)->Draw(dc, RECT{x, 32, x + 32, 64});
    }
    if (loaded) loaded->Draw(dc, RECT{8, 72, 8 + 2 * loaded->Width(), 72 + 2 * loaded->Height()});
    return 0;
  }
};

TEST(ControlResources, PicturesLoadFromPngAndDrawScaled) {
  platform::win::EnsureMessageQueue();
  // A PNG made by the window system: a small window, half red, half blue.
  class TwoColours : public CWnd {
   public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message != WM_PAINT) return CWnd::WindowProc(message, wParam, lParam);
      CPaintDC dc(this);
      RECT left{0, 0, 10, 8}, right{10, 0, 20, 8};
      dc.FillSolidRect(&left, RGB(200, 0, 0));
      dc.FillSolidRect(&right, RGB(0, 0, 200));
      return 0;
    }
  } source;
  ASSERT_TRUE(source.CreateEx(0, L"TwoColours", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 20, 8}, nullptr, 0));
  const std::string png = PictureFile("two_colours.png");
  ASSERT_TRUE(platform::ui::RenderWindowToPng(source.m_hWnd, png));
  std::string error;
  auto picture = DtmControls::LoadPicture(png, &error);
  ASSERT_NE(picture, nullptr) << error;
  EXPECT_EQ(picture->Width(), 20);
  EXPECT_EQ(picture->Height(), 8);
  EXPECT_EQ(picture->Pixel(2, 2), Opaque(RGB(200, 0, 0)));
  EXPECT_EQ(picture->Pixel(17, 5), Opaque(RGB(0, 0, 200)));
  EXPECT_EQ(picture->Pixel(20, 0), 0u);

  IconSheet sheet;
  sheet.loaded = picture;
  ASSERT_TRUE(sheet.CreateEx(0, L"IconSheet", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 272, 96}, nullptr, 0));
  const platform::ui::Picture drawn = platform::ui::RenderWindow(sheet.m_hWnd);
  ASSERT_TRUE(drawn.SavePng(PictureFile("status_icons.png")));
  // Stretched twice: the red half covers 20 pixels, the blue half the next 20.
  EXPECT_EQ(drawn.Pixel(8 + 19, 80), RGB(200, 0, 0));
  EXPECT_EQ(drawn.Pixel(8 + 20, 80), RGB(0, 0, 200));
  EXPECT_EQ(drawn.Pixel(8 + 40, 80), RGB(255, 255, 255));
  // The read error's disc in both sizes.
  EXPECT_EQ(GetRValue(drawn.Pixel(8 + 3, 8 + 8)) > 150 && GetGValue(drawn.Pixel(8 + 3, 8 + 8)) < 60, true);
  EXPECT_EQ(GetRValue(drawn.Pixel(8 + 5, 32 + 16)) > 150 && GetGValue(drawn.Pixel(8 + 5, 32 + 16)) < 60, true);
  sheet.DestroyWindow();
  source.DestroyWindow();
  platform::win::PumpPendingMessages();
}

TEST(ControlResources, MissingOrDamagedPictureFilesAreRefusedAndLogged) {
  const std::string notPng = PictureFile("not_a_picture.png");
  std::ofstream(notPng) << "plain text, not a picture";
  const std::string folder = PictureFile("");
  for (const std::string& file : {notPng, PictureFile("missing.png"), folder}) {
    controls_host_test::LoggerCapture log("DTMControlsVarnP.Resources");
    std::string error;
    EXPECT_EQ(DtmControls::LoadPicture(file, &error), nullptr) << file;
    EXPECT_FALSE(error.empty()) << file;
    ASSERT_EQ(log.Lines().size(), 1u) << file;
    EXPECT_NE(log.Lines()[0].find("ERROR LoadPicture"), std::string::npos);
  }
}

}  // namespace
