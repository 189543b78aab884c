// Fuzzes the dialog template reader with arbitrary bytes, then walks every
// dialog and control it accepted and converts their dialog units.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/ui/dialog_template.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceLogging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto dialogs = platform::ui::ParseDialogTemplates(std::string_view(reinterpret_cast<const char*>(data), size),
                                                    "fuzz.dlg", &error);
  if (!dialogs) {
    (void)error.size();
    return 0;
  }
  std::size_t total = 0;
  for (const auto& dialog : *dialogs) {
    const RECT client = platform::ui::DialogUnitsToPixels(dialog.x, dialog.y, dialog.cx, dialog.cy);
    total += static_cast<std::size_t>(client.Width()) + dialog.caption.size() + dialog.face.size();
    for (const auto& item : dialog.items) {
      const RECT r = platform::ui::DialogUnitsToPixels(item.x, item.y, item.cx, item.cy);
      // Accepted controls lie inside their dialog's width (a page scrolls vertically over what lies below it).
      if (r.right > client.right + 1) __builtin_trap();
      total += item.text.size() + item.stream.size() + item.properties.size() + item.className.size();
    }
  }
  return total == static_cast<std::size_t>(-1) ? 1 : 0;
}
