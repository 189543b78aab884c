/*
 * Registers the units page of AI block 1 under template 9608, with its behaviour inherited from
 * SelectNewUnitsHotBackupPage.
 */
#include "device/methods/hotbackup/SelectNewUnitsForHotBackupOne.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SelectNewUnitsForHotBackupOne, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(SelectNewUnitsForHotBackupOne, static_cast<std::int32_t>(SelectNewUnitsHotBackupPage::kTemplateId))

}  // namespace dtmvarn
