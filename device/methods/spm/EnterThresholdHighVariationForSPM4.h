// EnterThresholdHighVariationForSPM4: the high-variation page of SPM channel 4 (see HighVariationPage).
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/spm/HighVariationPage.h"

namespace dtmvarn {

class EnterThresholdHighVariationForSPM4 : public HighVariationPage {
  DECLARE_DYNCREATE(EnterThresholdHighVariationForSPM4)

 public:
  EnterThresholdHighVariationForSPM4() : HighVariationPage(4) {}
};

}  // namespace dtmvarn
