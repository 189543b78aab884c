// EnterCustomTag (9677): the custom tag, kept as the wizard variable named
// like the entry's tag item; then "SelectCustomUnitsType".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/display/DisplaySteps.h"
#include "device/methods/display/DisplayTextPage.h"

namespace dtmvarn {

class EnterCustomTag : public DisplayTextPage {
  DECLARE_DYNCREATE(EnterCustomTag)

 public:
  int HandleOKBtnClick() override;

 protected:
  const wchar_t* ItemVariable() const override { return display::kTagVariable; }
};

}  // namespace dtmvarn
