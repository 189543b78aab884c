/*
 * Registers the page under template id 9664 with a page height of 900, attaches five group boxes,
 * and rebuilds the dependent choice lists on each read response.
 */
#include "device/screens/LCDCustom.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(LCDCustom, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(LCDCustom, static_cast<std::int32_t>(LCDCustom::kTemplateId))

LCDCustom::LCDCustom() : CVarnDtmPropertyPage(kTemplateId) { _PageHeight = 900; }

void LCDCustom::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL LCDCustom::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void LCDCustom::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // The lists are rebuilt from the same results that the base handles next, so swapping the two
  // calls would leave it working on the old lists.
  _Watches.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
}

}  // namespace dtmvarn
