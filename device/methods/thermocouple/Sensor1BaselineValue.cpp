#include "device/methods/thermocouple/Sensor1BaselineValue.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/thermocouple/ThermocoupleSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Sensor1BaselineValue, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(Sensor1BaselineValue, static_cast<std::int32_t>(thermocouple::kMessageTemplate))

Sensor1BaselineValue::Sensor1BaselineValue() : CVarnPDtmMethodPage(thermocouple::kMessageTemplate) {}

BOOL Sensor1BaselineValue::OnSetActive() {
  // Before the base activation: the buttons are set for a method with nothing left to stop.
  ClearAbortMethods();
  const BOOL activated = CVarnPDtmMethodPage::OnSetActive();
  thermocouple::ShowMessageInLabel(*this);
  return activated;
}

int Sensor1BaselineValue::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("Sensor1BaselineValue::HandleOKBtnClick");
  ClearAbortMethods();
  ActivatePage(DtmLib::kMethodCompletePageName);
  return 0;
}

}  // namespace dtmvarn
