// SPMChannel4: statistical process monitor 4 with its values, limits and status (the set-up screen's watch).
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "device/screens/ChoiceWatches.h"

namespace dtmvarn {

class SPMChannel4 : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(SPMChannel4)

 public:
  static constexpr UINT kTemplateId = 9653;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {7008, 7075, 7076};

  SPMChannel4();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // Rebuilds the dependent choice lists first, then lets the framework show the values.
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;

  std::array<DtmGroupBox, 3> _GroupBoxes;
  ChoiceWatches _Watches{kMonitor4Watches};
};

}  // namespace dtmvarn
