// ResetAllMinMaxValue: the min/max reset page that clears every tracked minimum
// and maximum (code 6); after a good write it shows
// "ResetSensor1MinMaxClearMsg".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/minmax/MinMaxSteps.h"

namespace dtmvarn {

class ResetAllMinMaxValue : public ResetMinMaxPage {
  DECLARE_DYNCREATE(ResetAllMinMaxValue)

 public:
  static constexpr LONG kResetCode = 6;

  ResetAllMinMaxValue() : ResetMinMaxPage(kResetCode, kResetSensor1ClearPage, "ResetAllMinMaxValue") {}
};

}  // namespace dtmvarn
