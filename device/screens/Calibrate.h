// Calibrate: the calibration record of both sensors (points, 2-wire offsets, method, place, date and person), read-
// only, with the launchers of the calibration methods.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class Calibrate : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(Calibrate)

 public:
  static constexpr UINT kTemplateId = 9667;

  // The group boxes of the template, by control id.
  static constexpr int kSensorCalibrationBoxId = 7096;
  static constexpr int kSensorCalibrationInformationBoxId = 7097;

  Calibrate() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _SensorCalibrationBox;  // "Sensor Calibration"
  DtmGroupBox _SensorCalibrationInformationBox;  // "Sensor Calibration Information"
};

}  // namespace dtmvarn
