/*
 * Makes the page creatable through MFC's run-time class, registers it under template id 9672 and
 * attaches four group box members to their controls during data exchange; initialisation is left
 * to the base page.
 */
#include "device/screens/DiagnosticPage1.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(DiagnosticPage1, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(DiagnosticPage1, static_cast<std::int32_t>(DiagnosticPage1::kTemplateId))

void DiagnosticPage1::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // DDX_Control attaches a member on the first exchange only and throws if the template has no
  // control with that id.
  DDX_Control(dx, kMinimumMaximumValueTrackingBoxId, _MinimumMaximumValueTrackingBox);
  DDX_Control(dx, kSensorDriftAlertBoxId, _SensorDriftAlertBox);
  DDX_Control(dx, kThermocoupleDiagnosticsSensor1BoxId, _ThermocoupleDiagnosticsSensor1Box);
  DDX_Control(dx, kThermocoupleDiagnosticsSensor2BoxId, _ThermocoupleDiagnosticsSensor2Box);
}

BOOL DiagnosticPage1::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
