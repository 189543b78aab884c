/*
 * Keeps a process-wide table of PNG pictures registered by modules and turns them into pixels on
 * demand. A registration object adds its entry on construction and removes it on destruction;
 * FindBitmapResource picks an entry by id and module file, decodes it through cairo the first time
 * and returns a pointer into it. One mutex guards the table and the decoding, but not the later
 * use of that pointer, which must end before the registration does. DrawBitmap and BitmapIdOfText
 * work on their arguments alone.
 */
#include "platform/ui/bitmap_resource.h"

#include <cairo.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/log.h"
#include "platform/ui/dc.h"

namespace platform::ui {
namespace {

struct BitmapEntry {
  const BitmapResourceRegistration* owner;
  UINT id;
  const unsigned char* png;
  std::size_t size;
  std::string source;
  bool decoded = false;
  std::optional<BitmapResource> bitmap;
};

struct BitmapTable {
  std::mutex mutex;
  // Entries are held by pointer so that a BitmapResource already handed out stays where it is when
  // the vector grows or another entry is erased.
  std::vector<std::unique_ptr<BitmapEntry>> entries;
};

BitmapTable& Table() {
  static auto* table = new BitmapTable;  // libraries may unregister after exit handlers ran
  return *table;
}

struct PngReader {
  const unsigned char* data;
  std::size_t size;
  std::size_t at = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
  auto* reader = static_cast<PngReader*>(closure);
  // `at` never passes `size`, so the subtraction cannot wrap. cairo expects the whole length or an
  // error, so too short a rest is an error.
  if (length > reader->size - reader->at) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, reader->data + reader->at, length);
  reader->at += length;
  return CAIRO_STATUS_SUCCESS;
}

std::optional<BitmapResource> Decode(const BitmapEntry& entry) {
  PngReader reader{entry.png, entry.size};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(&ReadPng, &reader);
  std::optional<BitmapResource> result;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_t* argb = surface;
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    // Every bitmap is kept in one format, whatever the PNG held.
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
      argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
      cairo_t* cr = cairo_create(argb);
      cairo_set_source_surface(cr, surface, 0, 0);
      cairo_paint(cr);
      cairo_destroy(cr);
    }
    cairo_surface_flush(argb);
    BitmapResource bitmap;
    bitmap.id = entry.id;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const unsigned char* data = cairo_image_surface_get_data(argb);
    const int stride = cairo_image_surface_get_stride(argb);
    // Rows are copied one by one because cairo's stride may exceed width * 4 bytes, while `pixels`
    // has no gaps between rows.
    for (int y = 0; y < height; ++y)
      std::memcpy(bitmap.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                  data + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(width) * 4);
    if (argb != surface) cairo_surface_destroy(argb);
    result = std::move(bitmap);
  } else {
    PLATFORM_LOG_ERROR("bitmap " << entry.id << " (" << entry.source << ") is no readable PNG");
  }
  cairo_surface_destroy(surface);
  return result;
}

}  // namespace

BitmapResourceRegistration::BitmapResourceRegistration(UINT id, const unsigned char* png, std::size_t size,
                                                       const char* source) {
  auto entry = std::make_unique<BitmapEntry>();
  entry->owner = this;
  entry->id = id;
  entry->png = png;
  entry->size = size;
  entry->source = source ? source : "";
  std::lock_guard lock(Table().mutex);
  Table().entries.push_back(std::move(entry));
}

BitmapResourceRegistration::~BitmapResourceRegistration() {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  std::erase_if(table.entries, [this](const auto& entry) { return entry->owner == this; });
}

const BitmapResource* FindBitmapResource(const std::wstring& moduleFile, UINT id) {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  for (auto& entry : table.entries) {
    // The module is derived from the address of the PNG bytes, and only for entries whose id fits.
    // An empty module file matches nothing.
    if (entry->id != id || moduleFile.empty() || ModuleFileNameOf(entry->png) != moduleFile) continue;
    if (!entry->decoded) {
      // Set before decoding, so unreadable bytes are decoded and reported by Decode only once;
      // later calls go straight on to the next entry.
      entry->decoded = true;
      entry->bitmap = Decode(*entry);
    }
    if (entry->bitmap) return &*entry->bitmap;
  }
  PLATFORM_LOG_ERROR("bitmap " << id << " not found in its module");
  return nullptr;
}

const BitmapResource* FindBitmapResource(HMODULE module, UINT id) { return FindBitmapResource(platform::ModuleFile(module), id); }

void DrawBitmap(CDC& dc, int x, int y, const BitmapResource& bitmap) {
  for (int row = 0; row < bitmap.height; ++row) {
    const std::uint32_t* line = bitmap.pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(bitmap.width);
    int start = 0;
    while (start < bitmap.width) {
      int end = start + 1;
      while (end < bitmap.width && line[end] == line[start]) ++end;
      const std::uint32_t pixel = line[start];
      const std::uint32_t alpha = pixel >> 24;
      // Pixels less than about half opaque are skipped, leaving what is behind them. The bound
      // also keeps the division by alpha away from 0. For pixel 0x80400000 red is (64 * 255 + 64)
      // / 128 = 128.
      if (alpha >= 128) {
        // Premultiplied: undo it for the colour of a mostly opaque pixel.
        auto channel = [&](int shift) { return static_cast<int>((((pixel >> shift) & 0xFF) * 255 + alpha / 2) / alpha); };
        const RECT run{x + start, y + row, x + end, y + row + 1};
        dc.FillSolidRect(&run, RGB(channel(16), channel(8), channel(0)));
      }
      start = end;
    }
  }
}

UINT BitmapIdOfText(const std::wstring& text) {
  std::size_t at = !text.empty() && text[0] == L'#' ? 1 : 0;
  // At most five digits are taken, so the value stays within 99999 and cannot overflow; "#" alone
  // and a text of six digits both give 0.
  if (at >= text.size() || text.size() - at > 5) return 0;
  UINT id = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < L'0' || text[at] > L'9') return 0;
    id = id * 10 + static_cast<UINT>(text[at] - L'0');
  }
  return id;
}

}  // namespace platform::ui
