// Offlinetbblk: the sensor transducer block's choices as the offline data set holds them.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class Offlinetbblk : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(Offlinetbblk)

 public:
  static constexpr UINT kTemplateId = 9738;

  Offlinetbblk() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
