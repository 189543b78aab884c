// DiagnosticPage2: the sensor drift alert of a device without the thermocouple diagnostic.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class DiagnosticPage2 : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(DiagnosticPage2)

 public:
  static constexpr UINT kTemplateId = 9673;

  // The group boxes of the template, by control id.
  static constexpr int kSensorDriftAlertBoxId = 7132;

  DiagnosticPage2() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _SensorDriftAlertBox;  // "Sensor Drift Alert"
};

}  // namespace dtmvarn
