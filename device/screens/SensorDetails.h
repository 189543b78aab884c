// SensorDetails: the detailed sensor status bits, read-only.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class SensorDetails : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(SensorDetails)

 public:
  static constexpr UINT kTemplateId = 9707;

  SensorDetails() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
