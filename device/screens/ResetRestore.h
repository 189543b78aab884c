// ResetRestore: the launchers of the master reset and of the factory calibration restore.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class ResetRestore : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(ResetRestore)

 public:
  static constexpr UINT kTemplateId = 9730;

  ResetRestore() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
