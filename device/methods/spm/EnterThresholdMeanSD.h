// EnterThresholdMeanSD (8251): Next opens the SPM channel's mean page
// ("EnterThresholdMeanForSPM1" ... 4, the channel from "dply"); without a
// channel, "ExitGuidedSetup".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/generic/MessagePages.h"

namespace dtmvarn {

class EnterThresholdMeanSD : public DtmMethodMessage {
  DECLARE_DYNCREATE(EnterThresholdMeanSD)

 public:
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
