/*
 * Registers the page under template id 9663 with a page height of 800 and attaches nine group
 * boxes, ids 3074 to 3082, paired by position with the member array.
 */
#include "device/screens/LCDStandard.h"

#include "device/screens/ChoiceWatches.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(LCDStandard, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(LCDStandard, static_cast<std::int32_t>(LCDStandard::kTemplateId))

LCDStandard::LCDStandard() : CVarnDtmPropertyPage(kTemplateId) { _PageHeight = 800; }

void LCDStandard::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL LCDStandard::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
