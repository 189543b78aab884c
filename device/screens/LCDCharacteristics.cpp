/*
 * Registers the page under template id 9665 and sets a page height of 700 in the constructor,
 * before the window exists; it has no group boxes to attach.
 */
#include "device/screens/LCDCharacteristics.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(LCDCharacteristics, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(LCDCharacteristics, static_cast<std::int32_t>(LCDCharacteristics::kTemplateId))

LCDCharacteristics::LCDCharacteristics() : CVarnDtmPropertyPage(kTemplateId) { _PageHeight = 700; }

BOOL LCDCharacteristics::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
