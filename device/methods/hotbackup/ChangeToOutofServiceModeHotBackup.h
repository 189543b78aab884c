// ChangeToOutofServiceModeHotBackup (template 8251): takes the sensor
// transducer block out of service. Next writes the Out of Service target and
// waits for the block as every Out of Service wait page does
// (OutOfServiceWaitPage: Next greyed while it waits, about 12 s at most).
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
  static constexpr UINT_PTR kPollTimerId = 0x5C21;

  ChangeToOutofServiceModeHotBackup() : OutOfServiceWaitPage(kTemplateId, kPollTimerId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;

 protected:
  // Reads the hot backup setting and shows the matching question.
  void OnFollowed() override;
};

}  // namespace dtmvarn
