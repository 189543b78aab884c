// EnterThresholdHighVariationForSPM2: the high-variation page of SPM channel 2 (see HighVariationPage).
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/spm/HighVariationPage.h"

namespace dtmvarn {

class EnterThresholdHighVariationForSPM2 : public HighVariationPage {
  DECLARE_DYNCREATE(EnterThresholdHighVariationForSPM2)

 public:
  EnterThresholdHighVariationForSPM2() : HighVariationPage(2) {}
};

}  // namespace dtmvarn
