// PutAutoModeSTB: the wait page that follows the write of Auto (8) to the
// sensor transducer block. It polls like PutAutoMode, but gives up: after
// the first poll (its configured delay) it polls again at most
// `_RetryCount` times, 5000 ms apart. The count starts at 5 when the page
// is created and is never renewed, so a second showing in the same run has
// only the retries its first showing left. Once Auto was seen or no retry is
// left, it presses Next itself; Next reads the mode once more and shows the
// configured next page for Auto, else "DeviceNotAutoMode" - then the mode
// the block still reports is noted for the method's last page, and the
// method does not end as complete. A read with a
// negative status shows "Abort_On_Builtin_Error_Label" on the abort page.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include <cstdint>

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class PutAutoModeSTB : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(PutAutoModeSTB)

 public:
  static constexpr std::uint8_t kRetries = 5;

  PutAutoModeSTB();
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
  // Reads the block's mode once more for the end page and puts the target found back when the block has not
  // followed (NoteModeOnCancel), then the framework's Cancel.
  void OnBtnCancel() override;
  int HandleOKBtnClick() override;

  std::uint8_t _RetryCount = kRetries;
};

}  // namespace dtmvarn
