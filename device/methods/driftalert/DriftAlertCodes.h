// The device codes and limits the sensor drift alert method compares against.
// Kept free of page code so that the data checks can hold them against the
// list and the range of the items they belong to.
#pragma once

#include <cstdint>

namespace dtmvarn::driftalert {

// The alert mode ("tb1_drift_alert": 1 Disabled, 2 Alert, 3 Alarm) that ends the
// method without threshold and damping.
inline constexpr std::int32_t kAlertModeWithoutSettings = 1;
// The damping in seconds: 0, or kMinimumDamping to kMaximumDamping.
inline constexpr float kMinimumDamping = 0.5f;
inline constexpr float kMaximumDamping = 32.0f;

}  // namespace dtmvarn::driftalert
