/*
 * Registers the page under template id 8023 and attaches its single group box, control 2110,
 * during data exchange; the base page does the rest of the initialisation.
 */
#include "device/screens/Identification.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Identification, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Identification, static_cast<std::int32_t>(Identification::kTemplateId))

void Identification::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kDeviceIdentificationBoxId, _DeviceIdentificationBox);
}

BOOL Identification::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
