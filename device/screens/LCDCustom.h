// LCDCustom: the local display block's four display lines; each parameter list follows its block type (the display screen's watches).
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "device/screens/ChoiceWatches.h"

namespace dtmvarn {

class LCDCustom : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(LCDCustom)

 public:
  static constexpr UINT kTemplateId = 9664;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {7057, 7072, 7080, 7088, 7101};

  LCDCustom();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // Rebuilds the dependent choice lists first, then lets the framework show the values.
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;

  std::array<DtmGroupBox, 5> _GroupBoxes;
  ChoiceWatches _Watches{kDisplayWatches};
};

}  // namespace dtmvarn
