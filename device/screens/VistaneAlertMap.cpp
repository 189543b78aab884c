/*
 * Registers the alert map page and attaches its three group boxes in the data exchange.
 */
#include "device/screens/VistaneAlertMap.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(VistaneAlertMap, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(VistaneAlertMap, static_cast<std::int32_t>(VistaneAlertMap::kTemplateId))

void VistaneAlertMap::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // Each id must exist in this page's template, because DDX_Control looks the control up by it.
  DDX_Control(dx, kFailedMapBoxId, _FailedMapBox);
  DDX_Control(dx, kMaintenanceMapBoxId, _MaintenanceMapBox);
  DDX_Control(dx, kAdvisoryMapBoxId, _AdvisoryMapBox);
}

BOOL VistaneAlertMap::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
