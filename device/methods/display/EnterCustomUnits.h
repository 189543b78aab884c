// EnterCustomUnits (9677): writes the entry's units type, custom tag and
// custom units, then switches the entry on.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/display/DisplaySteps.h"
#include "device/methods/display/DisplayTextPage.h"

namespace dtmvarn {

class EnterCustomUnits : public DisplayTextPage {
  DECLARE_DYNCREATE(EnterCustomUnits)

 public:
  int HandleOKBtnClick() override;

 protected:
  const wchar_t* ItemVariable() const override { return display::kUnitsVariable; }
};

}  // namespace dtmvarn
