/*
 * Makes the page creatable through MFC's runtime class and registers it under the shared question
 * template.
 */
#include "device/methods/simulation/SimulationEnable.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SimulationEnable, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(SimulationEnable, static_cast<std::int32_t>(SimulationQuestionPage::kTemplateId))

}  // namespace dtmvarn
