// RBStandardOne: the resource block's alarm summary, acknowledge options and write alarm.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"

namespace dtmvarn {

class RBStandardOne : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(RBStandardOne)

 public:
  static constexpr UINT kTemplateId = 9694;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {3075, 3076, 3077, 3078, 3081, 3083, 7151};

  RBStandardOne();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;

  std::array<DtmGroupBox, 7> _GroupBoxes;
};

}  // namespace dtmvarn
