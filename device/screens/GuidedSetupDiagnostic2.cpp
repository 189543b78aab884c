/*
 * Registers the page under template id 9659 and attaches four group box members, ids 7092 to 7095,
 * during data exchange.
 */
#include "device/screens/GuidedSetupDiagnostic2.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(GuidedSetupDiagnostic2, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(GuidedSetupDiagnostic2, static_cast<std::int32_t>(GuidedSetupDiagnostic2::kTemplateId))

void GuidedSetupDiagnostic2::DoDataExchange(CDataExchange* dx) {
  // The class shares no code with GuidedSetupDiagnostic1, so a box added to both screens needs a
  // line in each exchange.
  CVarnDtmPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kInitialSetupBoxId, _InitialSetupBox);
  DDX_Control(dx, kDiagnosticsBoxId, _DiagnosticsBox);
  DDX_Control(dx, kDisplayBoxId, _DisplayBox);
  DDX_Control(dx, kStatisticalProcessMonitoringBoxId, _StatisticalProcessMonitoringBox);
}

BOOL GuidedSetupDiagnostic2::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
