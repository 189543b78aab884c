/*
 * Runs a property page for sensor 2 that updates its dependent choice lists, passes the read
 * results to the base page and finishes with the coefficient step.
 */
#include "device/screens/Sensor2Page.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Sensor2Page, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Sensor2Page, static_cast<std::int32_t>(Sensor2Page::kTemplateId))

Sensor2Page::Sensor2Page() : CVarnDtmPropertyPage(kTemplateId) {}

void Sensor2Page::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  // The position in the id list decides which box object takes which control, so a new id needs a
  // matching array element.
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL Sensor2Page::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void Sensor2Page::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  _Watches.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
  // The coefficient step comes last, so it acts on the page after the base class has processed the
  // same results.
  ShowCoefficientsForSensorType(*this, results, 2);
}

}  // namespace dtmvarn
