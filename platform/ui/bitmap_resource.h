// Bitmap resources: pictures compiled into the module that owns them (as PNG
// bytes, by dtm_add_bitmap_resource) and found by (module, id), the way a
// dialog template finds its own. A static control with SS_BITMAP on a dialog
// template names its bitmap by its text ("#7003"); the dialog loads the
// bitmap from the template's module and the static draws it at its top left
// corner, clipped to the control.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/defs.h"
#include "platform/win/module.h"

// The bitmap static: the static's text names the bitmap resource ("#7003").
constexpr DWORD SS_BITMAP = 0xE;
// A bitmap static's picture: lParam a const platform::ui::BitmapResource*
// (null: none); answers the previous one. STM_GETIMAGE answers the current one.
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
constexpr WPARAM IMAGE_BITMAP = 0;

class CDC;

namespace platform::ui {

// A decoded bitmap: premultiplied 0xAARRGGBB pixels, row by row.
struct BitmapResource {
  UINT id = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// Registers the PNG bytes of bitmap `id` of the module holding `png` (the
// generated source of dtm_add_bitmap_resource makes one per bitmap); `png`
// must live as long as the registration.
class BitmapResourceRegistration {
 public:
  BitmapResourceRegistration(UINT id, const unsigned char* png, std::size_t size, const char* source);
  ~BitmapResourceRegistration();
  BitmapResourceRegistration(const BitmapResourceRegistration&) = delete;
  BitmapResourceRegistration& operator=(const BitmapResourceRegistration&) = delete;
};

// Bitmap `id` of the module whose file is `moduleFile`, decoded on first use
// and kept while the module stays loaded. Null (logged) when the module has
// no such bitmap or its bytes are no readable PNG.
const BitmapResource* FindBitmapResource(const std::wstring& moduleFile, UINT id);
const BitmapResource* FindBitmapResource(HMODULE module, UINT id);

// The name under which a parsed template's bitmap static keeps the file of
// the template's module (a property of the static, which has no other), so
// that copies of the template still find their bitmaps.
inline constexpr wchar_t kBitmapModuleProperty[] = L"bitmap module";

// Draws `bitmap` unscaled with its top left corner at (x, y): each run of
// equal, mostly opaque pixels of a row as one filled rectangle.
void DrawBitmap(CDC& dc, int x, int y, const BitmapResource& bitmap);

// The resource id a bitmap static's text names: "#7003" or "7003"; 0 for
// any other text.
UINT BitmapIdOfText(const std::wstring& text);

}  // namespace platform::ui
