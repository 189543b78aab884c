// SensorAlerts: the enable bits of the sensor alerts, by alert category.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class SensorAlerts : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(SensorAlerts)

 public:
  static constexpr UINT kTemplateId = 9745;

  // The group boxes of the template, by control id.
  static constexpr int kEnabledFailureAlertsBoxId = 7135;
  static constexpr int kEnabledOutOfSpecificationAlertsBoxId = 7136;
  static constexpr int kEnabledMaintenanceRequiredAlertsBoxId = 7140;
  static constexpr int kEnabledFunctionCheckAlertsBoxId = 7139;

  SensorAlerts() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _EnabledFailureAlertsBox;  // "Enabled Failure Alerts"
  DtmGroupBox _EnabledOutOfSpecificationAlertsBox;  // "Enabled Out of Specification Alerts"
  DtmGroupBox _EnabledMaintenanceRequiredAlertsBox;  // "Enabled Maintenance Required Alerts"
  DtmGroupBox _EnabledFunctionCheckAlertsBox;  // "Enabled Function Check Alerts"
};

}  // namespace dtmvarn
