/*
 * Puts a block into mode 8 as one wizard step. Activation shows the message and starts a one-shot
 * delay, and the timer then writes the target, polls the actual mode and opens a result page. Both
 * handlers pass the same constant row to the shared steps, so the block's items, texts and pages
 * are set in one place.
 */
#include "device/methods/blockservice/ADBBlkInService.h"

#include "device/methods/blockservice/BlockServiceSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ADBBlkInService, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ADBBlkInService, static_cast<std::int32_t>(kBlockServiceTemplateId))

namespace {

// The null tag item makes the shared change skip its tag read, so "blocktag" is not overwritten
// here.
constexpr BlockServiceRow kADBBlkInServiceRow{"ADBBlkInService", L"tb3_mode_blk_target", L"tb3_mode_blk_actual", 8,
                               L"adb_mode_label1", L"adb_in_service_label1", L"adb_not_in_label1",
                               L"ADBBlkIsInService", L"ADBBlkIsNotInService", nullptr, false,
                               "tb3_mode_blk_actual"};

}  // namespace

ADBBlkInService::ADBBlkInService() : CVarnPDtmMethodPage(kBlockServiceTemplateId) {}

BOOL ADBBlkInService::OnSetActive() {
  CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("ADBBlkInService::OnSetActive", [this] {
    ShowBlockServiceMessage(*this, kADBBlkInServiceRow);
    EnablePageButton(kOkButtonId, FALSE);
    EnablePageButton(kCancelButtonId, FALSE);
    SetDelayInterval(kBlockServiceDelayMs, 0);
    StartDelayTimer();
    // The delay is the page's own: the next activation starts it again, once.
    _DelayInterval = 0;
  });
  return TRUE;
}

void ADBBlkInService::OnTimer(UINT_PTR timerId) {
  // Any timer other than the page's own delay goes to the base class and starts no write.
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("ADBBlkInService::OnTimer", [this] { RunBlockServiceChange(*this, kADBBlkInServiceRow); });
}

}  // namespace dtmvarn
