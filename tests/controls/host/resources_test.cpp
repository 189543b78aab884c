// The control library's status icons and texts by number, and pictures
// loaded from PNG files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "controls/common/ConstituentKinds.h"
#include "controls/common/ControlResources.h"
#include "platform/ui/render.h"
#include "platform/ui/wnd.h"
#include "platform/win/message.h"
#include "tests/controls/host/logger_capture.h"

namespace {

// Checks the status icons and texts by number, then pictures on their way from a PNG file to
// pixels and onto a window. The picture directory takes both the files the tests make and the
// rendered sheet, and PictureFile creates it before giving out a path. GreyPng builds PNG files
// byte by byte, so tests can choose sizes at and beyond the limit or spoil single parts. WriteFile
// stores them, and LoadPicture or LoadSharedImagePicture reads them back.
std::string PictureFile(const std::string& name) {
  std::filesystem::create_directories(DTM_UI_PICTURE_DIR);
  return std::string(DTM_UI_PICTURE_DIR) + "/" + name;
}

// A COLORREF keeps red in its low byte, while picture pixels are alpha, red, green, blue from the
// top, so red and blue change places: RGB(200, 0, 0) becomes 0xFFC80000.
std::uint32_t Opaque(COLORREF rgb) { return 0xFF000000u | (GetRValue(rgb) << 16) | (GetGValue(rgb) << 8) | GetBValue(rgb); }

// What share of an icon's opaque pixels a test of colour accepts.
double ShareOf(const DtmControls::StdPicture& icon, bool (*test)(int r, int g, int b)) {
  int opaque = 0, matching = 0;
  for (int y = 0; y < icon.Height(); ++y)
    for (int x = 0; x < icon.Width(); ++x) {
      const std::uint32_t p = icon.Pixel(x, y);
      // Pixels less than half opaque are left out, so clear corners and soft edges do not lower
      // the share.
      if ((p >> 24) < 128) continue;
      ++opaque;
      if (test((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)) ++matching;
    }
  // An icon with no opaque pixels gives 0 instead of dividing by zero, and so fails every minimum.
  return opaque == 0 ? 0 : static_cast<double>(matching) / opaque;
}

// The four colour tests leave gaps between them, so no pixel passes two, and blended shades along
// an edge pass none.
bool IsRed(int r, int g, int b) { return r > 150 && g < 60 && b < 60; }
bool IsDarkBlue(int r, int g, int b) { return b > 100 && r < 60 && g < 60; }
bool IsGreen(int r, int g, int b) { return g > 100 && r < 60 && b < 60; }
bool IsWhite(int r, int g, int b) { return r > 220 && g > 220 && b > 220; }

TEST(ControlResources, StatusTextsByNumber) {
  const std::pair<int, const wchar_t*> texts[] = {{101, L"Read Error"},     {102, L"Value Changed"},
                                                  {103, L"Write Error"},    {104, L"InValide Value"},
                                                  {105, L"DataNot Loaded"}, {106, L"Dynamic Value"}};
  for (const auto& [id, text] : texts) EXPECT_EQ(DtmControls::LoadResString(id), std::wstring(text)) << id;
  // The numbers on both sides of 101 to 106 have no text, nor do zero and a negative number.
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
    // Only painting is handled here; other messages must still reach the base class.
    if (message != WM_PAINT) return CWnd::WindowProc(message, wParam, lParam);
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    for (int id = 101; id <= 106; ++id) {
      // Columns are 44 apart: the first starts at 8 and the last at 228, so its 32-pixel icon ends
      // at 260, inside the 272-pixel window.
      const int x = 8 + (id - 101) * 44;
      DtmControls::LoadResIcon(id, 16)->Draw(dc, RECT{x, 8, x + 16, 24});
      DtmControls::LoadResIcon(id, 32)->Draw(dc, RECT{x, 32, x + 32, 64});
    }
    // A picture of 20 x 8 fills the area from 8, 72 to 48, 88; the pixel checks in the next test
    // rely on this place and scale.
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
      // The right edge of a RECT is not part of it, so the halves meet at 10 without overlap.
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
  // The width is 20, so column 20 is just outside; reading there gives a clear pixel.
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
  // The windows are destroyed while the objects that handle their messages still exist.
  sheet.DestroyWindow();
  source.DestroyWindow();
  platform::win::PumpPendingMessages();
}

// A PNG file of `width` x `height` grey pixels (8-bit grey, deflate blocks
// stored without compression).
std::string GreyPng(std::uint32_t width, std::uint32_t height) {
  auto crc32 = [](const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
      crc ^= b;
      // 0 minus the lowest bit is all ones or zero, which applies the polynomial only when the bit
      // shifted out was set.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
  };
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    // The length counts the data alone, while the checksum covers the type as well.
    return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc32(type + data));
  };
  std::string raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    // Grey is x + y in 8 bits, so in the top row the value equals the column: 36 at the end of a
    // row of 37, 255 at the end of one of 4096.
    for (std::uint32_t x = 0; x < width; ++x) raw += static_cast<char>((x + y) & 0xFF);
  }
  std::string zlib = "\x78\x01";
  // The two running sums of Adler-32, over the uncompressed bytes with their filter bytes; zlib
  // data ends with them, b in the upper half.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block has a 16-bit length, so it holds 65535 bytes at most. The test on zero writes
  // one block even for empty data, as deflate needs a final block.
  for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + n >= raw.size();
    zlib += static_cast<char>(last ? 1 : 0);
    zlib += static_cast<char>(n & 0xFF);
    zlib += static_cast<char>(n >> 8);
    // The length is followed by its complement, low byte first, which a decoder checks.
    zlib += static_cast<char>(~n & 0xFF);
    zlib += static_cast<char>((~n >> 8) & 0xFF);
    zlib += raw.substr(at, n);
    if (last) break;
  }
  zlib += be32((b << 16) | a);
  // 8 bits per sample, colour type 0 for grey, and zeros for compression, filter and interlace.
  // The explicit length is needed because the literal contains NULs.
  const std::string header = be32(width) + be32(height) + std::string("\x08\x00\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", "");
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = PictureFile(name);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before anyone gets the path.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

TEST(ControlResources, PicturesUpToTheLimitLoad) {
  for (const auto& [width, height] : {std::pair{1u, 1u}, {4096u, 1u}, {1u, 4096u}, {37u, 5u}}) {
    const std::string file = WriteFile("grey.png", GreyPng(width, height));
    std::string error;
    auto picture = DtmControls::LoadPicture(file, &error);
    ASSERT_NE(picture, nullptr) << width << "x" << height << ": " << error;
    EXPECT_EQ(picture->Width(), static_cast<int>(width));
    EXPECT_EQ(picture->Height(), static_cast<int>(height));
    EXPECT_EQ(picture->Pixel(static_cast<int>(width) - 1, 0), Opaque(RGB((width - 1) & 0xFF, (width - 1) & 0xFF,
                                                                          (width - 1) & 0xFF)));
  }
}

TEST(ControlResources, RefusedPictureFilesAreToldAsWhatTheyAreAndLogged) {
  const std::string folder = PictureFile("");
  const std::string fifo = PictureFile("fifo.png");
  // mkfifo fails if the name exists, as it would after a run that stopped before the removal at
  // the end.
  std::filesystem::remove(fifo);
  // Opening a FIFO for reading normally waits for a writer, so a loader that opened it before
  // looking at its type could hang here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string whole = GreyPng(8, 8);
  // The header of a picture of 20000 x 20000 pixels: refused before the
  // 1.6 GB it would take are asked for.
  std::string huge = GreyPng(1, 1);
  // Width and height start at 16, after the 8-byte signature and the chunk's length and type;
  // 0x4E20 is 20000. The chunk's checksum is left as it was, yet the expected reason is the size
  // and not damage.
  huge.replace(16, 8, std::string("\x00\x00\x4e\x20\x00\x00\x4e\x20", 8));
  // Cutting 30 bytes takes the 12-byte end chunk and reaches into the image data. Leaving out
  // bytes 8 to 32 removes the whole header chunk: 4 + 4 + 13 + 4 = 25 bytes.
  const struct {
    const char* what;
    std::string file;
    std::string reason;
  } cases[] = {
      {"missing", PictureFile("missing.png"), "no such file"},
      {"a folder", folder, "a folder, not a picture file"},
      {"a FIFO", fifo, "not a regular file"},
      {"empty", WriteFile("empty.png", ""), "an empty file, not a PNG picture"},
      {"text", WriteFile("not_a_picture.png", "plain text, not a picture"), "a text file, not a PNG picture"},
      {"JPEG", WriteFile("photo.png", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11)),
       "a JPEG picture, not a PNG picture"},
      {"GIF", WriteFile("anim.png", "GIF89a\x01\x00\x01\x00"), "a GIF picture, not a PNG picture"},
      {"cut short", WriteFile("cut.png", whole.substr(0, whole.size() - 30)), "a damaged PNG picture"},
      {"no image header", WriteFile("headless.png", whole.substr(0, 8) + whole.substr(33)),
       "a damaged PNG picture (no image header)"},
      {"20000 x 20000 pixels", WriteFile("huge.png", huge),
       "a picture of 20000x20000 pixels (" + std::to_string(huge.size()) +
           " bytes) is larger than the 4096x4096 pixels a page can show"},
      {"4097 pixels wide", WriteFile("wide.png", GreyPng(4097, 1)), "a picture of 4097x1 pixels"},
      {"4097 pixels high", WriteFile("high.png", GreyPng(1, 4097)), "a picture of 1x4097 pixels"},
  };
  for (const auto& c : cases) {
    controls_host_test::LoggerCapture log("DTMControlsVarnP.Resources");
    std::string error;
    EXPECT_EQ(DtmControls::LoadPicture(c.file, &error), nullptr) << c.what;
    // rfind from position 0 can only match at the start, so a reason may be given by its beginning
    // and leave out details such as the file size.
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.what << ": " << error;
    ASSERT_EQ(log.Lines().size(), 1u) << c.what;
    EXPECT_NE(log.Lines()[0].find("ERROR LoadPicture " + c.file + ": " + error), std::string::npos) << log.Lines()[0];
    // Called after the log has been checked, so lines it may write do not disturb the count of
    // one.
    EXPECT_EQ(DtmControls::LoadSharedImagePicture(c.file), nullptr) << c.what;
  }
  std::filesystem::remove(fifo);
}

// Controls showing one file share one decoded picture while any holds it; a
// file changed on disk is decoded again.
TEST(ControlResources, ShownPicturesAreSharedPerFile) {
  const std::string file = WriteFile("shared.png", GreyPng(3, 2));
  std::string error;
  auto first = DtmControls::LoadSharedImagePicture(file, &error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(DtmControls::LoadSharedImagePicture(file), first);
  // Another spelling of the same path must lead to the same picture, not to a second decoded copy.
  EXPECT_EQ(DtmControls::LoadSharedImagePicture(PictureFile("./shared.png")), first);
  EXPECT_EQ(first->width, 3);
  EXPECT_EQ(first->pixels.size(), 6u);

  // The new file differs in size as well as in content. The first picture is still held, so its
  // being alive must not be enough to reuse it.
  WriteFile("shared.png", GreyPng(5, 4));
  auto changed = DtmControls::LoadSharedImagePicture(file);
  ASSERT_NE(changed, nullptr);
  EXPECT_NE(changed, first);
  EXPECT_EQ(changed->width, 5);
  EXPECT_EQ(first->width, 3) << "a holder keeps what it was given";
}

}  // namespace
