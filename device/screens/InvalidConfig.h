// InvalidConfig: the screen of a sensor configuration the transmitter
// refuses - both sensors' types and connections, with the coefficient boxes
// stored hidden for the configured post-processors to show. Each connection
// list follows its own sensor's type, and the four sensor choices are usable
// only while the sensor transducer block's target mode has the Out of Service
// bit (0x80) set: the screen's configured subscription brings
// "tb1_mode_blk_target_static" into every read for that.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "device/screens/ChoiceWatches.h"

namespace dtmvarn {

class InvalidConfig : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(InvalidConfig)

 public:
  static constexpr UINT kTemplateId = 9701;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {7121, 7122, 7103, 7104};
  // The choices the block's target mode enables or disables, in that order.
  static constexpr const wchar_t* kSensorChoices[] = {L"tb1_sensor_type_1", L"tb1_sensor_type_2",
                                                      L"tb1_sensor_connection_1", L"tb1_sensor_connection_2"};

  InvalidConfig();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // Rebuilds the connection lists first, then lets the framework show the values.
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
  // Enables or disables the sensor choices by the block's target mode.
  void PreProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;

  std::array<DtmGroupBox, 4> _GroupBoxes;
  ChoiceWatches _Watches{kInvalidConfigWatches};
};

}  // namespace dtmvarn
