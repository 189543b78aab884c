// ConfigureMonitor1: the set-up of statistical process monitor 1; its parameter list follows the monitored block's type.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "device/screens/ChoiceWatches.h"

namespace dtmvarn {

class ConfigureMonitor1 : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(ConfigureMonitor1)

 public:
  static constexpr UINT kTemplateId = 9643;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {7007, 7008, 7009};

  ConfigureMonitor1();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // Rebuilds the dependent choice lists first, then lets the framework show the values.
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;

  std::array<DtmGroupBox, 3> _GroupBoxes;
  ChoiceWatches _Watches{kMonitor1Watches};
};

}  // namespace dtmvarn
