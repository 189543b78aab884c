/*
 * Drives a block to mode 8 and prepares the wizard for the block after it. Activation shows the
 * current tag and starts the delay; the timer then runs the shared change, which stores the
 * following block's tag before it opens the result page. The two handlers are linked by the timer
 * and by the constant row they share.
 */
#include "device/methods/blockservice/LCDBlkInService.h"

#include "device/methods/blockservice/BlockServiceSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(LCDBlkInService, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(LCDBlkInService, static_cast<std::int32_t>(kBlockServiceTemplateId))

namespace {

// True here means that a poll read whose item status failed does not count as an answer. If no
// read answers, the missed page gives no reported mode as the reason.
constexpr BlockServiceRow kLCDBlkInServiceRow{"LCDBlkInService", L"tb2_mode_blk_target", L"tb2_mode_blk_actual", 8,
                               L"lcd_mode_label1", L"lcd_in_service_label1", L"lcd_not_in_label1",
                               L"LCDBlkIsInService", L"LCDBlkIsNotInService", L"tb3_block_tag", true,
                               "tb2_mode_blk_actual"};

}  // namespace

LCDBlkInService::LCDBlkInService() : CVarnPDtmMethodPage(kBlockServiceTemplateId) {}

BOOL LCDBlkInService::OnSetActive() {
  CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("LCDBlkInService::OnSetActive", [this] {
    ShowBlockServiceMessage(*this, kLCDBlkInServiceRow);
    EnablePageButton(kOkButtonId, FALSE);
    EnablePageButton(kCancelButtonId, FALSE);
    SetDelayInterval(kBlockServiceDelayMs, 0);
    StartDelayTimer();
    // The delay is the page's own: the next activation starts it again, once.
    _DelayInterval = 0;
  });
  return TRUE;
}

void LCDBlkInService::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("LCDBlkInService::OnTimer", [this] { RunBlockServiceChange(*this, kLCDBlkInServiceRow); });
}

}  // namespace dtmvarn
