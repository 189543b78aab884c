// ResetDifferentialMinMaxValue: the min/max reset page that clears the
// differential temperature's tracked minimum and maximum (code 2); after a good
// write it shows "ResetSensor1MinMaxClearMsg".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/minmax/MinMaxSteps.h"

namespace dtmvarn {

class ResetDifferentialMinMaxValue : public ResetMinMaxPage {
  DECLARE_DYNCREATE(ResetDifferentialMinMaxValue)

 public:
  static constexpr LONG kResetCode = 2;

  ResetDifferentialMinMaxValue() : ResetMinMaxPage(kResetCode, kResetSensor1ClearPage, "ResetDifferentialMinMaxValue") {}
};

}  // namespace dtmvarn
