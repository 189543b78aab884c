#include "device/methods/thermocouple/ConfigureThermocoupleBaseLineValue.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/thermocouple/ThermocoupleSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace thermocouple;

IMPLEMENT_DYNCREATE(ConfigureThermocoupleBaseLineValue, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ConfigureThermocoupleBaseLineValue, static_cast<std::int32_t>(kMessageTemplate))

ConfigureThermocoupleBaseLineValue::ConfigureThermocoupleBaseLineValue() : CVarnPDtmMethodPage(kMessageTemplate) {}

BOOL ConfigureThermocoupleBaseLineValue::OnSetActive() {
  const BOOL activated = CVarnPDtmMethodPage::OnSetActive();
  ShowMessageInLabel(*this);
  return activated;
}

int ConfigureThermocoupleBaseLineValue::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ConfigureThermocoupleBaseLineValue::HandleOKBtnClick");
  ActivatePage(kOptionPage);
  return 0;
}

}  // namespace dtmvarn
