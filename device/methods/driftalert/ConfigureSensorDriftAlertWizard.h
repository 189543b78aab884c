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
// Every way out before the settings are complete - Cancel, a failure's abort
// page, the method given up - leaves the drift alert as found: its mode, its
// threshold and its damping are each held as found right before the page
// that sets it writes it (FoundValues.h), and "DriftAlertPutBack", the first
// abort method from then on (before the return to Auto), writes them back
// and says so. A value the device refused is not held: the device kept it.
// The settings are the user's once the damping is written, or once the mode
// is one that takes no threshold and damping.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/generic/FoundValues.h"

namespace dtmvarn {

class ConfigureSensorDriftAlertWizard : public DtmLib::DtmMethodWizard, public HoldsFoundValues {
  DECLARE_DYNCREATE(ConfigureSensorDriftAlertWizard)

 public:
  BOOL OnInitDialog() override;
  // The held settings back as found.
  void UndoHeldChanges() override;
  FoundValues& Found() override { return _Found; }

 private:
  FoundValues _Found;
};

}  // namespace dtmvarn
