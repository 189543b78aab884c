/*
 * Registers the units page of AI block 3 under template 9608, with its behaviour inherited from
 * SelectNewUnitsHotBackupPage.
 */
#include "device/methods/hotbackup/SelectNewUnitsForHotBackupThree.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SelectNewUnitsForHotBackupThree, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(SelectNewUnitsForHotBackupThree, static_cast<std::int32_t>(SelectNewUnitsHotBackupPage::kTemplateId))

}  // namespace dtmvarn
