/*
 * Defines a property page of height 900 that attaches twelve group boxes and adds no step of its
 * own to read responses.
 */
#include "device/screens/TBStandardOne1.h"

#include "device/screens/ChoiceWatches.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(TBStandardOne1, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(TBStandardOne1, static_cast<std::int32_t>(TBStandardOne1::kTemplateId))

TBStandardOne1::TBStandardOne1() : CVarnDtmPropertyPage(kTemplateId) { _PageHeight = 900; }

void TBStandardOne1::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // The ids match those of TBStandardOne, including the last one, 7152, which lies outside the
  // 3000 range of the others.
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL TBStandardOne1::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
