// ResetSensor2MinMaxMsg: the min/max reset page that clears sensor 2's tracked
// minimum and maximum (code 1); after a good write it shows
// "ResetSensor2MinMaxClearMsg".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/minmax/MinMaxSteps.h"

namespace dtmvarn {

class ResetSensor2MinMaxMsg : public ResetMinMaxPage {
  DECLARE_DYNCREATE(ResetSensor2MinMaxMsg)

 public:
  static constexpr LONG kResetCode = 1;

  ResetSensor2MinMaxMsg() : ResetMinMaxPage(kResetCode, kResetSensor2ClearPage, "ResetSensor2MinMaxMsg") {}
};

}  // namespace dtmvarn
