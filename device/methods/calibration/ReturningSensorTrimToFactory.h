// ReturningSensorTrimToFactory (template 8247, label 8082, Next created
// disabled): the sensor configuration method shows it after it has written a
// new configuration of a sensor that carries a user trim. The page puts the
// trim of sensor 1, sensor 2 or both back to the factory trim (103), one
// after the other with time for the device between them, then lets the
// sensor configuration go on with the sensor's options.
//
// Steps (the step's timer, then what it does):
//   0 after 2 s: sensor 1 restored (then 10 s), or skipped (1 s)
//   1 sensor 2 named again (3 s), or skipped (1 s)
//   2 sensor 2 restored (then 10 s)
//   3 the sensor configuration goes on (ConfigureSensorWizard::ActivateAdvancedSensorOption)
// A failed write ends the method on the abort page. Each factory trim written
// stays with the configuration and is named on the method's last page if the
// method is given up later (ConfigureSensorWizard::NoteKept).
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ReturningSensorTrimToFactory : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ReturningSensorTrimToFactory)

 public:
  static constexpr UINT kTemplateId = 8247;
  static constexpr int kMessageLabel = 8082;
  static constexpr UINT kStartMilliseconds = 2000;
  static constexpr UINT kAfterWriteMilliseconds = 10000;
  static constexpr UINT kSkipMilliseconds = 1000;
  static constexpr UINT kBeforeSensor2Milliseconds = 3000;

  ReturningSensorTrimToFactory() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;

  bool _revertSensor1 = false;
  bool _revertSensor2 = false;
  int _step = 0;

 private:
  // Writes the factory trim to the sensor's calibration method; false after the abort.
  bool Restore(int sensor);
};

}  // namespace dtmvarn
