// Fuzzes the picture loader: the bytes as a picture file in the images
// folder, loaded as a picture and as the shared picture the image
// constituents show. A file is either refused with a reason or gives a
// picture of the size its header gives, never larger than kMaxPictureSide
// in either direction; nothing throws.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/common/ConstituentKinds.h"
#include "controls/common/ControlResources.h"
#include "fuzz/fuzz_support.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& text = {}) {
  fuzz::Finding("picture loader harness", what, text);
}

fuzz::InputFile& Folder() {
  static fuzz::InputFile folder;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceLogging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto path = Folder().Write("picture.png", data, size);
  std::string error;
  const auto picture = DtmControls::LoadPicture(path, &error);
  if (!picture) {
    if (error.empty()) Fail("a picture refused without a reason");
    return 0;
  }
  if (!error.empty()) Fail("a picture loaded with a reason for refusing it", error);
  const int width = picture->Width(), height = picture->Height();
  if (width <= 0 || height <= 0 || width > DtmControls::kMaxPictureSide || height > DtmControls::kMaxPictureSide)
    Fail("a picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels");
  // The header's size: bytes 16 to 23 of a PNG file, big-endian.
  auto header = [data](std::size_t at) {
    return static_cast<int>((std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
                            (std::uint32_t{data[at + 2]} << 8) | std::uint32_t{data[at + 3]});
  };
  if (size < 24 || header(16) != width || header(20) != height) Fail("a picture of another size than its header");
  // The last pixel is in the picture, the next one outside it.
  picture->Pixel(width - 1, height - 1);
  if (picture->Pixel(width, 0) != 0 || picture->Pixel(0, height) != 0) Fail("a pixel outside the picture");

  const auto shown = DtmControls::LoadSharedImagePicture(path, &error);
  if (!shown) Fail("a loaded picture is refused as a shared picture", error);
  if (shown->width != width || shown->height != height ||
      shown->pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    Fail("the shared picture differs in size");
  // Loaded again while held: the same picture.
  if (DtmControls::LoadSharedImagePicture(path, &error) != shown) Fail("a held picture is decoded again");
  return 0;
}
