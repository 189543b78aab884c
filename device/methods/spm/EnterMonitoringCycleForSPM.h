// EnterMonitoringCycleForSPM (9547): the monitoring cycle in minutes, 5 to
// 1440, kept as the wizard variable of its processItem
// ("tb3_spm_monitoring_cycle"); then "AfteSPMLlearnsProcess". A cycle out of
// range opens "InValidParemeter".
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
