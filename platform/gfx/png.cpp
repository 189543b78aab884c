/*
 * Turns a 32-bit premultiplied picture into PNG bytes through libpng. EncodePng passes its
 * arguments to Encode, which settles whether an alpha channel is needed, and Write then converts
 * one row at a time into a reused line buffer. libpng hands the finished bytes back through Append
 * into the caller's vector, and an error through Failed, which jumps back into Write.
 */
#include "platform/gfx/png.h"

#include <png.h>

#include <cstddef>

namespace gfx {
namespace {

class PngEncoder {
 public:
  // `opaque`: every pixel is known to be opaque (else they are looked at).
  static bool Encode(const unsigned char* data, int width, int height, int stride, bool opaque,
                     std::vector<std::uint8_t>& out) {
    return Write(data, width, height, stride, opaque || Opaque(data, width, height, stride), out);
  }

 private:
  // Stops at the first pixel whose top byte is not 0xFF; a picture without pixels counts as
  // opaque.
  static bool Opaque(const unsigned char* data, int width, int height, int stride) {
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < width; ++x)
        if ((row[x] >> 24) != 0xFF) return false;
    }
    return true;
  }

  // On failure, bytes appended before the error stay in `out`.
  static bool Write(const unsigned char* data, int width, int height, int stride, const bool opaque,
                    std::vector<std::uint8_t>& out) {
    const int channels = opaque ? 3 : 4;
    // Made before setjmp, so that a jump back from libpng still leaves it to be freed on return.
    std::vector<png_byte> line(static_cast<std::size_t>(width) * static_cast<std::size_t>(channels));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngEncoder::Failed, &PngEncoder::Warned);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 at first; an error in the libpng calls below comes back here with 1.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      return false;
    }
    png_set_write_fn(png, &out, &PngEncoder::Append, &PngEncoder::Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      png_byte* to = line.data();
      if (opaque) {
        // Every pixel opaque: its colour bytes as they stand.
        for (int x = 0; x < width; ++x) {
          // The casts keep the low byte: 0xFF102030 gives 10, 20, 30 in hex.
          const std::uint32_t p = row[x];
          *to++ = static_cast<png_byte>(p >> 16);
          *to++ = static_cast<png_byte>(p >> 8);
          *to++ = static_cast<png_byte>(p);
        }
        png_write_row(png, line.data());
        continue;
      }
      for (int x = 0; x < width; ++x) {
        const std::uint32_t p = row[x];
        const std::uint32_t a = p >> 24;
        std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (a != 0xFF && a != 0) {
          // Premultiplication undone as the picture reader expects it.
          r = (r * 255 + a / 2) / a;
          // Adding a / 2 rounds to nearest: alpha 128 and colour 64 give (16320 + 64) / 128 = 128.
          // A colour no greater than alpha stays within 255.
          g = (g * 255 + a / 2) / a;
          b = (b * 255 + a / 2) / a;
        } else if (a == 0) {
          // Avoids dividing by zero alpha.
          r = g = b = 0;
        }
        *to++ = static_cast<png_byte>(r);
        *to++ = static_cast<png_byte>(g);
        *to++ = static_cast<png_byte>(b);
        *to++ = static_cast<png_byte>(a);
      }
      png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
  }

  static void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    // libpng delivers the stream in pieces, so each goes at the end.
    out->insert(out->end(), data, data + length);
  }
  static void Flush(png_structp) {}
  // libpng requires that its error handler does not return.
  [[noreturn]] static void Failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
  static void Warned(png_structp, png_const_charp) {}
};

}  // namespace

bool EncodePng(const unsigned char* data, int width, int height, int stride, bool opaque,
               std::vector<std::uint8_t>& out) {
  return PngEncoder::Encode(data, width, height, stride, opaque, out);
}

}  // namespace gfx
