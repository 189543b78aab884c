/*
 * Binds the class to the MethodTextBoxNoUnit template; the inherited TakeValue writes the three
 * "tb3_spm2_" thresholds.
 */
#include "device/methods/spm/EnterThresholdHighVariationForSPM2.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(EnterThresholdHighVariationForSPM2, HighVariationPage)
DTMVARN_REGISTER_PAGE(EnterThresholdHighVariationForSPM2, static_cast<std::int32_t>(MethodTextBoxNoUnit::kTemplateId))

}  // namespace dtmvarn
