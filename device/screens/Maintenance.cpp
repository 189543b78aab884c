/*
 * Makes the page creatable by its runtime class and registered under its template id, then ties
 * four alert group boxes to their template controls during data exchange.
 */
#include "device/screens/Maintenance.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Maintenance, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Maintenance, static_cast<std::int32_t>(Maintenance::kTemplateId))

void Maintenance::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // DDX_Control subclasses a control on the first exchange and leaves an attached one alone on
  // later passes, so repeated exchanges are harmless.
  DDX_Control(dx, kEnabledFailureAlertsBoxId, _EnabledFailureAlertsBox);
  DDX_Control(dx, kEnabledOutOfSpecificationAlertsBoxId, _EnabledOutOfSpecificationAlertsBox);
  DDX_Control(dx, kEnabledMaintenanceRequiredAlertsBoxId, _EnabledMaintenanceRequiredAlertsBox);
  DDX_Control(dx, kEnabledFunctionCheckAlertsBoxId, _EnabledFunctionCheckAlertsBox);
}

BOOL Maintenance::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
