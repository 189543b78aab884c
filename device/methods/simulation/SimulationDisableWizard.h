// SimulationDisableWizard: the method the active-alerts screen offers while
// the device simulates: it opens on "AlertsSimulationDisable", which only
// offers to disable the simulation. Nothing is read at start; the write lock
// is not checked.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"

namespace dtmvarn {

class SimulationDisableWizard : public DtmLib::DtmMethodWizard {
  DECLARE_DYNCREATE(SimulationDisableWizard)

 public:
  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
