// Differential: the differential temperature: its calculation, damping and value.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class Differential : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(Differential)

 public:
  static constexpr UINT kTemplateId = 9670;

  // The group boxes of the template, by control id.
  static constexpr int kDifferentialTemperatureBoxId = 7130;
  static constexpr int kMeasurementBoxId = 7129;

  Differential() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _DifferentialTemperatureBox;  // "Differential Temperature"
  DtmGroupBox _MeasurementBox;  // "Measurement"
};

}  // namespace dtmvarn
