// ResetTerminalMinMaxValue: the min/max reset page that clears the terminal
// temperature's tracked minimum and maximum (code 3); after a good write it
// shows "ResetSensor1MinMaxClearMsg".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/minmax/MinMaxSteps.h"

namespace dtmvarn {

class ResetTerminalMinMaxValue : public ResetMinMaxPage {
  DECLARE_DYNCREATE(ResetTerminalMinMaxValue)

 public:
  static constexpr LONG kResetCode = 3;

  ResetTerminalMinMaxValue() : ResetMinMaxPage(kResetCode, kResetSensor1ClearPage, "ResetTerminalMinMaxValue") {}
};

}  // namespace dtmvarn
