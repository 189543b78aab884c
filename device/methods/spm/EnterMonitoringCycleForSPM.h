// EnterMonitoringCycleForSPM (9547): the monitoring cycle in minutes, as
// `write` takes it for its processItem ("tb3_spm_monitoring_cycle": 1 to 60),
// kept as the wizard variable of that item; then "AfteSPMLlearnsProcess". A
// cycle the item does not take is refused on the page, with why.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/spm/SpmEntryPage.h"

namespace dtmvarn {

class EnterMonitoringCycleForSPM : public SpmEntryPage {
  DECLARE_DYNCREATE(EnterMonitoringCycleForSPM)

 protected:
  Rule GetRule() const override;
  const wchar_t* UnitText() const override { return L"min"; }
  void TakeValue(const com::Variant& value) override;
};

}  // namespace dtmvarn
