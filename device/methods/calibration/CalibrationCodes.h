// The device codes the sensor calibration methods compare and write. Kept free
// of page code so that the data checks can hold them against the lists of the
// items they belong to.
#pragma once

#include <cstdint>

namespace dtmvarn::calibration {

// "tb1_sensor_cal_method_N".
inline constexpr std::int32_t kFactoryTrim = 103;
inline constexpr std::int32_t kUserTrim = 104;
// "tb1_calibrator_mode": 1 Off, 2 On.
inline constexpr std::int32_t kCalibratorOff = 1;
inline constexpr std::int32_t kCalibratorOn = 2;

}  // namespace dtmvarn::calibration
