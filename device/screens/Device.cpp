/*
 * Registers the page under its template id and connects two group box members to the template's
 * controls, leaving data handling to the base page.
 */
#include "device/screens/Device.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Device, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Device, static_cast<std::int32_t>(Device::kTemplateId))

void Device::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kNoiseRejectionBoxId, _NoiseRejectionBox);
  DDX_Control(dx, kWriteProtectBoxId, _WriteProtectBox);
}

BOOL Device::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
