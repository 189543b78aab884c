/*
 * Defines a property page that attaches three group boxes, one for each alert kind, during data
 * exchange.
 */
#include "device/screens/SimulateAlert.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SimulateAlert, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(SimulateAlert, static_cast<std::int32_t>(SimulateAlert::kTemplateId))

void SimulateAlert::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // The three ids run from 7143 to 7145 and must match the controls in template 9743, or MFC
  // throws during the exchange.
  DDX_Control(dx, kFailedBoxId, _FailedBox);
  DDX_Control(dx, kMaintenanceBoxId, _MaintenanceBox);
  DDX_Control(dx, kAdvisoryBoxId, _AdvisoryBox);
}

BOOL SimulateAlert::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
