// ConfigureMinMaxTrackingWizard: the method that sets the min/max tracking
// parameter the configuration names. With the write lock on it shows
// "DtmMethodMessageWriteLock" and reads or writes nothing; otherwise it
// refreshes the sensors' upper values (reading the thermocouple status with
// them) and opens on its first configured page.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"

namespace dtmvarn {

class ConfigureMinMaxTrackingWizard : public DtmLib::DtmMethodWizard {
  DECLARE_DYNCREATE(ConfigureMinMaxTrackingWizard)

 public:
  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
