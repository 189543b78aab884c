/*
 * Runs the monitor page whose parameter list in control 8146 depends on tb3_spm1_block_type. Each
 * read response passes through the watches and then through the base page.
 */
#include "device/screens/ConfigureMonitor1.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ConfigureMonitor1, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(ConfigureMonitor1, static_cast<std::int32_t>(ConfigureMonitor1::kTemplateId))

ConfigureMonitor1::ConfigureMonitor1() : CVarnDtmPropertyPage(kTemplateId) {}

void ConfigureMonitor1::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL ConfigureMonitor1::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void ConfigureMonitor1::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // Last seen types start at 0, so the first response with a nonzero block type already refills
  // the list.
  _Watches.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
}

}  // namespace dtmvarn
