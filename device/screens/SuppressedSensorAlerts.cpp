/*
 * Defines a property page that attaches four alert group boxes by control id and adds nothing to
 * the base page's initialisation or value handling.
 */
#include "device/screens/SuppressedSensorAlerts.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SuppressedSensorAlerts, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(SuppressedSensorAlerts, static_cast<std::int32_t>(SuppressedSensorAlerts::kTemplateId))

void SuppressedSensorAlerts::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // Each member stands for exactly one control, since a CWnd object can hold only one window
  // handle; binding two ids to the same member would leave the second control unattached.
  DDX_Control(dx, kFailureAlertsBoxId, _FailureAlertsBox);
  DDX_Control(dx, kOutOfSpecificationAlertsBoxId, _OutOfSpecificationAlertsBox);
  DDX_Control(dx, kMaintenanceRequiredAlertsBoxId, _MaintenanceRequiredAlertsBox);
  DDX_Control(dx, kFunctionCheckAlertsBoxId, _FunctionCheckAlertsBox);
}

BOOL SuppressedSensorAlerts::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
