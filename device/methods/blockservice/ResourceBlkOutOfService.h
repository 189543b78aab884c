// ResourceBlkOutOfService: the page that puts the resource block Out of Service (128) in the
// block service-state methods. Shown, it names the block (label 2028, key
// "resource_blk_msg_label1"), disables Next and Cancel, and 2000 ms later writes
// rb_mode_blk_target and reads rb_mode_blk_actual up to 30 times; a read
// fails by the status of the request. Target seen: "ResourceBlkIsOutOfService" with
// "resource_label1", else "ResourceBlkIsNotOfService" with "resource_blk_not_out_label1".
// It then stores the tag of the next block (tb1_block_tag) as "blocktag" and shows the result page.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ResourceBlkOutOfService : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ResourceBlkOutOfService)

 public:
  ResourceBlkOutOfService();
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
};

}  // namespace dtmvarn
