// ConfigureSensorDriftAlertWizard: the method that sets the sensor drift
// alert of the sensor transducer block - its mode, its threshold (in the
// units of the differential range) and its damping in seconds.
//
// Start: a write-locked device shows "DtmMethodMessage". Otherwise both
// sensors' types and upper values are read in one go, a sensor not used
// (65534) gets the upper value 1.0, both upper values are written back in one
// go, and the method opens on "SensorDriftDiagnostic". A failed read or write
// ends on the abort page with the status's description.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"

namespace dtmvarn {

class ConfigureSensorDriftAlertWizard : public DtmLib::DtmMethodWizard {
  DECLARE_DYNCREATE(ConfigureSensorDriftAlertWizard)

 public:
  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
