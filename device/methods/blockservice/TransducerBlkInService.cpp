/*
 * Switches the block behind tb1_mode_blk_target to mode 8 without user input. OnSetActive shows
 * the message and starts a one-shot delay; when that timer fires, OnTimer runs the change. Both
 * steps read the same constant row, so the text shown and the items written and read cannot drift
 * apart.
 */
#include "device/methods/blockservice/TransducerBlkInService.h"

#include "device/methods/blockservice/BlockServiceSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(TransducerBlkInService, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(TransducerBlkInService, static_cast<std::int32_t>(kBlockServiceTemplateId))

namespace {

constexpr BlockServiceRow kTransducerBlkInServiceRow{"TransducerBlkInService", L"tb1_mode_blk_target", L"tb1_mode_blk_actual", 8,
                               L"transducer_mode_label1", L"transducer_in_service_label1", L"transducer_not_in_auto_label1",
                               L"TransducerBlkIsInService", L"TransducerBlkIsNotInService", L"tb2_block_tag", false,
                               "tb1_mode_blk_actual"};

}  // namespace

TransducerBlkInService::TransducerBlkInService() : CVarnPDtmMethodPage(kBlockServiceTemplateId) {}

BOOL TransducerBlkInService::OnSetActive() {
  CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("TransducerBlkInService::OnSetActive", [this] {
    ShowBlockServiceMessage(*this, kTransducerBlkInServiceRow);
    EnablePageButton(kOkButtonId, FALSE);
    EnablePageButton(kCancelButtonId, FALSE);
    SetDelayInterval(kBlockServiceDelayMs, 0);
    StartDelayTimer();
    // The delay is the page's own: the next activation starts it again, once.
    _DelayInterval = 0;
  });
  return TRUE;
}

void TransducerBlkInService::OnTimer(UINT_PTR timerId) {
  // TakeDelayTimer tells the page's own delay from other timers, which go on to the base class;
  // without that branch their ticks would be lost here.
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("TransducerBlkInService::OnTimer", [this] { RunBlockServiceChange(*this, kTransducerBlkInServiceRow); });
}

}  // namespace dtmvarn
