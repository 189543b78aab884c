// LCDCharacteristics: the local display block's header record.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class LCDCharacteristics : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(LCDCharacteristics)

 public:
  static constexpr UINT kTemplateId = 9665;

  LCDCharacteristics();
  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
