/*
 * Registers the page, binds its group boxes and lets the watches see each read response ahead of
 * the base page.
 */
#include "device/screens/ConfigureMonitor3.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ConfigureMonitor3, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(ConfigureMonitor3, static_cast<std::int32_t>(ConfigureMonitor3::kTemplateId))

ConfigureMonitor3::ConfigureMonitor3() : CVarnDtmPropertyPage(kTemplateId) {}

void ConfigureMonitor3::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL ConfigureMonitor3::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void ConfigureMonitor3::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // The callback captures this, which is sound because Apply calls it only during this call and
  // does not store it. Swapping the two calls would show new values against the old choices.
  _Watches.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
}

}  // namespace dtmvarn
