/*
 * Sets a block to mode 128 after a short delay and moves the wizard on to a result page. The
 * activation handler starts the timer, the timer handler runs the shared change, and both read the
 * same constant row. The wizard variable "blocktag" links this page to the next one: it is read
 * for the messages here, then overwritten with the following block's tag.
 */
#include "device/methods/blockservice/LCDBlkOutOfService.h"

#include "device/methods/blockservice/BlockServiceSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(LCDBlkOutOfService, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(LCDBlkOutOfService, static_cast<std::int32_t>(kBlockServiceTemplateId))

namespace {

// The result text is built before tb3_block_tag is read, so it still names this block although
// "blocktag" has moved on by the time the result page opens.
constexpr BlockServiceRow kLCDBlkOutOfServiceRow{"LCDBlkOutOfService", L"tb2_mode_blk_target", L"tb2_mode_blk_actual", 128,
                               L"lcd_mode_label1", L"lcd_out_of_service_label1", L"lcd_not_out_label1",
                               L"LCDBlkIsOutOfService", L"LCDBlkIsNotOfService", L"tb3_block_tag", false,
                               "tb2_mode_blk_actual"};

}  // namespace

LCDBlkOutOfService::LCDBlkOutOfService() : CVarnPDtmMethodPage(kBlockServiceTemplateId) {}

BOOL LCDBlkOutOfService::OnSetActive() {
  CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("LCDBlkOutOfService::OnSetActive", [this] {
    ShowBlockServiceMessage(*this, kLCDBlkOutOfServiceRow);
    EnablePageButton(kOkButtonId, FALSE);
    EnablePageButton(kCancelButtonId, FALSE);
    SetDelayInterval(kBlockServiceDelayMs, 0);
    StartDelayTimer();
    // The delay is the page's own: the next activation starts it again, once.
    _DelayInterval = 0;
  });
  return TRUE;
}

void LCDBlkOutOfService::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("LCDBlkOutOfService::OnTimer", [this] { RunBlockServiceChange(*this, kLCDBlkOutOfServiceRow); });
}

}  // namespace dtmvarn
