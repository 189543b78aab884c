/*
 * Registers the units page of AI block 2 under template 9608, with its behaviour inherited from
 * SelectNewUnitsHotBackupPage.
 */
#include "device/methods/hotbackup/SelectNewUnitsForHotBackupTwo.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SelectNewUnitsForHotBackupTwo, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(SelectNewUnitsForHotBackupTwo, static_cast<std::int32_t>(SelectNewUnitsHotBackupPage::kTemplateId))

}  // namespace dtmvarn
