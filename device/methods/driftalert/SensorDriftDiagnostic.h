// SensorDriftDiagnostic (template 8251): the first page of the sensor drift
// alert method; shows its message in label 2028. Next reads both sensor
// types: with a sensor not used (65534) the method goes to
// "Drift_alert_diagnostic" (the alert needs both sensors). Otherwise the
// transducer block's target mode is read and kept as "tb1_mode_blk_target"
// and "tb1_mode_blk_target_local"; a block already out of service goes
// straight to the alert mode ("ChooseSensorDriftAlert"), any other to
// "ChangeToOOSModeSensorDriftAlert".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class SensorDriftDiagnostic : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SensorDriftDiagnostic)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;

  SensorDriftDiagnostic() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
