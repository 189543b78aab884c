/*
 * Brings a block to mode 8 as a timed wizard step. Activation shows the message and arms a
 * one-shot timer, whose handler runs the shared change: hold the mode found, write the target,
 * poll the actual mode, store the next tag and open the result page. A constant row supplies the
 * items, texts and page names to both handlers.
 */
#include "device/methods/blockservice/ResourceBlkInService.h"

#include "device/methods/blockservice/BlockServiceSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ResourceBlkInService, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ResourceBlkInService, static_cast<std::int32_t>(kBlockServiceTemplateId))

namespace {

// The values are matched to the BlockServiceRow fields by position. Most are plain wide strings,
// so two in swapped order would still compile and lead to the wrong item, text or page.
constexpr BlockServiceRow kResourceBlkInServiceRow{"ResourceBlkInService", L"rb_mode_blk_target", L"rb_mode_blk_actual", 8,
                               L"resource_blk_msg_label1", L"resource_in_label1", L"resource_blk_not_in_service_label1",
                               L"ResourceBlkIsInService", L"ResourceBlkIsNotInService", L"tb1_block_tag", true,
                               "rb_mode_blk_actual"};

}  // namespace

ResourceBlkInService::ResourceBlkInService() : CVarnPDtmMethodPage(kBlockServiceTemplateId) {}

BOOL ResourceBlkInService::OnSetActive() {
  CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("ResourceBlkInService::OnSetActive", [this] {
    ShowBlockServiceMessage(*this, kResourceBlkInServiceRow);
    EnablePageButton(kOkButtonId, FALSE);
    EnablePageButton(kCancelButtonId, FALSE);
    SetDelayInterval(kBlockServiceDelayMs, 0);
    StartDelayTimer();
    // The delay is the page's own: the next activation starts it again, once.
    _DelayInterval = 0;
  });
  return TRUE;
}

void ResourceBlkInService::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("ResourceBlkInService::OnTimer", [this] { RunBlockServiceChange(*this, kResourceBlkInServiceRow); });
}

}  // namespace dtmvarn
