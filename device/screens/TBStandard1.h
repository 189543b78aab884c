// TBStandard1: the sensor transducer block's standard parameters of sensor 1, the variant without the connection and calibration unit lists (nothing to refresh on a sensor type change).
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"

namespace dtmvarn {

class TBStandard1 : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(TBStandard1)

 public:
  static constexpr UINT kTemplateId = 9740;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {3074, 3075, 3076, 3077, 3078, 3083, 3084, 3085, 3092, 3093, 3094, 3097, 3123, 3134};

  TBStandard1();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;

  std::array<DtmGroupBox, 14> _GroupBoxes;
};

}  // namespace dtmvarn
