// ChangeToOOSModeSensorDriftAlert (template 8251): takes the sensor
// transducer block out of service for the drift alert settings. Label 2028
// shows "Change_To_Out_of_Service_Mode_label". Next registers the return to
// Auto ("ReturnToAutoMode") as the abort page, writes the Out of Service
// target and waits for the block as every Out of Service wait page does
// (OutOfServiceWaitPage: Next greyed while it waits, about 12 s at most, then
// the abort page with "Device_is_not_in_Out_of_Service_mode_label"). Out of
// Service leads to the page's configured next page. Only a read with a
// negative status counts as failed.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/generic/ModePages.h"

namespace dtmvarn {

class ChangeToOOSModeSensorDriftAlert : public OutOfServiceWaitPage {
  DECLARE_DYNCREATE(ChangeToOOSModeSensorDriftAlert)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr UINT_PTR kPollTimerId = 0x5C31;

  ChangeToOOSModeSensorDriftAlert() : OutOfServiceWaitPage(kTemplateId, kPollTimerId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
