/*
 * Switches the block behind tb1_mode_blk_target to mode 128 without user input. Activation shows
 * the message and arms a delay, and the timer tick then runs the shared change routine. One
 * constant row feeds both steps and holds the items, the target and the labels for either outcome.
 */
#include "device/methods/blockservice/TransducerBlkOutOfService.h"

#include "device/methods/blockservice/BlockServiceSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(TransducerBlkOutOfService, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(TransducerBlkOutOfService, static_cast<std::int32_t>(kBlockServiceTemplateId))

namespace {

constexpr BlockServiceRow kTransducerBlkOutOfServiceRow{"TransducerBlkOutOfService", L"tb1_mode_blk_target", L"tb1_mode_blk_actual", 128,
                               L"transducer_mode_label1", L"transducer_label1", L"transducer_label_not_out_label1",
                               L"TransducerBlkIsOutOfService", L"TransducerBlkIsNotOfService", L"tb2_block_tag", true,
                               "tb1_mode_blk_actual"};

}  // namespace

TransducerBlkOutOfService::TransducerBlkOutOfService() : CVarnPDtmMethodPage(kBlockServiceTemplateId) {}

BOOL TransducerBlkOutOfService::OnSetActive() {
  CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("TransducerBlkOutOfService::OnSetActive", [this] {
    ShowBlockServiceMessage(*this, kTransducerBlkOutOfServiceRow);
    // Both buttons go off before the delay starts, so the user cannot leave through them between
    // the message and the mode write.
    EnablePageButton(kOkButtonId, FALSE);
    EnablePageButton(kCancelButtonId, FALSE);
    SetDelayInterval(kBlockServiceDelayMs, 0);
    StartDelayTimer();
    // The delay is the page's own: the next activation starts it again, once.
    _DelayInterval = 0;
  });
  return TRUE;
}

void TransducerBlkOutOfService::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("TransducerBlkOutOfService::OnTimer", [this] { RunBlockServiceChange(*this, kTransducerBlkOutOfServiceRow); });
}

}  // namespace dtmvarn
