// EnterLowDynamicsForSPM (9547): the channel's low-dynamics threshold, -100
// to 0 (as `write` takes its item), kept as the wizard variable of its
// processItem; then its configured next page. A value the item does not take
// is refused on the page, with why.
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
