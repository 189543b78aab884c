/*
 * A registered page of height 950 that attaches its group boxes from an id list during data
 * exchange.
 */
#include "device/screens/RBStandardOne.h"

#include "device/screens/ChoiceWatches.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(RBStandardOne, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(RBStandardOne, static_cast<std::int32_t>(RBStandardOne::kTemplateId))

RBStandardOne::RBStandardOne() : CVarnDtmPropertyPage(kTemplateId) { _PageHeight = 950; }

void RBStandardOne::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // Seven ids match seven array elements by position, so a box added to one must be added to the
  // other.
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL RBStandardOne::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
