// Sensor1NotUsed: sensor 1 when its type is fixed: its settings without the connection choice.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class Sensor1NotUsed : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(Sensor1NotUsed)

 public:
  static constexpr UINT kTemplateId = 9732;

  // The group boxes of the template, by control id.
  static constexpr int kSetupBoxId = 7126;
  static constexpr int kSensorLimitsBoxId = 7127;
  static constexpr int kTransmitterSensorMatchingBoxId = 7128;
  static constexpr int kMeasurementBoxId = 7129;

  Sensor1NotUsed() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _SetupBox;  // "Setup"
  DtmGroupBox _SensorLimitsBox;  // "Sensor Limits"
  DtmGroupBox _TransmitterSensorMatchingBox;  // "Transmitter Sensor Matching"
  DtmGroupBox _MeasurementBox;  // "Measurement"
};

}  // namespace dtmvarn
