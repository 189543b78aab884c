/*
 * A registered page, separate from Overview but built the same way: three group boxes attached in
 * data exchange, and a traced initialisation.
 */
#include "device/screens/OverviewPV.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(OverviewPV, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(OverviewPV, static_cast<std::int32_t>(OverviewPV::kTemplateId))

void OverviewPV::DoDataExchange(CDataExchange* dx) {
  // The base exchange runs first, so the boxes are attached after whatever the base page
  // exchanges.
  CVarnDtmPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kStatusBoxId, _StatusBox);
  DDX_Control(dx, kPrimaryPurposeVariablesBoxId, _PrimaryPurposeVariablesBox);
  DDX_Control(dx, kShortcutsBoxId, _ShortcutsBox);
}

BOOL OverviewPV::OnInitDialog() {
  DtmLib::BlockEntryLog trace("OverviewPV::OnInitDialog");
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
