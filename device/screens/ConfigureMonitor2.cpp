/*
 * Registers the page, binds its group boxes and passes each read response through the watches
 * before the base page handles it.
 */
#include "device/screens/ConfigureMonitor2.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ConfigureMonitor2, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(ConfigureMonitor2, static_cast<std::int32_t>(ConfigureMonitor2::kTemplateId))

ConfigureMonitor2::ConfigureMonitor2() : CVarnDtmPropertyPage(kTemplateId) {}

void ConfigureMonitor2::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // Pairs ids and boxes by position, so reordering one list without the other puts a box on the
  // wrong control.
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL ConfigureMonitor2::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void ConfigureMonitor2::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // The list must hold the new entries before the base page selects a value in it.
  _Watches.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
}

}  // namespace dtmvarn
