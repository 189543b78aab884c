// EnterThresholdHighVariationForSPM3: the high-variation page of SPM channel 3 (see HighVariationPage).
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/spm/HighVariationPage.h"

namespace dtmvarn {

class EnterThresholdHighVariationForSPM3 : public HighVariationPage {
  DECLARE_DYNCREATE(EnterThresholdHighVariationForSPM3)

 public:
  EnterThresholdHighVariationForSPM3() : HighVariationPage(3) {}
};

}  // namespace dtmvarn
