/*
 * Makes the page creatable through MFC's runtime class and registers it under the shared question
 * template.
 */
#include "device/methods/simulation/SimulationDisable.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SimulationDisable, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(SimulationDisable, static_cast<std::int32_t>(SimulationQuestionPage::kTemplateId))

}  // namespace dtmvarn
