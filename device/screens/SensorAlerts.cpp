/*
 * Defines a property page that attaches one group box for each of four alert categories and
 * otherwise relies on the base page.
 */
#include "device/screens/SensorAlerts.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SensorAlerts, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(SensorAlerts, static_cast<std::int32_t>(SensorAlerts::kTemplateId))

void SensorAlerts::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kEnabledFailureAlertsBoxId, _EnabledFailureAlertsBox);
  DDX_Control(dx, kEnabledOutOfSpecificationAlertsBoxId, _EnabledOutOfSpecificationAlertsBox);
  // The ids do not rise with the order of these lines: this box is 7140 and the function check box
  // is 7139, so an id cannot be found by counting on from 7135.
  DDX_Control(dx, kEnabledMaintenanceRequiredAlertsBoxId, _EnabledMaintenanceRequiredAlertsBox);
  DDX_Control(dx, kEnabledFunctionCheckAlertsBoxId, _EnabledFunctionCheckAlertsBox);
}

BOOL SensorAlerts::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
