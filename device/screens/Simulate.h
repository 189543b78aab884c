// Simulate: the simulation switch and the alert bits to simulate; the bits are usable only while simulation is on
// (the screen's post-processor).
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class Simulate : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(Simulate)

 public:
  static constexpr UINT kTemplateId = 9729;

  // The group boxes of the template, by control id.
  static constexpr int kSimulatedAlertsBoxId = 7143;

  Simulate() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _SimulatedAlertsBox;  // "Simulated Alerts"
};

}  // namespace dtmvarn
