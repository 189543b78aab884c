// SimulationEnableDisableWizard: the method that switches the device's
// simulation on or off. It reads the resource block's simulation flag
// (rb_block_err_3): with its low 8 bits 0 the device does not allow
// simulation and "DtmMethodMessage" is shown without reading further.
// Otherwise it reads the simulation state and offers the opposite one:
// "SimulationEnable" while the state's low 8 bits are 2 (enabled),
// "SimulationDisable" for any other state. A failed read shows
// "Abort_On_Builtin_Error_Label" on the abort page. The write lock is not
// checked.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"

namespace dtmvarn {

class SimulationEnableDisableWizard : public DtmLib::DtmMethodWizard {
  DECLARE_DYNCREATE(SimulationEnableDisableWizard)

 public:
  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
