/*
 * Puts the class on the MethodTextBoxNoUnit template; its inherited write covers
 * "tb3_spm4_mean_lim" and its two companions.
 */
#include "device/methods/spm/EnterThresholdHighVariationForSPM4.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(EnterThresholdHighVariationForSPM4, HighVariationPage)
DTMVARN_REGISTER_PAGE(EnterThresholdHighVariationForSPM4, static_cast<std::int32_t>(MethodTextBoxNoUnit::kTemplateId))

}  // namespace dtmvarn
