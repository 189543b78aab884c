// ConfigureThremocoupleOption: the choice of the sensor whose thermocouple
// diagnostic is set up (template 8334: radio buttons 2207 "Sensor 1", 2208
// "Sensor 2", 2209 "Configure both the same", 2210 "Exit"; 2207 is checked
// when the page is made).
//
// Next: "Exit" empties the abort list and goes to "MethodCompletePage": the
// method never changes the block's mode, so it leaves it as it is. A
// sensor is read for its type first (sensor 1 first when both are chosen);
// a type that is no thermocouple goes to "Sensor1Thermocouple" or
// "Sensor2Thermocouple", a failed read to the abort page with the status's
// description. Otherwise "configBoth" and "snsrNum" are kept and the on/off
// page of the choice follows: "Sensor1Status", "Sensor2Status" or, for
// both, "Sensor3Status".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ConfigureThremocoupleOption : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ConfigureThremocoupleOption)

 public:
  static constexpr int kSensor1Radio = 2207;
  static constexpr int kSensor2Radio = 2208;
  static constexpr int kBothRadio = 2209;
  static constexpr int kExitRadio = 2210;

  ConfigureThremocoupleOption();
  BOOL OnInitDialog() override;
  int HandleOKBtnClick() override;

 private:
  // False when the page went elsewhere (not a thermocouple, failed read).
  bool IsThermocoupleSensor(LONG sensor);
};

}  // namespace dtmvarn
