/*
 * A registered page that attaches its group boxes from an id list and, when a read response
 * arrives, updates dependent choice lists before the base page handles the values.
 */
#include "device/screens/SPMChannel1.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SPMChannel1, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(SPMChannel1, static_cast<std::int32_t>(SPMChannel1::kTemplateId))

SPMChannel1::SPMChannel1() : CVarnDtmPropertyPage(kTemplateId) {}

void SPMChannel1::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL SPMChannel1::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void SPMChannel1::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // The callback names a control and an item, and that control's choices are rebuilt on this page.
  _Watches.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
}

}  // namespace dtmvarn
