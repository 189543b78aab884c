// EnterThresholdHighVariationForSPM1: the high-variation page of SPM channel 1 (see HighVariationPage).
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/spm/HighVariationPage.h"

namespace dtmvarn {

class EnterThresholdHighVariationForSPM1 : public HighVariationPage {
  DECLARE_DYNCREATE(EnterThresholdHighVariationForSPM1)

 public:
  EnterThresholdHighVariationForSPM1() : HighVariationPage(1) {}
};

}  // namespace dtmvarn
