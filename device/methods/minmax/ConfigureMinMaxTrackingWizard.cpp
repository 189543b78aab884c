/*
 * Runs the base wizard's start and then the shared min/max start, which also reads the
 * thermocouple status here. Its result needs no check: on false the write-lock or abort page is
 * already showing.
 */
#include "device/methods/minmax/ConfigureMinMaxTrackingWizard.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/minmax/MinMaxSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ConfigureMinMaxTrackingWizard, DtmLib::DtmMethodWizard)
DTMVARN_REGISTER_PAGE(ConfigureMinMaxTrackingWizard, -1)

BOOL ConfigureMinMaxTrackingWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("ConfigureMinMaxTrackingWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  StartMinMaxWizard(*this, true, UpperReadCheck::kSignOnly);
  return TRUE;
}

}  // namespace dtmvarn
