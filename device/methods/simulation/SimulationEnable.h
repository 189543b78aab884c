// SimulationEnable: shown while the simulation is enabled; asks whether to
// disable it. "Yes" writes 1 (disabled) and shows "SimulationDisableAck";
// "No" writes the current state (2) again and ends on "MethodCompletePage".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/simulation/SimulationSteps.h"

namespace dtmvarn {

class SimulationEnable : public SimulationQuestionPage {
  DECLARE_DYNCREATE(SimulationEnable)

 public:
  SimulationEnable()
      : SimulationQuestionPage({kSimulationDisabled, L"SimulationDisableAck"},
                               {kSimulationEnabled, DtmLib::kMethodCompletePageName},
                               "SimulationEnable::HandleOKBtnClick WriteItem Failed") {}
};

}  // namespace dtmvarn
