// TBStandard: the sensor transducer block's standard parameters of sensor 1; its connection list (4199) follows the sensor types.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "device/screens/ChoiceWatches.h"

namespace dtmvarn {

class TBStandard : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(TBStandard)

 public:
  static constexpr UINT kTemplateId = 9696;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {3074, 3075, 3076, 3077, 3078, 3083, 3084, 3085, 3092, 3093, 3094, 3097, 3123, 3134};

  TBStandard();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // Rebuilds the dependent choice lists first, then lets the framework show the values.
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;

  std::array<DtmGroupBox, 14> _GroupBoxes;
  SensorTypeWatch _SensorTypes{L"tb1_sensor_connection_1", 4199};
};

}  // namespace dtmvarn
