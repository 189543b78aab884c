/*
 * Runs a property page that treats each read response in three steps: rebuild the dependent choice
 * lists, let the base page process the results, then run the coefficient step for sensor 2.
 */
#include "device/screens/Sensor2.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Sensor2, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Sensor2, static_cast<std::int32_t>(Sensor2::kTemplateId))

Sensor2::Sensor2() : CVarnDtmPropertyPage(kTemplateId) {}

void Sensor2::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL Sensor2::OnInitDialog() {
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void Sensor2::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // The watches pick the control id and item; the lambda only adds this page as the target of the
  // rebuild.
  _Watches.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
  // The literal 2 selects the sensor and must match the sensor that the watches follow.
  ShowCoefficientsForSensorType(*this, results, 2);
}

}  // namespace dtmvarn
