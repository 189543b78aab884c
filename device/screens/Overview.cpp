/*
 * A registered page that attaches three group boxes in data exchange and traces its
 * initialisation.
 */
#include "device/screens/Overview.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Overview, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Overview, static_cast<std::int32_t>(Overview::kTemplateId))

void Overview::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // Each id must exist in template 9649, since DDX_Control needs a real control to subclass.
  DDX_Control(dx, kStatusBoxId, _StatusBox);
  DDX_Control(dx, kPrimaryPurposeVariablesBoxId, _PrimaryPurposeVariablesBox);
  DDX_Control(dx, kShortcutsBoxId, _ShortcutsBox);
}

BOOL Overview::OnInitDialog() {
  DtmLib::BlockEntryLog trace("Overview::OnInitDialog");
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
