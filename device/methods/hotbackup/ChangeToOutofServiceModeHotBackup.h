// ChangeToOutofServiceModeHotBackup (template 8251): takes the sensor
// transducer block out of service. Next writes the Out of Service target and
// reads the actual mode; until it reads Out of Service the page reads it
// again every 200 ms, 60 times at most (about 12 s, the count is never reset),
// then ends on the abort page with "Device_is_not_in_Out_of_Service_mode_label".
// While it waits, Next is greyed and the page says that it waits.
// Only a read with a negative status counts as failed. Once the block is out
// of service the hot backup setting is read and the matching question shown
// ("HotBackupEnabledAck" or "HotBackupDisabledAck").
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/generic/ModePages.h"

namespace dtmvarn {

class ChangeToOutofServiceModeHotBackup : public OutOfServiceWaitPage {
  DECLARE_DYNCREATE(ChangeToOutofServiceModeHotBackup)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMaxTicks = 60;
  static constexpr UINT_PTR kPollTimerId = 0x5C21;

  ChangeToOutofServiceModeHotBackup() : OutOfServiceWaitPage(kTemplateId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  void OnTimer(UINT_PTR timerId) override;
  // Reads the hot backup setting and shows the matching question.
  int ReadFeatureEnable();

  // Re-polls done; 0 when the page is created, never reset.
  int _TickCount = 0;

 private:
  // Reads the actual mode: 1 Out of Service, 0 not yet, -1 failed (aborted).
  int ReadActualMode(const char* where);
};

}  // namespace dtmvarn
