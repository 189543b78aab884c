/*
 * A registered page of height 750 whose group boxes are attached from an id list instead of one by
 * one.
 */
#include "device/screens/RBCustom.h"

#include "device/screens/ChoiceWatches.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(RBCustom, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(RBCustom, static_cast<std::int32_t>(RBCustom::kTemplateId))

RBCustom::RBCustom() : CVarnDtmPropertyPage(kTemplateId) { _PageHeight = 750; }

void RBCustom::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // The id list and the array correspond by position; both hold one entry here.
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL RBCustom::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
