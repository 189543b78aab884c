// AlertsSimulationDisable: the question whether to end the device's
// simulation. "Yes" writes 1 (disabled) and ends on "MethodCompletePage";
// "No" writes nothing and ends on "MethodCancelPage".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/simulation/SimulationSteps.h"

namespace dtmvarn {

class AlertsSimulationDisable : public SimulationQuestionPage {
  DECLARE_DYNCREATE(AlertsSimulationDisable)

 public:
  AlertsSimulationDisable()
      : SimulationQuestionPage({kSimulationDisabled, DtmLib::kMethodCompletePageName},
                               {kNoSimulationWrite, DtmLib::kMethodCancelPageName},
                               "AlertsSimulationDisable::HandleOKBtnClick WriteItem Failed") {}
};

}  // namespace dtmvarn
