/*
 * Runs a property page whose dependent choice lists are rebuilt from each read response before the
 * base page handles it; the same results then go to the coefficient step with sensor number 1.
 */
#include "device/screens/Sensor1Page.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Sensor1Page, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Sensor1Page, static_cast<std::int32_t>(Sensor1Page::kTemplateId))

Sensor1Page::Sensor1Page() : CVarnDtmPropertyPage(kTemplateId) {}

void Sensor1Page::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // Ids and boxes pair up by position, so 7126 belongs to the first box; both arrays must keep
  // four entries in the same order.
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL Sensor1Page::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void Sensor1Page::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // A new value could be shown against outdated choices if this ran after the base call.
  _Watches.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
  ShowCoefficientsForSensorType(*this, results, 1);
}

}  // namespace dtmvarn
