// HighVariationPage: the channel's high-variation page (9547), 0 to 100 (as
// `write` takes its item; a value it does not take is refused on the page).
// Next writes the channel's mean, low dynamics (both kept by their pages) and
// high variation in one request, then "ExitGuidedSetup". A write the device refuses
// ends the method on "AbortOnError" with the status's text; the device
// answers each threshold on its own, and the method's last page names those
// it took and those it refused.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/spm/SpmEntryPage.h"

namespace dtmvarn {

class HighVariationPage : public SpmEntryPage {
  DECLARE_DYNAMIC(HighVariationPage)

 public:
  explicit HighVariationPage(int channel = 1) : _Channel(channel) {}
  int _Channel;

 protected:
  Rule GetRule() const override;
  void TakeValue(const com::Variant& value) override;
};

}  // namespace dtmvarn
