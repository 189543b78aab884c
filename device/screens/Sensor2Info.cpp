/*
 * Runs a property page that rebuilds its dependent choice list from each read response and then
 * hands the results to the base page, with no coefficient step afterwards.
 */
#include "device/screens/Sensor2Info.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Sensor2Info, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(Sensor2Info, static_cast<std::int32_t>(Sensor2Info::kTemplateId))

Sensor2Info::Sensor2Info() : CVarnDtmPropertyPage(kTemplateId) {}

void Sensor2Info::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL Sensor2Info::OnInitDialog() {
  // The named local lives until the method returns, so its scope spans the base initialisation; an
  // unnamed temporary would be destroyed at the end of this statement.
  DtmLib::BlockEntryLog trace("Sensor2Info::OnInitDialog");
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void Sensor2Info::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // The list has to hold the new choices before the base call processes the value to be selected.
  _Watches.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
}

}  // namespace dtmvarn
