#include "controls/common/ControlResources.h"

#include <cairo.h>
#include <log4cxx/logger.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <system_error>

#include "controls/common/ConstituentKinds.h"
#include "platform/log.h"

namespace DtmControls {
namespace {

log4cxx::LoggerPtr ResourceLogger() { return log4cxx::Logger::getLogger("DTMControlsVarnP.Resources"); }

// The pixels of an image surface, premultiplication undone.
std::vector<std::uint32_t> StraightPixels(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = row[x];
      if (format == CAIRO_FORMAT_RGB24) p |= 0xFF000000u;
      const std::uint32_t a = p >> 24;
      if (a == 0) {
        pixels.push_back(0);
        continue;
      }
      auto channel = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
      pixels.push_back((a << 24) | (channel((p >> 16) & 0xFF) << 16) | (channel((p >> 8) & 0xFF) << 8) |
                       channel(p & 0xFF));
    }
  }
  return pixels;
}

void SetColour(cairo_t* cr, int r, int g, int b) { cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0); }

void Disc(cairo_t* cr, double x, double y, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, radius, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
}

void DrawErrorIcon(cairo_t* cr) {
  SetColour(cr, 200, 0, 0);
  Disc(cr, 8, 8, 7.5);
  SetColour(cr, 255, 255, 255);
  cairo_set_line_width(cr, 2.2);
  cairo_move_to(cr, 5, 5);
  cairo_line_to(cr, 11, 11);
  cairo_move_to(cr, 11, 5);
  cairo_line_to(cr, 5, 11);
  cairo_stroke(cr);
}

void DrawPenIcon(cairo_t* cr) {
  cairo_save(cr);
  cairo_translate(cr, 8, 8);
  cairo_rotate(cr, 3 * std::numbers::pi / 4);  // the tip points to the lower left
  SetColour(cr, 0, 0, 128);
  cairo_rectangle(cr, -7, -2, 10, 4);  // the body
  cairo_fill(cr);
  cairo_move_to(cr, 3, -2);  // the wooden cone
  cairo_line_to(cr, 7.5, 0);
  cairo_line_to(cr, 3, 2);
  cairo_close_path(cr);
  SetColour(cr, 120, 150, 220);
  cairo_fill(cr);
  SetColour(cr, 0, 0, 128);
  Disc(cr, 7, 0, 0.9);  // the lead
  cairo_restore(cr);
}

void DrawExclamationIcon(cairo_t* cr) {
  SetColour(cr, 210, 0, 0);
  cairo_move_to(cr, 6, 1);
  cairo_line_to(cr, 10, 1);
  cairo_line_to(cr, 9, 10);
  cairo_line_to(cr, 7, 10);
  cairo_close_path(cr);
  cairo_fill(cr);
  Disc(cr, 8, 13.3, 1.7);
}

void DrawQuestionIcon(cairo_t* cr) {
  SetColour(cr, 0, 0, 140);
  cairo_set_line_width(cr, 2.4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_arc(cr, 8, 5, 3.5, std::numbers::pi, 2.35 * std::numbers::pi);
  cairo_line_to(cr, 8, 8.2);
  cairo_line_to(cr, 8, 10.5);
  cairo_stroke(cr);
  Disc(cr, 8, 13.5, 1.5);
}

// An arc of the circle around the centre with an arrow head at its end.
void ArcArrow(cairo_t* cr, double from, double to) {
  const double radius = 5.2;
  cairo_set_line_width(cr, 2.2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 8, 8, radius, from, to);
  cairo_stroke(cr);
  const double x = 8 + radius * std::cos(to), y = 8 + radius * std::sin(to);
  const double tx = -std::sin(to), ty = std::cos(to);  // direction of travel
  const double nx = std::cos(to), ny = std::sin(to);   // outwards
  cairo_move_to(cr, x + 3.2 * tx, y + 3.2 * ty);
  cairo_line_to(cr, x + 3 * nx, y + 3 * ny);
  cairo_line_to(cr, x - 3 * nx, y - 3 * ny);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void DrawDynamicIcon(cairo_t* cr) {
  SetColour(cr, 0, 150, 0);
  const double pi = std::numbers::pi;
  ArcArrow(cr, pi * 1.05, pi * 1.75);
  ArcArrow(cr, pi * 0.05, pi * 0.75);
}

std::shared_ptr<const StdPicture> DrawIcon(int id, int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, size / 16.0, size / 16.0);
  switch (id) {
    case 101:
    case 103:
      DrawErrorIcon(cr);
      break;
    case 102:
      DrawPenIcon(cr);
      break;
    case 104:
      DrawExclamationIcon(cr);
      break;
    case 105:
      DrawQuestionIcon(cr);
      break;
    case 106:
      DrawDynamicIcon(cr);
      break;
    default:
      break;
  }
  cairo_destroy(cr);
  auto picture = std::make_shared<const StdPicture>(size, size, StraightPixels(surface));
  cairo_surface_destroy(surface);
  return picture;
}

}  // namespace

std::uint32_t StdPicture::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void StdPicture::Draw(CDC& dc, const RECT& target) const {
  const int cx = target.right - target.left, cy = target.bottom - target.top;
  if (cx <= 0 || cy <= 0 || width_ <= 0 || height_ <= 0) return;
  auto sourceAt = [&](int tx, int ty) {
    return Pixel(static_cast<int>(static_cast<long long>(tx) * width_ / cx),
                 static_cast<int>(static_cast<long long>(ty) * height_ / cy));
  };
  for (int ty = 0; ty < cy; ++ty) {
    int tx = 0;
    while (tx < cx) {
      const std::uint32_t p = sourceAt(tx, ty);
      int end = tx + 1;
      while (end < cx && sourceAt(end, ty) == p) ++end;
      if ((p >> 24) >= 128) {
        RECT run{target.left + tx, target.top + ty, target.left + end, target.top + ty + 1};
        dc.FillSolidRect(&run, RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
      }
      tx = end;
    }
  }
}

std::optional<std::wstring> LoadResString(int id) {
  switch (id) {
    case 101: return L"Read Error";
    case 102: return L"Value Changed";
    case 103: return L"Write Error";
    case 104: return L"InValide Value";
    case 105: return L"DataNot Loaded";
    case 106: return L"Dynamic Value";
    default: return std::nullopt;
  }
}

std::shared_ptr<const StdPicture> LoadResIcon(int id, int size) {
  if (id < kFirstStatusResource || id > kLastStatusResource) return nullptr;
  if (size != 32) size = 16;
  // Drawn once per number and size, then shared.
  static std::mutex lock;
  static std::map<std::pair<int, int>, std::shared_ptr<const StdPicture>> icons;
  std::lock_guard guard(lock);
  auto& icon = icons[{id, size}];
  if (!icon) icon = DrawIcon(id, size);
  return icon;
}

std::shared_ptr<const StdPicture> LoadPicture(const std::filesystem::path& file, std::string* error) {
  auto fail = [&](const std::string& reason) -> std::shared_ptr<const StdPicture> {
    LOG4CXX_ERROR(ResourceLogger(), "LoadPicture " << file.string() << ": " << reason);
    if (error) *error = reason;
    return nullptr;
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return fail("no such file");
  cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    const std::string reason = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    return fail("not a readable PNG picture (" + reason + ")");
  }
  auto picture = std::make_shared<const StdPicture>(cairo_image_surface_get_width(surface),
                                                    cairo_image_surface_get_height(surface), StraightPixels(surface));
  cairo_surface_destroy(surface);
  return picture;
}

std::shared_ptr<const controls::PictureData> ImagePictureOf(const StdPicture& picture) {
  auto image = std::make_shared<controls::PictureData>();
  image->width = picture.Width();
  image->height = picture.Height();
  image->hasTransparent = true;
  image->transparent = 0x00FF00FF;
  image->pixels.reserve(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height));
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const std::uint32_t argb = picture.Pixel(x, y);
      image->pixels.push_back((argb >> 24) < 128 ? image->transparent : (argb & 0x00FFFFFF));
    }
  }
  return image;
}

std::shared_ptr<const StdPicture> DecodePngPicture(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return nullptr;
  struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
  } reader{bytes};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (length > r->bytes.size() - r->at) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(r->bytes.data() + r->at, length, data);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  auto picture = std::make_shared<const StdPicture>(cairo_image_surface_get_width(surface),
                                                    cairo_image_surface_get_height(surface), StraightPixels(surface));
  cairo_surface_destroy(surface);
  return picture;
}

}  // namespace DtmControls
