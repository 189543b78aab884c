/*
 * Registers the page for template 9662; its data exchange runs the base page's part first and then
 * hands the one group box to ExchangeGroupBoxes.
 */
#include "device/screens/ADBCustom.h"

#include "device/screens/ChoiceWatches.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ADBCustom, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(ADBCustom, static_cast<std::int32_t>(ADBCustom::kTemplateId))

ADBCustom::ADBCustom() : CVarnDtmPropertyPage(kTemplateId) {}

void ADBCustom::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL ADBCustom::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
