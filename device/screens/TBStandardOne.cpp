/*
 * Runs a property page of height 900 that attaches twelve group boxes and refreshes one dependent
 * connection list ahead of the base page's read handling.
 */
#include "device/screens/TBStandardOne.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(TBStandardOne, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(TBStandardOne, static_cast<std::int32_t>(TBStandardOne::kTemplateId))

TBStandardOne::TBStandardOne() : CVarnDtmPropertyPage(kTemplateId) { _PageHeight = 900; }

void TBStandardOne::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL TBStandardOne::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void TBStandardOne::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // The watch is a member, so it outlives a single response; here it is tied to item
  // tb1_sensor_connection_2 and control 4204, and the rebuild precedes the display of the value.
  _SensorTypes.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
}

}  // namespace dtmvarn
