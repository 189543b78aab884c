/*
 * Ends the run from a result page: Next drops the modes held for a put-back, then the message
 * page's normal handling goes on.
 */
#include "device/methods/blockservice/BlockServiceDone.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/blockservice/BlockServiceSteps.h"
#include "device/methods/generic/FoundValues.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(BlockServiceDone, DtmMethodMessage)
DTMVARN_REGISTER_PAGE(BlockServiceDone, static_cast<std::int32_t>(kMessagePageTemplate))

int BlockServiceDone::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("BlockServiceDone::HandleOKBtnClick");
  // Comes before the base handler, so nothing is held any more when the wizard moves on.
  ForgetFoundValues(*this, kBlockServicePutBackPage);
  return DtmMethodMessage::HandleOKBtnClick();
}

}  // namespace dtmvarn
