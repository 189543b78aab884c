/*
 * Defines a property page that sets its page height to 900 at construction and attaches eleven
 * group boxes during data exchange.
 */
#include "device/screens/TBCustom.h"

#include "device/screens/ChoiceWatches.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(TBCustom, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(TBCustom, static_cast<std::int32_t>(TBCustom::kTemplateId))

TBCustom::TBCustom() : CVarnDtmPropertyPage(kTemplateId) { _PageHeight = 900; }

void TBCustom::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // The ids have gaps, such as 3083 followed by 3107, so the table's order and not arithmetic
  // links an id to its box.
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL TBCustom::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
