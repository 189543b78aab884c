/*
 * Starts the method by handing the shared start routine its first page and the class name used in
 * log lines.
 */
#include "device/methods/blockservice/PutAllOutOfServiceWizard.h"

#include "device/methods/blockservice/BlockServiceStart.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(PutAllOutOfServiceWizard, DtmLib::DtmMethodWizard)
DTMVARN_REGISTER_PAGE(PutAllOutOfServiceWizard, 8247)

BOOL PutAllOutOfServiceWizard::OnInitDialog() {
  DtmLib::DtmMethodWizard::OnInitDialog();
  // Follows the base set-up because it activates a page at once.
  StartBlockServiceWizard(*this, "PutAllOutOfServiceWizard", L"OutOfServiceMsg");
  return 0;
}

}  // namespace dtmvarn
