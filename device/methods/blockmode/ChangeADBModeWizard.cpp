/*
 * Starts the mode change for the block behind tb3_mode_blk_actual: after the base dialog setup,
 * the shared start requires the resource block in Auto before it reads this block.
 */
#include "device/methods/blockmode/ChangeADBModeWizard.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/blockmode/BlockModeSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ChangeADBModeWizard, DtmLib::DtmMethodWizard)
DTMVARN_REGISTER_PAGE(ChangeADBModeWizard, 9608)

BOOL ChangeADBModeWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("ChangeADBModeWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  StartBlockModeWizard(*this, L"tb3_mode_blk_actual", true);
  return 0;
}

}  // namespace dtmvarn
