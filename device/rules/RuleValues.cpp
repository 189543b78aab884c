/*
 * Converts item values to integers or floats and turns a conversion exception into an empty
 * optional, which callers test instead of catching.
 */
#include "device/rules/RuleValues.h"

#include <exception>

namespace dtmvarn::rules {

std::optional<LONG> IntValueOf(const DtmLib::ItemValue& value) noexcept {
  try {
    return value.GetIntValue();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<float> FloatValueOf(const DtmLib::ItemValue& value) noexcept {
  try {
    return value.GetFloatValue();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace dtmvarn::rules
