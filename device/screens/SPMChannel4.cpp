/*
 * A registered page that attaches three group boxes by position and passes read results through
 * its monitor 4 watches before the base page.
 */
#include "device/screens/SPMChannel4.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SPMChannel4, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(SPMChannel4, static_cast<std::int32_t>(SPMChannel4::kTemplateId))

SPMChannel4::SPMChannel4() : CVarnDtmPropertyPage(kTemplateId) {}

void SPMChannel4::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL SPMChannel4::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void SPMChannel4::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // The lambda captures this page, so it is meant for use while the page exists.
  _Watches.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
}

}  // namespace dtmvarn
