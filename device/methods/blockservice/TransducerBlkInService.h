// TransducerBlkInService: the page that puts the sensor transducer block Auto (8) in the
// block service-state methods. Shown, it names the block (label 2028, key
// "transducer_mode_label1"), disables Next and Cancel, and 2000 ms later writes
// tb1_mode_blk_target and reads tb1_mode_blk_actual up to 30 times; a read
// fails by the status of the request. Target seen: "TransducerBlkIsInService" with
// "transducer_in_service_label1", else "TransducerBlkIsNotInService" with "transducer_not_in_auto_label1".
// It then stores the tag of the next block (tb2_block_tag) as "blocktag" and shows the result page.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class TransducerBlkInService : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(TransducerBlkInService)

 public:
  TransducerBlkInService();
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
};

}  // namespace dtmvarn
