#include "device/methods/reset/MasterResetAck.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(MasterResetAck, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(MasterResetAck, static_cast<std::int32_t>(MasterResetAck::kTemplateId))

// On to the configured next page, whatever the page's finish setting.
int MasterResetAck::HandleOKBtnClick() { return 1; }

}  // namespace dtmvarn
