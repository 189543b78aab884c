/*
 * Registers the page, binds its group boxes by position and handles a read response in two steps,
 * choice lists first and values second.
 */
#include "device/screens/ConfigureMonitor4.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ConfigureMonitor4, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(ConfigureMonitor4, static_cast<std::int32_t>(ConfigureMonitor4::kTemplateId))

ConfigureMonitor4::ConfigureMonitor4() : CVarnDtmPropertyPage(kTemplateId) {}

void ConfigureMonitor4::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL ConfigureMonitor4::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void ConfigureMonitor4::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // A response without the first selector of a watch, or with an unusable selector value, rebuilds
  // nothing for that watch; the base page still receives the whole response.
  _Watches.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
}

}  // namespace dtmvarn
