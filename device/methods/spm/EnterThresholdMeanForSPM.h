// EnterThresholdMeanForSPM (9547): the channel's mean threshold, 0 or more,
// kept as the wizard variable of its processItem; then its configured next
// page. Out of range: the channel's "InValidParemeterMeanSPM<N>".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/spm/SpmEntryPage.h"

namespace dtmvarn {

class EnterThresholdMeanForSPM : public SpmEntryPage {
  DECLARE_DYNCREATE(EnterThresholdMeanForSPM)

 protected:
  Rule GetRule() const override;
};

}  // namespace dtmvarn
