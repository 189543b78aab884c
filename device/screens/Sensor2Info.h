// Sensor2Info: sensor 2's type, connection, value and limits; its connection list follows sensor 2's type only.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "device/screens/ChoiceWatches.h"

namespace dtmvarn {

class Sensor2Info : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(Sensor2Info)

 public:
  static constexpr UINT kTemplateId = 9700;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {7120};

  Sensor2Info();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // Rebuilds the dependent choice lists first, then lets the framework show the values.
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;

  std::array<DtmGroupBox, 1> _GroupBoxes;
  ChoiceWatches _Watches{kSensor2InfoWatches};
};

}  // namespace dtmvarn
