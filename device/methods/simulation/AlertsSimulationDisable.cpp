/*
 * Defines the run-time class of the simulation question page and registers it under the question
 * template.
 */
#include "device/methods/simulation/AlertsSimulationDisable.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(AlertsSimulationDisable, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(AlertsSimulationDisable, static_cast<std::int32_t>(SimulationQuestionPage::kTemplateId))

}  // namespace dtmvarn
