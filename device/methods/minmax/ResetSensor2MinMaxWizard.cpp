#include "device/methods/minmax/ResetSensor2MinMaxWizard.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/minmax/MinMaxSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ResetSensor2MinMaxWizard, DtmLib::DtmMethodWizard)
// The registry answers this wizard with the delay message page's template.
DTMVARN_REGISTER_PAGE(ResetSensor2MinMaxWizard, 8247)

BOOL ResetSensor2MinMaxWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("ResetSensor2MinMaxWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  StartMinMaxWizard(*this, false, UpperReadCheck::kWarningOnLastItem);
  return TRUE;
}

}  // namespace dtmvarn
