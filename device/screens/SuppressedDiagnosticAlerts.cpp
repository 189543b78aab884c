/*
 * Defines a property page that attaches one group box for each of four alert categories and leaves
 * the values to the base page.
 */
#include "device/screens/SuppressedDiagnosticAlerts.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SuppressedDiagnosticAlerts, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(SuppressedDiagnosticAlerts, static_cast<std::int32_t>(SuppressedDiagnosticAlerts::kTemplateId))

void SuppressedDiagnosticAlerts::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kFailureAlertsBoxId, _FailureAlertsBox);
  DDX_Control(dx, kOutOfSpecificationAlertsBoxId, _OutOfSpecificationAlertsBox);
  // This id is 7140 while the next one is 7139; the named constants keep the right box with the
  // right control although the numbers are out of order.
  DDX_Control(dx, kMaintenanceRequiredAlertsBoxId, _MaintenanceRequiredAlertsBox);
  DDX_Control(dx, kFunctionCheckAlertsBoxId, _FunctionCheckAlertsBox);
}

BOOL SuppressedDiagnosticAlerts::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  // TRUE lets Windows give the focus to the default control.
  return TRUE;
}

}  // namespace dtmvarn
