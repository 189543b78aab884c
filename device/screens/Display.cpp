/*
 * Registers the page under template id 9648, attaches its five group boxes from a parallel list of
 * ids, and steps into each read response to refresh the choice lists.
 */
#include "device/screens/Display.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Display, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Display, static_cast<std::int32_t>(Display::kTemplateId))

Display::Display() : CVarnDtmPropertyPage(kTemplateId) {}

void Display::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL Display::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void Display::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // Runs before the base call so that the lists already fit the new block types when the base
  // handles the same results.
  _Watches.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
}

}  // namespace dtmvarn
