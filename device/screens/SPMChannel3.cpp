/*
 * A registered page that combines group boxes attached from an id list with choice lists that
 * follow the values read.
 */
#include "device/screens/SPMChannel3.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SPMChannel3, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(SPMChannel3, static_cast<std::int32_t>(SPMChannel3::kTemplateId))

SPMChannel3::SPMChannel3() : CVarnDtmPropertyPage(kTemplateId) {}

void SPMChannel3::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL SPMChannel3::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void SPMChannel3::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // The same results go to the watches and then to the base page, so both work from one read
  // response.
  _Watches.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
}

}  // namespace dtmvarn
