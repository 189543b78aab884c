/*
 * Defines a property page of height 900 that attaches fourteen group boxes and leaves read
 * responses entirely to the base page.
 */
#include "device/screens/TBStandard1.h"

#include "device/screens/ChoiceWatches.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(TBStandard1, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(TBStandard1, static_cast<std::int32_t>(TBStandard1::kTemplateId))

TBStandard1::TBStandard1() : CVarnDtmPropertyPage(kTemplateId) { _PageHeight = 900; }

void TBStandard1::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // The fourteen ids equal those of TBStandard, so a change to the shared box layout has to be
  // made in both tables.
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL TBStandard1::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
