// SPMAlgAttemptToLearn (8251): Next writes user command 2 (learn) to the SPM
// channel's command item and goes to "EnterThresholdMeanSD"; a write the
// device refuses ends the method on "AbortOnError" with the status's text.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/generic/MessagePages.h"

namespace dtmvarn {

class SPMAlgAttemptToLearn : public DtmMethodMessage {
  DECLARE_DYNCREATE(SPMAlgAttemptToLearn)

 public:
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
