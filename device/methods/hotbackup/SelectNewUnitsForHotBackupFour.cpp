/*
 * Registers the units page of AI block 4 under template 9608, with its behaviour inherited from
 * SelectNewUnitsHotBackupPage.
 */
#include "device/methods/hotbackup/SelectNewUnitsForHotBackupFour.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SelectNewUnitsForHotBackupFour, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(SelectNewUnitsForHotBackupFour, static_cast<std::int32_t>(SelectNewUnitsHotBackupPage::kTemplateId))

}  // namespace dtmvarn
