// Sensor1Page: Sensor1 with the 2-wire offset (the same watch).
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "device/screens/ChoiceWatches.h"

namespace dtmvarn {

class Sensor1Page : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(Sensor1Page)

 public:
  static constexpr UINT kTemplateId = 9666;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {7126, 7127, 7128, 7129};

  Sensor1Page();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // Rebuilds the dependent choice lists first, then lets the framework show the values.
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;

  std::array<DtmGroupBox, 4> _GroupBoxes;
  ChoiceWatches _Watches{kSensor1Watches};
};

}  // namespace dtmvarn
