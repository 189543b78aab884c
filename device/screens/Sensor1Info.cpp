/*
 * A registered page with one group box and a traced initialisation; read results first drive its
 * choice watches and then reach the base page.
 */
#include "device/screens/Sensor1Info.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Sensor1Info, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Sensor1Info, static_cast<std::int32_t>(Sensor1Info::kTemplateId))

Sensor1Info::Sensor1Info() : CVarnDtmPropertyPage(kTemplateId) {}

void Sensor1Info::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL Sensor1Info::OnInitDialog() {
  DtmLib::BlockEntryLog trace("Sensor1Info::OnInitDialog");
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void Sensor1Info::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // Uses its own watch set, kSensor1InfoWatches, so changes to the watches of Sensor1 do not carry
  // over to this page.
  _Watches.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
}

}  // namespace dtmvarn
