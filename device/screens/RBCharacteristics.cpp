/*
 * A registered page that attaches no group boxes and differs from the plain base page by the page
 * height of 700 set in its constructor.
 */
#include "device/screens/RBCharacteristics.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(RBCharacteristics, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(RBCharacteristics, static_cast<std::int32_t>(RBCharacteristics::kTemplateId))

RBCharacteristics::RBCharacteristics() : CVarnDtmPropertyPage(kTemplateId) { _PageHeight = 700; }

BOOL RBCharacteristics::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
