/*
 * Registers the page under template id 8029 and, during data exchange, ties its one group box
 * member to control 2112 of the template.
 */
#include "device/screens/Licences.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Licences, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Licences, static_cast<std::int32_t>(Licences::kTemplateId))

void Licences::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kFeaturesBoxId, _FeaturesBox);
}

BOOL Licences::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

}  // namespace dtmvarn
