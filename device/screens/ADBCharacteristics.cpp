/*
 * Registers the page for template 9660 and sets its height to 700; the rest of the dialog set-up
 * is left to the base page.
 */
#include "device/screens/ADBCharacteristics.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ADBCharacteristics, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(ADBCharacteristics, static_cast<std::int32_t>(ADBCharacteristics::kTemplateId))

ADBCharacteristics::ADBCharacteristics() : CVarnDtmPropertyPage(kTemplateId) { _PageHeight = 700; }

BOOL ADBCharacteristics::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
