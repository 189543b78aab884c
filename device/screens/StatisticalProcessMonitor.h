// StatisticalProcessMonitor: the settings shared by the four statistical process monitors and the launchers of each
// monitor's set-up.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class StatisticalProcessMonitor : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(StatisticalProcessMonitor)

 public:
  static constexpr UINT kTemplateId = 9642;

  // The group boxes of the template, by control id.
  static constexpr int kConfigureAllMonitorBoxId = 7000;

  StatisticalProcessMonitor() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _ConfigureAllMonitorBox;  // "Configure All Monitor"
};

}  // namespace dtmvarn
