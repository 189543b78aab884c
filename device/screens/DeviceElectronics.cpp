/*
 * Registers the page under its template id and binds one group box member for each of four alert
 * categories: failure, out of specification, maintenance required and function check. The class
 * adds no handling of the alert values here.
 */
#include "device/screens/DeviceElectronics.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(DeviceElectronics, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(DeviceElectronics, static_cast<std::int32_t>(DeviceElectronics::kTemplateId))

void DeviceElectronics::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kEnabledFailureAlertsBoxId, _EnabledFailureAlertsBox);
  DDX_Control(dx, kEnabledOutOfSpecificationAlertsBoxId, _EnabledOutOfSpecificationAlertsBox);
  DDX_Control(dx, kEnabledMaintenanceRequiredAlertsBoxId, _EnabledMaintenanceRequiredAlertsBox);
  DDX_Control(dx, kEnabledFunctionCheckAlertsBoxId, _EnabledFunctionCheckAlertsBox);
}

BOOL DeviceElectronics::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
