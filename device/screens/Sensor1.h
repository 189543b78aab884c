// Sensor1: sensor 1's set-up, limits, coefficients and value; its connection list follows both sensor types. Its settings are usable only while the block is Out of Service (the configured post-processor).
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "device/screens/ChoiceWatches.h"

namespace dtmvarn {

class Sensor1 : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(Sensor1)

 public:
  static constexpr UINT kTemplateId = 9615;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {7126, 7127, 7128, 7129};

  Sensor1();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // Rebuilds the dependent choice lists first, then lets the framework show the values.
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;

  std::array<DtmGroupBox, 4> _GroupBoxes;
  ChoiceWatches _Watches{kSensor1Watches};
};

}  // namespace dtmvarn
