// TBCustom: the sensor transducer block's manufacturer parameters.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"

namespace dtmvarn {

class TBCustom : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(TBCustom)

 public:
  static constexpr UINT kTemplateId = 9689;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {3081, 3082, 3083, 3107, 3108, 3115, 3125, 3126, 3127, 3128, 3136};

  TBCustom();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;

  std::array<DtmGroupBox, 11> _GroupBoxes;
};

}  // namespace dtmvarn
