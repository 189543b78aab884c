/*
 * Runs the shared start with its resource check off, since the block being changed is the resource
 * block itself and must be changeable from any mode.
 */
#include "device/methods/blockmode/ChangeRESModeWizard.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/blockmode/BlockModeSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ChangeRESModeWizard, DtmLib::DtmMethodWizard)
DTMVARN_REGISTER_PAGE(ChangeRESModeWizard, 9608)

BOOL ChangeRESModeWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("ChangeRESModeWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  StartBlockModeWizard(*this, L"rb_mode_blk_actual", false);
  return 0;
}

}  // namespace dtmvarn
