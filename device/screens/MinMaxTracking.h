// MinMaxTracking: the minimum and maximum values with their times for both sensors, the difference and the terminal
// temperature, with the reset methods.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class MinMaxTracking : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(MinMaxTracking)

 public:
  static constexpr UINT kTemplateId = 9728;

  // The group boxes of the template, by control id.
  static constexpr int kSensor1BoxId = 7138;
  static constexpr int kSensor2BoxId = 7139;
  static constexpr int kDifferentialBoxId = 7142;
  static constexpr int kTerminalTemperatureBoxId = 2106;

  MinMaxTracking() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _Sensor1Box;  // "Sensor 1"
  DtmGroupBox _Sensor2Box;  // "Sensor 2"
  DtmGroupBox _DifferentialBox;  // "Differential"
  DtmGroupBox _TerminalTemperatureBox;  // "Terminal Temperature"
};

}  // namespace dtmvarn
