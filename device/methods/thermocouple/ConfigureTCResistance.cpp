/*
 * Shows the configured message and, on Next, reads the page's item before opening the option page.
 * The device is only read here, never written.
 */
#include "device/methods/thermocouple/ConfigureTCResistance.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/thermocouple/ThermocoupleSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ConfigureTCResistance, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ConfigureTCResistance, static_cast<std::int32_t>(thermocouple::kMessageTemplate))

ConfigureTCResistance::ConfigureTCResistance() : CVarnPDtmMethodPage(thermocouple::kMessageTemplate) {}

BOOL ConfigureTCResistance::OnSetActive() {
  const BOOL activated = CVarnPDtmMethodPage::OnSetActive();
  thermocouple::ShowMessageInLabel(*this);
  return activated;
}

int ConfigureTCResistance::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ConfigureTCResistance::HandleOKBtnClick");
  // Without an item there is nothing to read: the handler returns 1 and no other page opens.
  if (_ProcessItem.empty()) {
    DTM_LOG_ERROR("ConfigureTCResistance OnInitDialog _ProcessItem Null");
    return 1;
  }
  std::wstring item = _ProcessItem;
  DtmLib::ItemValueResult result;
  const DtmLib::StatusCode answer = ReadItem(item, result);
  // The item's own status counts only when the request itself did not fail. A failure is logged
  // and the option page opens either way, as the value read is not used here.
  if (DtmLib::IsFailedStatus(answer < 0 ? answer : result.GetStatus()))
    DTM_LOG_ERROR("ConfigureTCResistance::HandleOKBtnClick WriteItem Failed");
  ActivatePage(thermocouple::kOptionPage);
  return 0;
}

}  // namespace dtmvarn
