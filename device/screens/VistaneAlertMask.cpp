/*
 * Registers the alert mask page and attaches its three suppression boxes in the data exchange.
 */
#include "device/screens/VistaneAlertMask.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(VistaneAlertMask, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(VistaneAlertMask, static_cast<std::int32_t>(VistaneAlertMask::kTemplateId))

void VistaneAlertMask::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // These ids equal those of VistaneAlertMap; they do not clash because each page looks them up in
  // its own dialog.
  DDX_Control(dx, kFailedSuppressionBoxId, _FailedSuppressionBox);
  DDX_Control(dx, kMaintenanceSuppressionBoxId, _MaintenanceSuppressionBox);
  DDX_Control(dx, kAdvisorySuppressionBoxId, _AdvisorySuppressionBox);
}

BOOL VistaneAlertMask::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
