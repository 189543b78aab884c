/*
 * Registers the page under template id 9670 and, once the base page has done its own data
 * exchange, attaches the two group box members to controls 7130 and 7129.
 */
#include "device/screens/Differential.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Differential, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Differential, static_cast<std::int32_t>(Differential::kTemplateId))

void Differential::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kDifferentialTemperatureBoxId, _DifferentialTemperatureBox);
  DDX_Control(dx, kMeasurementBoxId, _MeasurementBox);
}

BOOL Differential::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
