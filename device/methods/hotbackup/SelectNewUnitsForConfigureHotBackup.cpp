/*
 * Registers this page under template 9608; its runtime class names CVarnPDtmMethodPage because
 * SelectNewUnitsHotBackupPage declares none.
 */
#include "device/methods/hotbackup/SelectNewUnitsForConfigureHotBackup.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SelectNewUnitsForConfigureHotBackup, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(SelectNewUnitsForConfigureHotBackup, static_cast<std::int32_t>(SelectNewUnitsHotBackupPage::kTemplateId))

}  // namespace dtmvarn
