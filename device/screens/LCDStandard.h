// LCDStandard: the local display block's standard parameters.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"

namespace dtmvarn {

class LCDStandard : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(LCDStandard)

 public:
  static constexpr UINT kTemplateId = 9663;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {3074, 3075, 3076, 3077, 3078, 3079, 3080, 3081, 3082};

  LCDStandard();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;

  std::array<DtmGroupBox, 9> _GroupBoxes;
};

}  // namespace dtmvarn
