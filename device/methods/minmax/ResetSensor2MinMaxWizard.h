// ResetSensor2MinMaxWizard: the method that clears tracked minima and maxima;
// which ones is the choice of the reset page its use case configures first.
// With the write lock on it shows "DtmMethodMessageWriteLock" and reads or
// writes nothing; otherwise it refreshes the sensors' upper values and opens
// on its first configured page.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"

namespace dtmvarn {

class ResetSensor2MinMaxWizard : public DtmLib::DtmMethodWizard {
  DECLARE_DYNCREATE(ResetSensor2MinMaxWizard)

 public:
  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
