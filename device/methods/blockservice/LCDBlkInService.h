// LCDBlkInService: the page that puts the LCD transducer block Auto (8) in the
// block service-state methods. Shown, it names the block (label 2028, key
// "lcd_mode_label1"), disables Next and Cancel, and 2000 ms later writes
// tb2_mode_blk_target and reads tb2_mode_blk_actual up to 30 times; a read
// fails by the item's own status. Target seen: "LCDBlkIsInService" with
// "lcd_in_service_label1", else "LCDBlkIsNotInService" with "lcd_not_in_label1".
// It then stores the tag of the next block (tb3_block_tag) as "blocktag" and shows the result page.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class LCDBlkInService : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(LCDBlkInService)

 public:
  LCDBlkInService();
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
};

}  // namespace dtmvarn
