// The block modes the device's rules and method pages write and compare: the
// mode bits of a block's target and actual mode as the transmitter gives them.
#pragma once

#include "platform/win/types.h"

namespace dtmvarn {

inline constexpr LONG kModeOutOfService = 128;
inline constexpr LONG kModeAuto = 8;

}  // namespace dtmvarn
