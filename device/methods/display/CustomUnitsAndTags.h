// CustomUnitsAndTags (9637): "Yes" to "EnterCustomTag"; "No" writes units
// type 1 with an empty custom tag and units, then switches the entry on.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class CustomUnitsAndTags : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(CustomUnitsAndTags)

 public:
  static constexpr UINT kTemplateId = 9637;
  static constexpr int kYesRadio = 3137;
  static constexpr int kNoRadio = 3138;
  static constexpr int kMessageLabel = 3139;

  CustomUnitsAndTags() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
