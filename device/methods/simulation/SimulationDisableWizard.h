// SimulationDisableWizard: the method the active-alerts screen offers while
// the device simulates. It reads the simulation state first: while the
// device simulates (2) it opens on "AlertsSimulationDisable", which only
// offers to disable the simulation; otherwise "DtmMethodMessage" says that
// there is nothing to disable and nothing is written. A failed read ends on
// "AbortOnError" ("Abort_On_Builtin_Error_Label"). The write lock is not
// checked.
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
