/*
 * Defines a property page that sets its page height to 700 in the constructor, before its window
 * exists, and attaches no group boxes.
 */
#include "device/screens/TBCharacteristics.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(TBCharacteristics, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(TBCharacteristics, static_cast<std::int32_t>(TBCharacteristics::kTemplateId))

TBCharacteristics::TBCharacteristics() : CVarnDtmPropertyPage(kTemplateId) { _PageHeight = 700; }

BOOL TBCharacteristics::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
