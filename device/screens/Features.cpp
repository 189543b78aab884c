/*
 * Registers the page under template id 9647 and attaches its two group box members to controls
 * 7047 and 7053 during data exchange, after the base page's own exchange.
 */
#include "device/screens/Features.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Features, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Features, static_cast<std::int32_t>(Features::kTemplateId))

void Features::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kHotBackupBoxId, _HotBackupBox);
  DDX_Control(dx, kMeasurementBoxId, _MeasurementBox);
}

BOOL Features::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
