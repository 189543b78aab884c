// DTMListControl: the combo box's behaviour over an always-open list box.
// Children of the enumeration without code or name show as empty lines at
// the end of the list; the hot decision starts with the first device value.
//
// Home thread: the user-interface thread of the page.
#pragma once

#include "controls/entry/EnumListControl.h"

namespace controls {

class DTMListControl : public EnumListControl<DTMListControl, ListBoxField> {
 public:
  // The event interface __DTMListControl (declares no events).
  static constexpr IID kEventsIID{0x9e41d6a8, 0x0b3f, 0x4c27, {0xa5, 0x1d, 0x6f, 0x82, 0xc0, 0x94, 0x37, 0xeb}};

  DTMListControl();

  static const DtmControls::MemberTable<DTMListControl>& Table();

 protected:
  ~DTMListControl() override = default;
};

}  // namespace controls
