// ResetSensor1MinMaxMsg: the min/max reset page that clears sensor 1's tracked
// minimum and maximum (code 0); after a good write it shows
// "ResetSensor1MinMaxClearMsg".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/minmax/MinMaxSteps.h"

namespace dtmvarn {

class ResetSensor1MinMaxMsg : public ResetMinMaxPage {
  DECLARE_DYNCREATE(ResetSensor1MinMaxMsg)

 public:
  static constexpr LONG kResetCode = 0;

  ResetSensor1MinMaxMsg() : ResetMinMaxPage(kResetCode, kResetSensor1ClearPage, "ResetSensor1MinMaxMsg") {}
};

}  // namespace dtmvarn
