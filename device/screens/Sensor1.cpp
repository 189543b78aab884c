/*
 * A registered page that handles a read response in three steps: rebuild the dependent choices,
 * let the base page process the values, then adjust the coefficients.
 */
#include "device/screens/Sensor1.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Sensor1, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Sensor1, static_cast<std::int32_t>(Sensor1::kTemplateId))

Sensor1::Sensor1() : CVarnDtmPropertyPage(kTemplateId) {}

void Sensor1::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL Sensor1::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void Sensor1::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  _Watches.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
  // Runs after the base page has processed the results, so its effect on the page comes last.
  ShowCoefficientsForSensorType(*this, results, 1);
}

}  // namespace dtmvarn
