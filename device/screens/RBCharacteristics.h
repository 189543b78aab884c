// RBCharacteristics: the resource block's header record (block tag editable, the rest read-only).
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class RBCharacteristics : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(RBCharacteristics)

 public:
  static constexpr UINT kTemplateId = 9686;

  RBCharacteristics();
  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
