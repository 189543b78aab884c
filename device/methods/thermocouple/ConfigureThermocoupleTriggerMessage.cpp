/*
 * Shows a message and leaves the choice of what follows to a step shared with the trigger level
 * page. That step works from method variables, so the pages that set the sensor choice and the
 * diagnostic's state must have run before Next is pressed here.
 */
#include "device/methods/thermocouple/ConfigureThermocoupleTriggerMessage.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/thermocouple/ThermocoupleSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ConfigureThermocoupleTriggerMessage, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ConfigureThermocoupleTriggerMessage, static_cast<std::int32_t>(thermocouple::kMessageTemplate))

ConfigureThermocoupleTriggerMessage::ConfigureThermocoupleTriggerMessage() : CVarnPDtmMethodPage(thermocouple::kMessageTemplate) {}

BOOL ConfigureThermocoupleTriggerMessage::OnSetActive() {
  const BOOL activated = CVarnPDtmMethodPage::OnSetActive();
  thermocouple::ShowMessageInLabel(*this);
  return activated;
}

int ConfigureThermocoupleTriggerMessage::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ConfigureThermocoupleTriggerMessage::HandleOKBtnClick");
  // No ActivatePage follows, because the shared step changes the page itself.
  thermocouple::ShowTriggerLevelMessage(*this, "ConfigureThermocoupleTriggerMessage");
  return 0;
}

}  // namespace dtmvarn
