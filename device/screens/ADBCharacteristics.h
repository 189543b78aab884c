// ADBCharacteristics: the advanced diagnostics block's header record.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class ADBCharacteristics : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(ADBCharacteristics)

 public:
  static constexpr UINT kTemplateId = 9660;

  ADBCharacteristics();
  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
