// TBStandardOne: the sensor transducer block's standard parameters of sensor 2 and the differential; its connection list (4204) follows the sensor types.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "device/screens/ChoiceWatches.h"

namespace dtmvarn {

class TBStandardOne : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(TBStandardOne)

 public:
  static constexpr UINT kTemplateId = 9697;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {3095, 3096, 3098, 3099, 3124, 3125, 3130, 3131, 3132, 3133, 3135, 7152};

  TBStandardOne();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // Rebuilds the dependent choice lists first, then lets the framework show the values.
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;

  std::array<DtmGroupBox, 12> _GroupBoxes;
  SensorTypeWatch _SensorTypes{L"tb1_sensor_connection_2", 4204};
};

}  // namespace dtmvarn
