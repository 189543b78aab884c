// EnterThresholdMeanForSPM (9547): the channel's mean threshold, 0 to 100
// (as `write` takes its item), kept as the wizard variable of its
// processItem; then its configured next page. A value the item does not take
// is refused on the page, with why.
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
