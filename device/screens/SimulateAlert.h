// SimulateAlert: the simulated alert bits, read-only, by alert kind.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class SimulateAlert : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(SimulateAlert)

 public:
  static constexpr UINT kTemplateId = 9743;

  // The group boxes of the template, by control id.
  static constexpr int kFailedBoxId = 7143;
  static constexpr int kMaintenanceBoxId = 7144;
  static constexpr int kAdvisoryBoxId = 7145;

  SimulateAlert() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _FailedBox;  // "Failed"
  DtmGroupBox _MaintenanceBox;  // "Maintenance"
  DtmGroupBox _AdvisoryBox;  // "Advisory"
};

}  // namespace dtmvarn
