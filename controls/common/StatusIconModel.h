// The status icon's logic, apart from the window that draws it: which picture
// and tooltip text each status mode shows, and the icon's state as modes,
// texts and display switches are put (mode, localised text, whether a
// tooltip window stands, the image's visible and scaling settings).
//
// Modes 101 to 106 have a picture and a text of their own (the library's
// resources are numbered like the mode); 0 clears the text; 1 to 100 and
// negative modes leave text and tooltip alone; other modes fail with the
// run-time error of a missing resource (326), or the overflow error (6) when
// they do not fit a 16-bit integer - after the mode has been stored and the
// picture removed.
//
// Lives on the user-interface thread of the control that embeds it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "controls/common/PendingRuntimeError.h"

namespace controls {

inline constexpr LONG kErrorResourceNotFound = 326;

enum class StatusPicture {
  None,
  Cross,        // red disc with a white cross: read and write errors
  Pen,          // dark-blue pen: changed by the user
  Exclamation,  // red exclamation mark: invalid value
  Question,     // dark-blue question mark: data not loaded
  Arrows,       // two green arrows in a circle: dynamic value
};

struct StatusModeResource {
  StatusPicture picture;
  const wchar_t* text;  // the string key, localised when put as the text
};

// The picture and text of a mode with resources of its own (101 to 106).
std::optional<StatusModeResource> StatusModeResourceOf(LONG mode);

class StatusIconModel {
 public:
  // The string service: the localised form of a key (the key itself when it
  // has none). A failing lookup raises its run-time error.
  using Localise = std::function<std::wstring(const std::wstring& key)>;

  // As created: visible, no text, not scaling, mode 0, no tooltip.
  explicit StatusIconModel(Localise localise);

  void PutMode(LONG mode);
  LONG Mode() const { return mode_; }
  // An empty text clears it; any other is localised first.
  void PutText(const std::wstring& text);
  const std::wstring& Text() const { return text_; }

  StatusPicture Picture() const { return picture_; }
  // Whether a tooltip window stands (one at most): rebuilt after every mode
  // and text put, and only for a non-empty text.
  bool HasTooltip() const { return tooltip_; }

  // Shows or hides the icon image (not the control).
  void PutVisible(bool visible) { visible_ = visible; }
  bool Visible() const { return visible_; }
  // Stores the setting but scales the image by the visible setting, as the
  // embedding controls have always seen it; the get reads the image back.
  void PutStretch(bool stretch);
  bool Stretch();
  bool ImageScales() const { return imageScales_; }

 private:
  void RebuildTooltip() { tooltip_ = !text_.empty(); }

  Localise localise_;
  LONG mode_ = 0;
  std::wstring text_;
  StatusPicture picture_ = StatusPicture::None;
  bool tooltip_ = false;
  bool visible_ = true;
  bool stretch_ = false;
  bool imageScales_ = false;
};

}  // namespace controls
