/*
 * Defines a property page that is registered under its template id and adds no controls or read
 * handling of its own.
 */
#include "device/screens/SensorDetails.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SensorDetails, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(SensorDetails, static_cast<std::int32_t>(SensorDetails::kTemplateId))

BOOL SensorDetails::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
