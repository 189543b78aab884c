/*
 * Turns a status mode number into a picture, a localised text and a tooltip flag. A mode with a
 * resource of its own passes its text on through the text put, so modes and directly put texts
 * share one localising step. The tooltip flag is derived from the stored text alone.
 */
#include "controls/common/StatusIconModel.h"

#include <cstdint>
#include <limits>

namespace controls {

std::optional<StatusModeResource> StatusModeResourceOf(LONG mode) {
  switch (mode) {
    case 101: return StatusModeResource{StatusPicture::Cross, L"Read Error"};
    case 102: return StatusModeResource{StatusPicture::Pen, L"Value Changed"};
    case 103: return StatusModeResource{StatusPicture::Cross, L"Write Error"};
    case 104: return StatusModeResource{StatusPicture::Exclamation, L"InValide Value"};
    case 105: return StatusModeResource{StatusPicture::Question, L"DataNot Loaded"};
    case 106: return StatusModeResource{StatusPicture::Arrows, L"Dynamic Value"};
    default: return std::nullopt;
  }
}

StatusIconModel::StatusIconModel(Localise localise) : localise_(std::move(localise)) { PutMode(0); }

// If the localiser raises, the new mode and picture are already in place while the old text stays,
// because the text is assigned only once the lookup has returned.
void StatusIconModel::PutMode(LONG mode) {
  mode_ = mode;
  picture_ = StatusPicture::None;
  if (mode == 0) {
    PutText(std::wstring());
  } else {
    if (mode < std::numeric_limits<std::int16_t>::min() || mode > std::numeric_limits<std::int16_t>::max())
      RaiseRuntimeError(kErrorOverflow, L"Overflow");
    if (mode > 100) {
      const std::optional<StatusModeResource> resource = StatusModeResourceOf(mode);
      if (!resource) {
        RaiseRuntimeError(kErrorResourceNotFound,
                          L"Resource with identifier '" + std::to_wstring(mode) + L"' not found");
      }
      picture_ = resource->picture;
      PutText(resource->text);
    }
  }
  RebuildTooltip();
}

void StatusIconModel::PutText(const std::wstring& text) {
  text_ = text.empty() ? std::wstring() : localise_(text);
  RebuildTooltip();
}

void StatusIconModel::PutStretch(bool stretch) {
  stretch_ = stretch;
  imageScales_ = visible_;
}

// The get overwrites the stored setting: after a put of true with the image hidden, it returns
// false.
bool StatusIconModel::Stretch() {
  stretch_ = imageScales_;
  return stretch_;
}

}  // namespace controls
