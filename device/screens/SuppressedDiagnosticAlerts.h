// SuppressedDiagnosticAlerts: the suppression bits of the diagnostic alerts, by alert category.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class SuppressedDiagnosticAlerts : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(SuppressedDiagnosticAlerts)

 public:
  static constexpr UINT kTemplateId = 9750;

  // The group boxes of the template, by control id.
  static constexpr int kFailureAlertsBoxId = 7135;
  static constexpr int kOutOfSpecificationAlertsBoxId = 7136;
  static constexpr int kMaintenanceRequiredAlertsBoxId = 7140;
  static constexpr int kFunctionCheckAlertsBoxId = 7139;

  SuppressedDiagnosticAlerts() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _FailureAlertsBox;  // "Failure Alerts"
  DtmGroupBox _OutOfSpecificationAlertsBox;  // "Out of Specification Alerts"
  DtmGroupBox _MaintenanceRequiredAlertsBox;  // "Maintenance Required Alerts"
  DtmGroupBox _FunctionCheckAlertsBox;  // "Function Check Alerts"
};

}  // namespace dtmvarn
