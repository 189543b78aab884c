/*
 * Picks one of three texts from the sensor choice kept by the option page and puts it in the label
 * each time the page is activated. Next only changes the page; the device is neither read nor
 * written here.
 */
#include "device/methods/thermocouple/ConfigureThremocoupleMessage.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/thermocouple/ThermocoupleSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ConfigureThremocoupleMessage, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ConfigureThremocoupleMessage, static_cast<std::int32_t>(thermocouple::kMessageTemplate))

ConfigureThremocoupleMessage::ConfigureThremocoupleMessage() : CVarnPDtmMethodPage(thermocouple::kMessageTemplate) {}

BOOL ConfigureThremocoupleMessage::OnSetActive() {
  const BOOL activated = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("ConfigureThremocoupleMessage::OnSetActive", [this] {
    // The test for both has to come first: the option page leaves the sensor number at 1 when both
    // are chosen, so testing the number first would show the text of sensor 1. A number other than
    // 1 gives the text of sensor 2.
    const wchar_t* key = thermocouple::IntVariable(*this, thermocouple::kConfigBoth) == 1 ? L"The_thermocouple_resistance_disabled"
                         : thermocouple::IntVariable(*this, thermocouple::kSensorNumber) == 1
                             ? L"The_thermocouple_resistance_sensor1_disabled"
                             : L"The_thermocouple_resistance_sensor2_disabled";
    NameControl(*this, thermocouple::kMessageLabel, PlainMethodText(*this, key));
  });
  // The activation result was taken before the text was set, so it does not depend on the text.
  return activated;
}

int ConfigureThremocoupleMessage::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ConfigureThremocoupleMessage::HandleOKBtnClick");
  ActivatePage(thermocouple::kOptionPage);
  return 0;
}

}  // namespace dtmvarn
