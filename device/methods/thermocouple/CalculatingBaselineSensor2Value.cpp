/*
 * Runs the baseline wait for the second sensor by giving the base page that sensor's items and its
 * own class name for the guarded-step labels.
 */
#include "device/methods/thermocouple/CalculatingBaselineSensor2Value.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(CalculatingBaselineSensor2Value, CalculatingBaselineValue)
DTMVARN_REGISTER_PAGE(CalculatingBaselineSensor2Value, static_cast<std::int32_t>(thermocouple::kMessageTemplate))

CalculatingBaselineSensor2Value::CalculatingBaselineSensor2Value()
    : CalculatingBaselineValue(thermocouple::kSensor2, "CalculatingBaselineSensor2Value") {}

}  // namespace dtmvarn
