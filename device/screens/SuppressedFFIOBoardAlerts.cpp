/*
 * Defines a property page that groups its alerts under four group boxes, attached during data
 * exchange, and has no read handling of its own.
 */
#include "device/screens/SuppressedFFIOBoardAlerts.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SuppressedFFIOBoardAlerts, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(SuppressedFFIOBoardAlerts, static_cast<std::int32_t>(SuppressedFFIOBoardAlerts::kTemplateId))

void SuppressedFFIOBoardAlerts::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // MFC runs this both when loading and when saving the page; the binding happens on the first
  // pass and later passes leave it as it is.
  DDX_Control(dx, kFailureAlertsBoxId, _FailureAlertsBox);
  DDX_Control(dx, kOutOfSpecificationAlertsBoxId, _OutOfSpecificationAlertsBox);
  DDX_Control(dx, kMaintenanceRequiredAlertsBoxId, _MaintenanceRequiredAlertsBox);
  DDX_Control(dx, kFunctionCheckAlertsBoxId, _FunctionCheckAlertsBox);
}

BOOL SuppressedFFIOBoardAlerts::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  // FALSE would be right only if this method had set the focus to a control itself.
  return TRUE;
}

}  // namespace dtmvarn
