// Sensor1Info: sensor 1's type, connection, value and limits; its connection list follows sensor 1's type only.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "device/screens/ChoiceWatches.h"

namespace dtmvarn {

class Sensor1Info : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(Sensor1Info)

 public:
  static constexpr UINT kTemplateId = 9699;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {7120};

  Sensor1Info();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // Rebuilds the dependent choice lists first, then lets the framework show the values.
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;

  std::array<DtmGroupBox, 1> _GroupBoxes;
  ChoiceWatches _Watches{kSensor1InfoWatches};
};

}  // namespace dtmvarn
