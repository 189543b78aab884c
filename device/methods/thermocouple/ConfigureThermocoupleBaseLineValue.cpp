/*
 * A plain message step of the method: it is activated, puts its current message on screen, and on
 * Next hands control back to the option page without reading or writing a device item.
 */
#include "device/methods/thermocouple/ConfigureThermocoupleBaseLineValue.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/thermocouple/ThermocoupleSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ConfigureThermocoupleBaseLineValue, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ConfigureThermocoupleBaseLineValue, static_cast<std::int32_t>(thermocouple::kMessageTemplate))

ConfigureThermocoupleBaseLineValue::ConfigureThermocoupleBaseLineValue() : CVarnPDtmMethodPage(thermocouple::kMessageTemplate) {}

BOOL ConfigureThermocoupleBaseLineValue::OnSetActive() {
  const BOOL activated = CVarnPDtmMethodPage::OnSetActive();
  // The label is filled after the base class has activated the page, and the base class's answer
  // is returned whatever the label step did.
  thermocouple::ShowMessageInLabel(*this);
  return activated;
}

int ConfigureThermocoupleBaseLineValue::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ConfigureThermocoupleBaseLineValue::HandleOKBtnClick");
  ActivatePage(thermocouple::kOptionPage);
  return 0;
}

}  // namespace dtmvarn
