/*
 * Registers the class under the MethodTextBoxNoUnit template; channel 3 makes the inherited code
 * address "tb3_spm3_" items.
 */
#include "device/methods/spm/EnterThresholdHighVariationForSPM3.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(EnterThresholdHighVariationForSPM3, HighVariationPage)
DTMVARN_REGISTER_PAGE(EnterThresholdHighVariationForSPM3, static_cast<std::int32_t>(MethodTextBoxNoUnit::kTemplateId))

}  // namespace dtmvarn
