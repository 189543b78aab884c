// ResetBaselineSensor2Msg: ResetBaselineSensor1Msg for sensor 2 (its items,
// the calculation page "CalculatingBaselineSensor2Value" and its own name in
// the log).
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/thermocouple/ResetBaselineSensor1Msg.h"

namespace dtmvarn {

class ResetBaselineSensor2Msg : public ResetBaselineSensor1Msg {
  DECLARE_DYNCREATE(ResetBaselineSensor2Msg)

 public:
  ResetBaselineSensor2Msg();
};

}  // namespace dtmvarn
