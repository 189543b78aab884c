/*
 * Defines a property page that attaches four alert group boxes to their template controls and
 * otherwise keeps the base page's behaviour.
 */
#include "device/screens/SuppressedMaintenanceAlert.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

// The runtime class creates the page without arguments, so the class needs a default constructor.
IMPLEMENT_DYNCREATE(SuppressedMaintenanceAlert, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(SuppressedMaintenanceAlert, static_cast<std::int32_t>(SuppressedMaintenanceAlert::kTemplateId))

void SuppressedMaintenanceAlert::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // A further group box needs its own member, an id that exists in the template and a DDX_Control
  // line here; without that line the member never gets a window.
  DDX_Control(dx, kFailureAlertsBoxId, _FailureAlertsBox);
  DDX_Control(dx, kOutOfSpecificationAlertsBoxId, _OutOfSpecificationAlertsBox);
  DDX_Control(dx, kMaintenanceRequiredAlertsBoxId, _MaintenanceRequiredAlertsBox);
  DDX_Control(dx, kFunctionCheckAlertsBoxId, _FunctionCheckAlertsBox);
}

BOOL SuppressedMaintenanceAlert::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
