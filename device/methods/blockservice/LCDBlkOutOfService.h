// LCDBlkOutOfService: the page that puts the LCD transducer block Out of Service (128) in the
// block service-state methods. Shown, it names the block (label 2028, key
// "lcd_mode_label1"), disables Next and Cancel, and 2000 ms later writes
// tb2_mode_blk_target and reads tb2_mode_blk_actual up to 30 times; a read
// fails by the status of the request. Target seen: "LCDBlkIsOutOfService" with
// "lcd_out_of_service_label1", else "LCDBlkIsNotOfService" with "lcd_not_out_label1".
// It then stores the tag of the next block (tb3_block_tag) as "blocktag" and shows the result page.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class LCDBlkOutOfService : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(LCDBlkOutOfService)

 public:
  LCDBlkOutOfService();
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
};

}  // namespace dtmvarn
