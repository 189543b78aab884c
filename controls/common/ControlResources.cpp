/*
 * Supplies status icons, their texts and PNG pictures as shared, read-only pixels in one form:
 * straight 0xAARRGGBB, row by row from the top. Icons are drawn with cairo and kept by number and
 * size, picture files have their header checked before libpng decodes them, and PNG bytes in
 * memory go through cairo. For image controls the pixels are converted again, to colours with one
 * key colour standing for transparent, and shared while a control holds them. A file that cannot
 * be loaded gives null, with the reason logged and passed to the caller on request.
 */
#include "controls/common/ControlResources.h"

#include <cairo.h>
#include <log4cxx/logger.h>
#include <png.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <new>
#include <numbers>
#include <span>

#include "controls/common/ConstituentKinds.h"
#include "platform/log.h"

namespace DtmControls {
namespace {

log4cxx::LoggerPtr ResourceLogger() { return log4cxx::Logger::getLogger("DTMControlsVarnP.Resources"); }

// The pixels of an image surface, premultiplication undone.
std::vector<std::uint32_t> StraightPixels(cairo_surface_t* surface) {
  // Cairo may still hold drawing back; flushing is required before the pixel memory is read
  // directly.
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  // Rows are stepped by the stride and not by width * 4, because cairo decides the row length
  // itself.
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = row[x];
      // The top byte of an RGB24 pixel is undefined in cairo, so it is set to opaque before alpha
      // is looked at.
      if (format == CAIRO_FORMAT_RGB24) p |= 0xFF000000u;
      const std::uint32_t a = p >> 24;
      if (a == 0) {
        pixels.push_back(0);
        continue;
      }
      // An opaque pixel is the same premultiplied or not (most of a chart's).
      if (a == 0xFF) {
        pixels.push_back(p);
        continue;
      }
      // Half of a is added to round to the nearest value: c = 64 with a = 128 gives (16320 + 64) /
      // 128 = 128. The limit of 255 covers a channel larger than its alpha, which would spill into
      // the next one.
      auto channel = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
      pixels.push_back((a << 24) | (channel((p >> 16) & 0xFF) << 16) | (channel((p >> 8) & 0xFF) << 8) |
                       channel(p & 0xFF));
    }
  }
  return pixels;
}

// The eight bytes every PNG file starts with.
constexpr std::array<unsigned char, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores numbers with the highest byte first, so 00 00 01 00 is 256. Widening before the shift
// keeps a high first byte out of the sign bit of an int.
std::uint32_t BigEndian32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// What a file that is no PNG picture holds, by its first bytes.
std::string ContentKind(std::span<const unsigned char> head, std::uint64_t fileSize) {
  // Only used to word an error message, so a rough answer from the first bytes is enough.
  if (fileSize == 0) return "an empty file";
  auto startsWith = [&head](std::initializer_list<unsigned char> lead) {
    return head.size() >= lead.size() && std::equal(lead.begin(), lead.end(), head.begin());
  };
  if (startsWith({0xFF, 0xD8, 0xFF})) return "a JPEG picture";
  if (startsWith({'G', 'I', 'F', '8'})) return "a GIF picture";
  if (startsWith({'B', 'M'})) return "a bitmap (BMP) picture";
  if (startsWith({0, 0, 1, 0}) || startsWith({0, 0, 2, 0})) return "an icon (ICO) file";
  if (startsWith({'I', 'I', 42, 0}) || startsWith({'M', 'M', 0, 42})) return "a TIFF picture";
  // The length is tested first because the format name lies at bytes 8 to 11, beyond what the
  // prefix test covers.
  if (head.size() >= 12 && startsWith({'R', 'I', 'F', 'F'}) && std::memcmp(head.data() + 8, "WEBP", 4) == 0)
    return "a WebP picture";
  if (startsWith({'<', '?', 'x', 'm', 'l'}) || startsWith({'<', 's', 'v', 'g'})) return "an XML or SVG document";
  if (startsWith({0x89, 'P', 'N', 'G'})) return "a damaged PNG picture (wrong signature)";
  // Bytes from 0x80 up count as text, so UTF-8 and other encodings with accented letters are
  // recognised too; other control characters rule text out.
  const bool text = std::all_of(head.begin(), head.end(), [](unsigned char c) {
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c != 0x7F);
  });
  return text ? "a text file" : "a file of unknown content";
}

// The open picture file, its header read before it is decoded.
struct PictureFile {
  explicit PictureFile(int descriptor) : fd(descriptor) {}
  ~PictureFile() {
    if (fd >= 0) ::close(fd);
  }
  // A copy would close the same descriptor a second time.
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  // Reads up to `count` bytes (fewer only at the end or on an error).
  std::size_t ReadUpTo(unsigned char* data, std::size_t count) {
    // A single read may return less than was asked for, so reading goes on until the count is
    // reached, the file ends or an error occurs. A call interrupted by a signal is repeated.
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::read(fd, data + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        readError = errno;
        break;
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  // Owned by this object; -1 means that opening failed or that a stream has taken it over.
  int fd;
  // The errno of a failed read, 0 if there was none. It tells an error from the end of the file,
  // as both give a short count.
  int readError = 0;
};

void SetColour(cairo_t* cr, int r, int g, int b) { cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0); }

void Disc(cairo_t* cr, double x, double y, double radius) {
  // Without a new sub-path cairo would join the arc to the current point with a straight line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, radius, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
}

// Like the other icons, drawn in units of a 16 by 16 square; DrawIcon scales them to the real
// size.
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
  // The pen is laid out along the x axis and then turned by 135 degrees. As y grows downwards, its
  // tip at (7.5, 0) ends near (2.7, 13.3).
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
  // The arc runs from the left over the top to 423 degrees, that is 63, and ends near (9.6, 8.1);
  // the lines then lead back to the middle and down as the stem.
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
  // Where the arc ends and the arrow head starts. For an end angle of 0.75 pi this is about (4.3,
  // 11.7), and the tip, 3.2 further along the tangent, lies near (2.1, 9.4).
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
  // The two arcs are half a turn apart and span 0.7 pi each, which leaves gaps of 0.3 pi for the
  // arrow heads.
  ArcArrow(cr, pi * 1.05, pi * 1.75);
  ArcArrow(cr, pi * 0.05, pi * 0.75);
}

std::shared_ptr<const StdPicture> DrawIcon(int id, int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  // A size of 32 gives a factor of 2, so the same drawing code serves both sizes.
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
      // Nothing is drawn for another number, and the picture stays transparent, as a new ARGB32
      // surface is cleared.
      break;
  }
  cairo_destroy(cr);
  auto picture = std::make_shared<const StdPicture>(size, size, StraightPixels(surface));
  cairo_surface_destroy(surface);
  return picture;
}

}  // namespace

std::uint32_t StdPicture::Pixel(int x, int y) const {
  // Outside the picture everything is transparent, so callers need no range check of their own.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

// Scales by taking the nearest source pixel at or before each target pixel and fills runs of equal
// pixels with one call. There is no blending: alpha from 128 up is drawn solid, and anything less
// leaves the background.
void StdPicture::Draw(CDC& dc, const RECT& target) const {
  const int cx = target.right - target.left, cy = target.bottom - target.top;
  if (cx <= 0 || cy <= 0 || width_ <= 0 || height_ <= 0) return;
  auto sourceAt = [&](int tx, int ty) {
    // Multiplied as long long so that large sizes do not overflow. A picture 16 wide drawn 32 wide
    // takes target column 5 from 5 * 16 / 32 = 2.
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

// Uses the same numbers as the icons, so a status can be shown with its picture and its text.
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
  // Any size other than 32 becomes 16, which limits the cache to two pictures per number.
  if (size != 32) size = 16;
  // Drawn once per number and size, then shared.
  static std::mutex lock;
  static std::map<std::pair<int, int>, std::shared_ptr<const StdPicture>> icons;
  std::lock_guard guard(lock);
  // Creates an empty entry on first use. Drawing happens under the lock, so two threads asking for
  // the same icon get the same picture and it is drawn once.
  auto& icon = icons[{id, size}];
  if (!icon) icon = DrawIcon(id, size);
  return icon;
}

// Checks the kind of file, then its header, then decodes, so that wrong or oversized files are
// turned down before pixel memory is allocated. Each failure goes through fail, which logs the
// reason and stores it if the caller passed a string.
std::shared_ptr<const StdPicture> LoadPicture(const std::filesystem::path& file, std::string* error) {
  auto fail = [&](const std::string& reason) -> std::shared_ptr<const StdPicture> {
    LOG4CXX_ERROR(ResourceLogger(), "LoadPicture " << file.string() << ": " << reason);
    if (error) *error = reason;
    return nullptr;
  };
  // Opened without waiting (a FIFO or device in the images folder must not
  // stop the page) and then checked to be a regular file.
  PictureFile in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (in.fd < 0) return fail(errno == ENOENT ? std::string("no such file") : std::strerror(errno));
  struct stat info {};
  if (::fstat(in.fd, &info) != 0) return fail(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return fail("a folder, not a picture file");
  if (!S_ISREG(info.st_mode)) return fail("not a regular file");
  const auto fileSize = static_cast<std::uint64_t>(info.st_size);

  // The header tells the size before anything is decoded: the signature,
  // then the IHDR chunk with width and height.
  std::array<unsigned char, 24> head{};
  // These 24 bytes hold the signature (8), the chunk length (4), the chunk name (4), the width (4)
  // and the height (4).
  const std::size_t got = in.ReadUpTo(head.data(), head.size());
  if (in.readError != 0) return fail(std::strerror(in.readError));
  if (got < kPngSignature.size() || !std::equal(kPngSignature.begin(), kPngSignature.end(), head.begin()))
    return fail(ContentKind(std::span<const unsigned char>(head.data(), got), fileSize) + ", not a PNG picture");
  // An IHDR chunk is 13 bytes long by the PNG format; another length means that width and height
  // cannot be relied on.
  if (got < head.size() || std::memcmp(head.data() + 12, "IHDR", 4) != 0 || BigEndian32(head.data() + 8) != 13)
    return fail("a damaged PNG picture (no image header)");
  const std::uint32_t width = BigEndian32(head.data() + 16), height = BigEndian32(head.data() + 20);
  const std::string size = std::to_string(width) + "x" + std::to_string(height) + " pixels";
  if (width == 0 || height == 0) return fail("a damaged PNG picture (" + size + ")");
  if (width > static_cast<std::uint32_t>(kMaxPictureSide) || height > static_cast<std::uint32_t>(kMaxPictureSide))
    return fail("a picture of " + size + " (" + std::to_string(fileSize) + " bytes) is larger than the " +
                std::to_string(kMaxPictureSide) + "x" + std::to_string(kMaxPictureSide) + " pixels a page can show");
  // The decoder expects the signature, so it has to start again from the first byte.
  if (::lseek(in.fd, 0, SEEK_SET) != 0) return fail(std::strerror(errno));

  // Decoded by libpng's simplified reader, which tells a damaged file by its
  // own message; only the pixel buffer, allocated here, can run out of
  // memory (cairo's reader reports every damaged file as "out of memory").
  std::unique_ptr<FILE, int (*)(FILE*)> stream(::fdopen(in.fd, "rb"), &std::fclose);
  // If no stream could be made, the descriptor still belongs to the file object, which closes it
  // on return.
  if (!stream) return fail(std::strerror(errno));
  in.fd = -1;  // closed with the stream
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_stdio(&image, stream.get()) == 0)
    return fail("a damaged PNG picture (" + std::string(image.message) + ")");
  // The decoder has read the header afresh, so the limits checked above hold only if it found the
  // same size.
  if (image.width != width || image.height != height) {
    // Once reading has begun, libpng holds memory for the image, which leaving early has to
    // release. A failing libpng call releases it itself.
    png_image_free(&image);
    return fail("a damaged PNG picture (its size changed while it was read)");
  }
  // Four bytes per pixel, so one 32-bit element of the vector takes exactly one pixel.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint32_t> pixels;
  try {
    pixels.resize(static_cast<std::size_t>(width) * height);
  } catch (const std::bad_alloc&) {
    png_image_free(&image);
    return fail("not enough memory for a picture of " + size);
  }
  // The row stride counts components, here one byte each: a width of 100 gives 400. No background
  // is passed, because alpha is kept in the output.
  if (png_image_finish_read(&image, nullptr, pixels.data(), static_cast<png_int_32>(width * 4), nullptr) == 0) {
    const std::string message = image.message;
    // Matches the word with a capital or a small first letter, so that running out of memory is
    // not reported as a damaged file.
    if (message.find("emory") != std::string::npos) return fail("not enough memory for a picture of " + size);
    return fail("a damaged PNG picture (" + message + ")");
  }
  // R, G, B, A bytes to straight 0xAARRGGBB; fully transparent pixels are 0.
  for (std::uint32_t& p : pixels) {
    // Read byte by byte, so the result does not depend on the byte order of the machine: 10 20 30
    // FF in hexadecimal becomes 0xFF102030. The new value is complete before it overwrites the
    // bytes.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&p);
    const std::uint32_t a = bytes[3];
    p = a == 0 ? 0
               : (a << 24) | (std::uint32_t{bytes[0]} << 16) | (std::uint32_t{bytes[1]} << 8) | std::uint32_t{bytes[2]};
  }
  try {
    return std::make_shared<const StdPicture>(static_cast<int>(width), static_cast<int>(height), std::move(pixels));
  } catch (const std::bad_alloc&) {
    return fail("not enough memory for a picture of " + size);
  }
}

std::shared_ptr<const controls::PictureData> LoadSharedImagePicture(const std::filesystem::path& file,
                                                                    std::string* error) {
  // The pictures shown, by file and the file's identity: a file replaced or
  // changed on disk is read again. Entries whose picture no control holds
  // any more are dropped as others are added.
  struct Key {
    std::string path;
    dev_t device;
    ino_t inode;
    off_t size;
    std::int64_t modified;
    auto operator<=>(const Key&) const = default;
  };
  static std::mutex lock;
  // Weak pointers, so the cache does not keep a picture alive once the last control lets go of it.
  static std::map<Key, std::weak_ptr<const controls::PictureData>> shown;

  struct stat info {};
  std::optional<Key> key;
  // The identity is taken before the file is read. If this fails there is no key, and LoadPicture
  // finds and reports the reason.
  if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    key = Key{std::filesystem::absolute(file).lexically_normal().string(), info.st_dev, info.st_ino, info.st_size,
              static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
  }
  // Held while loading too, so a second caller for the same file waits and then shares the picture
  // instead of decoding it again.
  std::lock_guard guard(lock);
  if (key) {
    auto found = shown.find(*key);
    if (found != shown.end()) {
      // An entry whose picture is gone yields null here, and the file is loaded again.
      if (auto picture = found->second.lock()) return picture;
    }
  }
  const auto loaded = LoadPicture(file, error);
  if (!loaded) return nullptr;
  std::shared_ptr<const controls::PictureData> picture;
  try {
    picture = ImagePictureOf(*loaded);
  } catch (const std::bad_alloc&) {
    const std::string reason = "not enough memory for a picture of " + std::to_string(loaded->Width()) + "x" +
                               std::to_string(loaded->Height()) + " pixels";
    LOG4CXX_ERROR(ResourceLogger(), "LoadPicture " << file.string() << ": " << reason);
    if (error) *error = reason;
    return nullptr;
  }
  if (key) {
    // Cleared out only when a picture is added, so the map does not grow with files no longer
    // shown.
    std::erase_if(shown, [](const auto& entry) { return entry.second.expired(); });
    shown[*key] = picture;
  }
  return picture;
}

// Turns alpha into a key colour: pixels with alpha below 128 get the transparent colour, the
// others keep their own colour without blending. Alpha 0x7F is thus transparent and 0x80 fully
// visible.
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
        // Compared with what is left rather than by adding to the position, which cannot overflow.
        // A request beyond the end fails as a read error, so truncated data gives null.
        if (length > r->bytes.size() - r->at) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(r->bytes.data() + r->at, length, data);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  // Cairo reports failure through the status of the surface it returns, not through a null
  // pointer.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  auto picture = std::make_shared<const StdPicture>(cairo_image_surface_get_width(surface),
                                                    cairo_image_surface_get_height(surface), StraightPixels(surface));
  // The pixels have been copied into the picture, so the surface is no longer needed.
  cairo_surface_destroy(surface);
  return picture;
}

}  // namespace DtmControls
