// TBCharacteristics: the sensor transducer block's header record.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class TBCharacteristics : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(TBCharacteristics)

 public:
  static constexpr UINT kTemplateId = 9690;

  TBCharacteristics();
  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
