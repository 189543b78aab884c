// SelectCustomUnitsType (9676): units type 2 (custom) to "EnterCustomUnits";
// any other writes units type, tag and empty units, then switches the entry on.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class SelectCustomUnitsType : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SelectCustomUnitsType)

 public:
  static constexpr UINT kTemplateId = 9676;
  static constexpr int kUnitsBox = 4174;
  static constexpr int kMessageLabel = 4173;

  SelectCustomUnitsType() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
