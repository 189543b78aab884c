// SimulationDisable: shown while the simulation is disabled; asks whether to
// enable it. "Yes" writes 2 (enabled) and shows "SimulationEnableAck";
// "No" writes the disabled state (1) again and ends on "MethodCompletePage".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/simulation/SimulationSteps.h"

namespace dtmvarn {

class SimulationDisable : public SimulationQuestionPage {
  DECLARE_DYNCREATE(SimulationDisable)

 public:
  SimulationDisable()
      : SimulationQuestionPage({kSimulationEnabled, L"SimulationEnableAck"},
                               {kSimulationDisabled, DtmLib::kMethodCompletePageName},
                               "SimulationDisable::HandleOKBtnClick WriteItem Failed") {}
};

}  // namespace dtmvarn
