/*
 * Hands tb2_mode_blk_actual to the shared start once the base dialog is set up; the true argument
 * makes the resource block's mode a precondition for going on.
 */
#include "device/methods/blockmode/ChangeLCDModeWizard.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/blockmode/BlockModeSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ChangeLCDModeWizard, DtmLib::DtmMethodWizard)
DTMVARN_REGISTER_PAGE(ChangeLCDModeWizard, 9608)

BOOL ChangeLCDModeWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("ChangeLCDModeWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  StartBlockModeWizard(*this, L"tb2_mode_blk_actual", true);
  return 0;
}

}  // namespace dtmvarn
