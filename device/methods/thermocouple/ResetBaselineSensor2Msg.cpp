/*
 * Runs the inherited reset steps on sensor 2 by passing the base constructor that sensor's items,
 * calculation page and log name; no step is overridden.
 */
#include "device/methods/thermocouple/ResetBaselineSensor2Msg.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ResetBaselineSensor2Msg, ResetBaselineSensor1Msg)
DTMVARN_REGISTER_PAGE(ResetBaselineSensor2Msg, static_cast<std::int32_t>(thermocouple::kMessageTemplate))

ResetBaselineSensor2Msg::ResetBaselineSensor2Msg()
    : ResetBaselineSensor1Msg(thermocouple::kSensor2, "ResetBaselineSensor2Msg", thermocouple::kCalculatingSensor2Page) {}

}  // namespace dtmvarn
