// ConfigureThermocoupleResistanceWizard: the method that sets up the
// thermocouple degradation diagnostic of the sensor transducer block, and
// the wizard of the baseline resets.
//
// Start: with the device's write lock on, "DtmMethodMessageWriteLock" is
// shown and nothing is read or written. Otherwise both sensor types, both
// upper values and sensor 1's diagnostic status are read in one request; a
// sensor not used (type 65534) gets the upper value 1.0, and both upper
// values are written back as VT_R4 in one request. A failed read or write
// ends on "AbortOnError" with the description of its status. A device
// without the diagnostic option (bit 0x20 of sensor 1's status clear) shows
// "NotLicensed"; otherwise the first configured page stays.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"

namespace dtmvarn {

class ConfigureThermocoupleResistanceWizard : public DtmLib::DtmMethodWizard {
  DECLARE_DYNCREATE(ConfigureThermocoupleResistanceWizard)

 public:
  BOOL OnInitDialog() override;

 private:
  void Start();
};

}  // namespace dtmvarn
