// CalculatingBaselineSensor2Value: CalculatingBaselineValue for sensor 2
// (its status, resistance and baseline items); the result is shown on the
// same page "Sensor1BaselineValue".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/thermocouple/CalculatingBaselineValue.h"

namespace dtmvarn {

class CalculatingBaselineSensor2Value : public CalculatingBaselineValue {
  DECLARE_DYNCREATE(CalculatingBaselineSensor2Value)

 public:
  CalculatingBaselineSensor2Value();
};

}  // namespace dtmvarn
