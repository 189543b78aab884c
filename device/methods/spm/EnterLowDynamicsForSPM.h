// EnterLowDynamicsForSPM (9547): the channel's low-dynamics threshold, -99
// to 0, kept as the wizard variable of its processItem; then its configured
// next page. Out of range: the channel's "InValidParemeterMeanLowDynamicsSPM<N>".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/spm/SpmEntryPage.h"

namespace dtmvarn {

class EnterLowDynamicsForSPM : public SpmEntryPage {
  DECLARE_DYNCREATE(EnterLowDynamicsForSPM)

 protected:
  Rule GetRule() const override;
};

}  // namespace dtmvarn
