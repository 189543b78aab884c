/*
 * Opens the dialog and hands it to the shared block service start, with a log name and message key
 * of its own.
 */
#include "device/methods/blockservice/ReturnAllToServiceWizard.h"

#include "device/methods/blockservice/BlockServiceStart.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ReturnAllToServiceWizard, DtmLib::DtmMethodWizard)
DTMVARN_REGISTER_PAGE(ReturnAllToServiceWizard, -1)

BOOL ReturnAllToServiceWizard::OnInitDialog() {
  DtmLib::DtmMethodWizard::OnInitDialog();
  StartBlockServiceWizard(*this, "ReturnAllToServiceWizard", L"InServiceMsg");
  return 0;
}

}  // namespace dtmvarn
