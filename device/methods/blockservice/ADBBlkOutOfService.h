// ADBBlkOutOfService: the page that puts the advanced diagnostics transducer block Out of Service (128) in the
// block service-state methods. Shown, it names the block (label 2028, key
// "adb_mode_label1"), disables Next and Cancel, and 2000 ms later writes
// tb3_mode_blk_target and reads tb3_mode_blk_actual up to 30 times; a read
// fails by the status of the request. Target seen: "ADBBlkIsOutOfService" with
// "adb_out_of_service_label1", else "ADBBlkIsNotOfService" with "adb_not_out_label1".
// It then leaves "blocktag" as it is (the last block) and shows the result page.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ADBBlkOutOfService : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ADBBlkOutOfService)

 public:
  ADBBlkOutOfService();
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
};

}  // namespace dtmvarn
