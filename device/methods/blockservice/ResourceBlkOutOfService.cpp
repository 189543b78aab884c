/*
 * Switches a block to mode 128 once a one-shot delay has run out. Activation sets up the page and
 * the timer, and the timer handler gives the constant row to the shared change, which ends by
 * opening the reached or the missed page.
 */
#include "device/methods/blockservice/ResourceBlkOutOfService.h"

#include "device/methods/blockservice/BlockServiceSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ResourceBlkOutOfService, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ResourceBlkOutOfService, static_cast<std::int32_t>(kBlockServiceTemplateId))

namespace {

// The upper-case name at the end goes into the debug line of a failed poll read; the reads
// themselves use the lower-case item.
constexpr BlockServiceRow kResourceBlkOutOfServiceRow{"ResourceBlkOutOfService", L"rb_mode_blk_target", L"rb_mode_blk_actual", 128,
                               L"resource_blk_msg_label1", L"resource_label1", L"resource_blk_not_out_label1",
                               L"ResourceBlkIsOutOfService", L"ResourceBlkIsNotOfService", L"tb1_block_tag", false,
                               "RB_MODE_BLK_ACTUAL"};

}  // namespace

ResourceBlkOutOfService::ResourceBlkOutOfService() : CVarnPDtmMethodPage(kBlockServiceTemplateId) {}

BOOL ResourceBlkOutOfService::OnSetActive() {
  CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("ResourceBlkOutOfService::OnSetActive", [this] {
    ShowBlockServiceMessage(*this, kResourceBlkOutOfServiceRow);
    EnablePageButton(kOkButtonId, FALSE);
    EnablePageButton(kCancelButtonId, FALSE);
    // Has to be set before the timer starts, since it gives the 2000 ms wait.
    SetDelayInterval(kBlockServiceDelayMs, 0);
    StartDelayTimer();
    // The delay is the page's own: the next activation starts it again, once.
    _DelayInterval = 0;
  });
  return TRUE;
}

void ResourceBlkOutOfService::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  // The write and up to thirty reads run inside this one call. If the found mode cannot be held,
  // the change returns before writing and opens no result page.
  RunGuarded("ResourceBlkOutOfService::OnTimer", [this] { RunBlockServiceChange(*this, kResourceBlkOutOfServiceRow); });
}

}  // namespace dtmvarn
