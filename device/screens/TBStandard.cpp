/*
 * Runs a property page of height 900 that attaches fourteen group boxes and, on each read
 * response, refreshes the connection list before the base page processes the results.
 */
#include "device/screens/TBStandard.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(TBStandard, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(TBStandard, static_cast<std::int32_t>(TBStandard::kTemplateId))

TBStandard::TBStandard() : CVarnDtmPropertyPage(kTemplateId) { _PageHeight = 900; }

void TBStandard::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL TBStandard::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void TBStandard::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // The watch is set up with item tb1_sensor_connection_1 and control 4199; rebuilding that list
  // first means the value is shown against the current choices.
  _SensorTypes.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
}

}  // namespace dtmvarn
