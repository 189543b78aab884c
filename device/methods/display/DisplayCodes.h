// The device codes the display configuration compares and writes. Kept free of
// page code so that the data checks can hold them against the list of the
// units-type items ("tb2_units_type_1" to "tb2_units_type_4").
#pragma once

#include <cstdint>

namespace dtmvarn::display {

// Units types of a display entry: 0 None, 1 Auto (the parameter's own units), 2 Custom.
inline constexpr std::int32_t kUnitsTypeAuto = 1;
// The units type that leads to the entry of custom units.
inline constexpr std::int32_t kUnitsTypeCustom = 2;

}  // namespace dtmvarn::display
