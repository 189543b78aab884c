// DiagnosticPage1: min/max tracking, the sensor drift alert and the thermocouple diagnostics of both sensors.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class DiagnosticPage1 : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(DiagnosticPage1)

 public:
  static constexpr UINT kTemplateId = 9672;

  // The group boxes of the template, by control id.
  static constexpr int kMinimumMaximumValueTrackingBoxId = 7131;
  static constexpr int kSensorDriftAlertBoxId = 7132;
  static constexpr int kThermocoupleDiagnosticsSensor1BoxId = 7133;
  static constexpr int kThermocoupleDiagnosticsSensor2BoxId = 7134;

  DiagnosticPage1() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _MinimumMaximumValueTrackingBox;  // "Minimum/Maximum Value Tracking"
  DtmGroupBox _SensorDriftAlertBox;  // "Sensor Drift Alert"
  DtmGroupBox _ThermocoupleDiagnosticsSensor1Box;  // "Thermocouple Diagnostics-Sensor 1"
  DtmGroupBox _ThermocoupleDiagnosticsSensor2Box;  // "Thermocouple Diagnostics-Sensor 2"
};

}  // namespace dtmvarn
