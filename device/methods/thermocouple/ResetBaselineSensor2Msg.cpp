#include "device/methods/thermocouple/ResetBaselineSensor2Msg.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace thermocouple;

IMPLEMENT_DYNCREATE(ResetBaselineSensor2Msg, ResetBaselineSensor1Msg)
DTMVARN_REGISTER_PAGE(ResetBaselineSensor2Msg, static_cast<std::int32_t>(kMessageTemplate))

ResetBaselineSensor2Msg::ResetBaselineSensor2Msg()
    : ResetBaselineSensor1Msg(kSensor2, "ResetBaselineSensor2Msg", kCalculatingSensor2Page) {}

}  // namespace dtmvarn
