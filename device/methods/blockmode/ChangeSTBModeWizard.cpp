/*
 * Opens the mode change of the block read as tb1_mode_blk_actual, whose switch to Auto later waits
 * on PutAutoModeSTB instead of PutAutoMode, after the resource block check.
 */
#include "device/methods/blockmode/ChangeSTBModeWizard.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/blockmode/BlockModeSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ChangeSTBModeWizard, DtmLib::DtmMethodWizard)
DTMVARN_REGISTER_PAGE(ChangeSTBModeWizard, 9608)

BOOL ChangeSTBModeWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("ChangeSTBModeWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  StartBlockModeWizard(*this, L"tb1_mode_blk_actual", true);
  return 0;
}

}  // namespace dtmvarn
