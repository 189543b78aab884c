/*
 * Defines a property page that attaches a single group box and leaves the rest to the base page.
 */
#include "device/screens/Simulate.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Simulate, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Simulate, static_cast<std::int32_t>(Simulate::kTemplateId))

void Simulate::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // Control ids need to be unique only within one template, so 7143 may recur on another page.
  DDX_Control(dx, kSimulatedAlertsBoxId, _SimulatedAlertsBox);
}

BOOL Simulate::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
