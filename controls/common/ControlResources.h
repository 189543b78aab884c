// Pictures of the control runtime, the control library's icon and string
// resources by number, and loading a picture from a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/dc.h"

namespace controls {
struct PictureData;
}

namespace DtmControls {

// A picture held in memory: straight (not premultiplied) 0xAARRGGBB pixels,
// row by row.
class StdPicture {
 public:
  StdPicture(int width, int height, std::vector<std::uint32_t> pixels)
      : width_(width), height_(height), pixels_(std::move(pixels)) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The pixel at (x, y); 0 (transparent) outside the picture.
  std::uint32_t Pixel(int x, int y) const;
  // All pixels, row by row.
  const std::vector<std::uint32_t>& Pixels() const { return pixels_; }
  // Hands the pixels' memory on; the picture is left with no pixels (0 x 0).
  std::vector<std::uint32_t> TakePixels() {
    width_ = height_ = 0;
    return std::move(pixels_);
  }
  // Draws the picture scaled into `target` (nearest pixel): every run of
  // equal, mostly opaque pixels of a row is one filled rectangle; mostly
  // transparent pixels are left out.
  void Draw(CDC& dc, const RECT& target) const;

 private:
  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;
};

// The status icons and texts of the control library: 101 read error, 102
// value changed, 103 write error, 104 invalid value, 105 data not loaded,
// 106 dynamic value.
inline constexpr int kFirstStatusResource = 101;
inline constexpr int kLastStatusResource = 106;

// The string resource `id`; nothing when the library has none of that number.
std::optional<std::wstring> LoadResString(int id);
// The icon resource `id` in one of its two sizes (16 or 32 pixels square;
// any other size gets the 16-pixel image). Null when the library has no icon
// of that number.
std::shared_ptr<const StdPicture> LoadResIcon(int id, int size = 16);

// The largest width and height of a picture loaded from a file: more than a
// page can ever show. The header of a larger picture is refused before any
// of it is decoded.
inline constexpr int kMaxPictureSide = 4096;

// A PNG file as a picture. Null, with the reason in `error` and logged with
// the file name, when the file is missing, is not a regular file (a FIFO is
// refused without waiting), is something other than a PNG picture (told as
// what it is: "a JPEG picture, not a PNG picture"), is damaged, is larger
// than kMaxPictureSide in either direction (the reason gives its size in
// pixels and bytes) or when memory runs out while it is decoded. Throws
// nothing.
std::shared_ptr<const StdPicture> LoadPicture(const std::filesystem::path& file, std::string* error = nullptr);

// The picture of a PNG file as an image constituent shows it
// (ImagePictureOf of LoadPicture), one per file: while a control holds it,
// loading the same unchanged file again gives the same picture instead of
// another copy. Null as LoadPicture answers. Any thread.
std::shared_ptr<const controls::PictureData> LoadSharedImagePicture(const std::filesystem::path& file,
                                                                    std::string* error = nullptr);

// PNG bytes as a picture; null, without a message or log line, when the
// bytes are no readable PNG.
std::shared_ptr<const StdPicture> DecodePngPicture(std::span<const std::uint8_t> bytes);

// A picture as an image constituent shows it: mostly transparent pixels
// become the constituent's transparent colour, the others opaque.
std::shared_ptr<const controls::PictureData> ImagePictureOf(const StdPicture& picture);

}  // namespace DtmControls
