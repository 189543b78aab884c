/*
 * Takes a block to mode 128 in two stages joined by a one-shot timer. Activation prepares the page
 * and starts the delay, and the timer handler hands the constant row to the shared change, which
 * writes, polls and picks the result page. The write thus happens in the timer call, not during
 * activation.
 */
#include "device/methods/blockservice/ADBBlkOutOfService.h"

#include "device/methods/blockservice/BlockServiceSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ADBBlkOutOfService, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ADBBlkOutOfService, static_cast<std::int32_t>(kBlockServiceTemplateId))

namespace {

// With 128 as target, reads of 8, 8 and 128 end the poll at the third read and lead to the reached
// page; thirty reads of 8 lead to the missed page.
constexpr BlockServiceRow kADBBlkOutOfServiceRow{"ADBBlkOutOfService", L"tb3_mode_blk_target", L"tb3_mode_blk_actual", 128,
                               L"adb_mode_label1", L"adb_out_of_service_label1", L"adb_not_out_label1",
                               L"ADBBlkIsOutOfService", L"ADBBlkIsNotOfService", nullptr, false,
                               "tb3_mode_blk_actual"};

}  // namespace

ADBBlkOutOfService::ADBBlkOutOfService() : CVarnPDtmMethodPage(kBlockServiceTemplateId) {}

BOOL ADBBlkOutOfService::OnSetActive() {
  CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("ADBBlkOutOfService::OnSetActive", [this] {
    ShowBlockServiceMessage(*this, kADBBlkOutOfServiceRow);
    EnablePageButton(kOkButtonId, FALSE);
    EnablePageButton(kCancelButtonId, FALSE);
    SetDelayInterval(kBlockServiceDelayMs, 0);
    StartDelayTimer();
    // The delay is the page's own: the next activation starts it again, once.
    _DelayInterval = 0;
  });
  return TRUE;
}

void ADBBlkOutOfService::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("ADBBlkOutOfService::OnTimer", [this] { RunBlockServiceChange(*this, kADBBlkOutOfServiceRow); });
}

}  // namespace dtmvarn
