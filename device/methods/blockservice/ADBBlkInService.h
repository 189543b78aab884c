// ADBBlkInService: the page that puts the advanced diagnostics transducer block Auto (8) in the
// block service-state methods. Shown, it names the block (label 2028, key
// "adb_mode_label1"), disables Next and Cancel, and 2000 ms later writes
// tb3_mode_blk_target and reads tb3_mode_blk_actual up to 30 times; a read
// fails by the status of the request. Target seen: "ADBBlkIsInService" with
// "adb_in_service_label1", else "ADBBlkIsNotInService" with "adb_not_in_label1".
// It then leaves "blocktag" as it is (the last block) and shows the result page.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ADBBlkInService : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ADBBlkInService)

 public:
  ADBBlkInService();
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
};

}  // namespace dtmvarn
