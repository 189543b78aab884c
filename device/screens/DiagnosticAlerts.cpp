/*
 * Registers a page with the same four alert group boxes as DeviceElectronics, but under its own
 * class and template id. The two bind their boxes separately, so a change to the set of categories
 * has to be made in both.
 */
#include "device/screens/DiagnosticAlerts.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(DiagnosticAlerts, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(DiagnosticAlerts, static_cast<std::int32_t>(DiagnosticAlerts::kTemplateId))

void DiagnosticAlerts::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kEnabledFailureAlertsBoxId, _EnabledFailureAlertsBox);
  DDX_Control(dx, kEnabledOutOfSpecificationAlertsBoxId, _EnabledOutOfSpecificationAlertsBox);
  DDX_Control(dx, kEnabledMaintenanceRequiredAlertsBoxId, _EnabledMaintenanceRequiredAlertsBox);
  DDX_Control(dx, kEnabledFunctionCheckAlertsBoxId, _EnabledFunctionCheckAlertsBox);
}

BOOL DiagnosticAlerts::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
