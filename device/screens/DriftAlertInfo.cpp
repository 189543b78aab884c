/*
 * Registers the page under template id 9703; it has no group box members, so it overrides no data
 * exchange.
 */
#include "device/screens/DriftAlertInfo.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(DriftAlertInfo, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(DriftAlertInfo, static_cast<std::int32_t>(DriftAlertInfo::kTemplateId))

BOOL DriftAlertInfo::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
