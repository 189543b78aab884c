/*
 * Registers the guided set-up page under its template id and attaches four group box members
 * during data exchange, with initialisation left to the base page.
 */
#include "device/screens/GuidedSetupDiagnostic1.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(GuidedSetupDiagnostic1, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(GuidedSetupDiagnostic1, static_cast<std::int32_t>(GuidedSetupDiagnostic1::kTemplateId))

void GuidedSetupDiagnostic1::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // Each id must name a control in this page's own template, because DDX_Control throws when it
  // finds none.
  DDX_Control(dx, kInitialSetupBoxId, _InitialSetupBox);
  DDX_Control(dx, kDiagnosticsBoxId, _DiagnosticsBox);
  DDX_Control(dx, kDisplayBoxId, _DisplayBox);
  DDX_Control(dx, kStatisticalProcessMonitoringBoxId, _StatisticalProcessMonitoringBox);
}

BOOL GuidedSetupDiagnostic1::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
