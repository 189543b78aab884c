/*
 * Registers the page under its template id with a height of 800; its data exchange runs the base
 * page's part first and then hands the group boxes to ExchangeGroupBoxes.
 */
#include "device/screens/ADBStandard.h"

#include "device/screens/ChoiceWatches.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ADBStandard, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(ADBStandard, static_cast<std::int32_t>(ADBStandard::kTemplateId))

ADBStandard::ADBStandard() : CVarnDtmPropertyPage(kTemplateId) { _PageHeight = 800; }

void ADBStandard::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL ADBStandard::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
