/*
 * A registered page on which read results pass through the choice watches first and the base page
 * second; its group boxes come from an id list.
 */
#include "device/screens/SPMChannel2.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SPMChannel2, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(SPMChannel2, static_cast<std::int32_t>(SPMChannel2::kTemplateId))

SPMChannel2::SPMChannel2() : CVarnDtmPropertyPage(kTemplateId) {}

void SPMChannel2::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL SPMChannel2::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void SPMChannel2::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // This must precede the base call, so that a value is shown against the rebuilt choices and not
  // the previous ones.
  _Watches.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
}

}  // namespace dtmvarn
