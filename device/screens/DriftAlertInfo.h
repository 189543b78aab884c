// DriftAlertInfo: the gauges of both sensors and of their difference beside the drift alert threshold.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class DriftAlertInfo : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(DriftAlertInfo)

 public:
  static constexpr UINT kTemplateId = 9703;

  DriftAlertInfo() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
