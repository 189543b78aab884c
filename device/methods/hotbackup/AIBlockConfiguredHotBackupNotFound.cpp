/*
 * Showing the page puts up its message; Next first keeps the written configuration, then moves to
 * whichever page EndPageFor picks.
 */
#include "device/methods/hotbackup/AIBlockConfiguredHotBackupNotFound.h"

#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/hotbackup/HotBackupSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(AIBlockConfiguredHotBackupNotFound, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(AIBlockConfiguredHotBackupNotFound,
                      static_cast<std::int32_t>(AIBlockConfiguredHotBackupNotFound::kTemplateId))

BOOL AIBlockConfiguredHotBackupNotFound::OnSetActive() {
  // The base class activates the page first, and its result is returned unchanged: the message
  // step has no say in it.
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("AIBlockConfiguredHotBackupNotFound::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return result;
}

int AIBlockConfiguredHotBackupNotFound::HandleOKBtnClick() {
  // No units to change: the configuration written is the user's.
  hotbackup::KeepConfiguration(*this);
  // The target is worked out at the press, not fixed in the page.
  ActivatePage(hotbackup::EndPageFor(*this));
  return 0;
}

}  // namespace dtmvarn
