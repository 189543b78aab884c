/*
 * Registers the page under template id 9673 and attaches its one group box in data exchange, under
 * the same control id, 7132, that DiagnosticPage1 uses for its own drift box.
 */
#include "device/screens/DiagnosticPage2.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(DiagnosticPage2, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(DiagnosticPage2, static_cast<std::int32_t>(DiagnosticPage2::kTemplateId))

void DiagnosticPage2::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kSensorDriftAlertBoxId, _SensorDriftAlertBox);
}

BOOL DiagnosticPage2::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
