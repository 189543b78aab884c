#include "device/methods/thermocouple/ConfigureThremocoupleMessage.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/thermocouple/ThermocoupleSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace thermocouple;

IMPLEMENT_DYNCREATE(ConfigureThremocoupleMessage, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ConfigureThremocoupleMessage, static_cast<std::int32_t>(kMessageTemplate))

ConfigureThremocoupleMessage::ConfigureThremocoupleMessage() : CVarnPDtmMethodPage(kMessageTemplate) {}

BOOL ConfigureThremocoupleMessage::OnSetActive() {
  const BOOL activated = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("ConfigureThremocoupleMessage::OnSetActive", [this] {
    const wchar_t* key = IntVariable(*this, kConfigBoth) == 1 ? L"The_thermocouple_resistance_disabled"
                         : IntVariable(*this, kSensorNumber) == 1
                             ? L"The_thermocouple_resistance_sensor1_disabled"
                             : L"The_thermocouple_resistance_sensor2_disabled";
    NameControl(*this, kMessageLabel, PlainMethodText(*this, key));
  });
  return activated;
}

int ConfigureThremocoupleMessage::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ConfigureThremocoupleMessage::HandleOKBtnClick");
  ActivatePage(kOptionPage);
  return 0;
}

}  // namespace dtmvarn
