// The device codes and status bits the thermocouple diagnostic method compares
// against. Kept free of page code so that the data checks can hold them against
// the lists and the bit items of the device.
#pragma once

#include <cstdint>

namespace dtmvarn::thermocouple {

// "tb1_tc_resistance_snsrN_active": 1 Off, 2 On.
inline constexpr std::int32_t kDiagnosticActive = 2;
inline constexpr std::int32_t kDiagnosticOff = 1;
// Bits of "tb1_tc_resistance_snsrN_tc_status".
inline constexpr std::int32_t kOptionBit = 0x20;       // the device has the diagnostic (sensor 1's status)
inline constexpr std::int32_t kCalculatingBit = 0x08;  // a baseline calculation is running

}  // namespace dtmvarn::thermocouple
