/*
 * Ties the class to the MethodTextBoxNoUnit template; HighVariationPage does the work on the
 * "tb3_spm1_" items.
 */
#include "device/methods/spm/EnterThresholdHighVariationForSPM1.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(EnterThresholdHighVariationForSPM1, HighVariationPage)
DTMVARN_REGISTER_PAGE(EnterThresholdHighVariationForSPM1, static_cast<std::int32_t>(MethodTextBoxNoUnit::kTemplateId))

}  // namespace dtmvarn
