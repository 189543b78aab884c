// TBStandardOne1: the sensor transducer block's standard parameters of sensor 2 and the differential, the variant without the connection, calibration unit and range unit lists.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"

namespace dtmvarn {

class TBStandardOne1 : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(TBStandardOne1)

 public:
  static constexpr UINT kTemplateId = 9741;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {3095, 3096, 3098, 3099, 3124, 3125, 3130, 3131, 3132, 3133, 3135, 7152};

  TBStandardOne1();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;

  std::array<DtmGroupBox, 12> _GroupBoxes;
};

}  // namespace dtmvarn
