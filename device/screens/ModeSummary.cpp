/*
 * A registered page whose data exchange attaches five group boxes, and whose initialisation is the
 * base page's, wrapped in a trace entry.
 */
#include "device/screens/ModeSummary.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ModeSummary, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(ModeSummary, static_cast<std::int32_t>(ModeSummary::kTemplateId))

void ModeSummary::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kTransducerBlocksBoxId, _TransducerBlocksBox);
  DDX_Control(dx, kSensorBoxId, _SensorBox);
  DDX_Control(dx, kDisplayBoxId, _DisplayBox);
  DDX_Control(dx, kAdvancedDiagnosticBoxId, _AdvancedDiagnosticBox);
  DDX_Control(dx, kResourceBlockBoxId, _ResourceBlockBox);
}

BOOL ModeSummary::OnInitDialog() {
  // The trace is a named local created before the base call, so it lives until the method returns.
  DtmLib::BlockEntryLog trace("ModeSummary::OnInitDialog");
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
