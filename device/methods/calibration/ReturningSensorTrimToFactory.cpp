/*
 * Runs the factory trim restore as a small state machine driven by one-shot page timers.
 * OnSetActive resets the step and names the first sensor; each OnTimer call then does the work of
 * one step, picks the next step and its delay, and starts the timer again. Restore does the write
 * for one sensor, and a false result ends the sequence because no further timer is started. The
 * two revert flags must be set before the first tick, since the steps branch on them.
 */
#include "device/methods/calibration/ReturningSensorTrimToFactory.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/calibration/CalibrationSteps.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/sensorconfig/ConfigureSensorWizard.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace calibration;

IMPLEMENT_DYNCREATE(ReturningSensorTrimToFactory, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ReturningSensorTrimToFactory,
                      static_cast<std::int32_t>(ReturningSensorTrimToFactory::kTemplateId))

namespace {

constexpr wchar_t kSensor1Text[] = L"Returning_Sensor_1_Trim_to_Factory_Label";
constexpr wchar_t kSensor2Text[] = L"Returning_Sensor_2_Trim_to_Factory_Label";
constexpr wchar_t kRevertingText[] = L"Sensor_trim_reverting_to_Factory_Setting_label";

}  // namespace

BOOL ReturningSensorTrimToFactory::OnSetActive() {
  _DelayInterval = kStartMilliseconds;
  _step = 0;
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("ReturningSensorTrimToFactory::OnSetActive",
             [this] { NameControl(*this, kMessageLabel, _revertSensor1 ? kSensor1Text : kSensor2Text); });
  EnablePageButton(kOkButtonId, FALSE);
  return result;
}

// The kept value is noted only after the device accepted the write, so a failed restore leaves no
// note.
bool ReturningSensorTrimToFactory::Restore(int sensor) {
  const std::wstring item = SensorItem(L"tb1_sensor_cal_method_", sensor);
  if (!DtmLib::IsWrittenStatus(WriteOne(*this, item, com::Variant::Int(kFactoryTrim)))) {
    DTM_LOG_ERROR("ReturningSensorTrimToFactory::OnTimer WriteItem Failed for sensor " << sensor);
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return false;
  }
  // The factory trim stays with the configuration, however the method ends.
  if (auto* wizard = dynamic_cast<ConfigureSensorWizard*>(Wizard()))
    wizard->NoteKept(item, com::Variant::Int(kFactoryTrim));
  NameControl(*this, kMessageLabel, kRevertingText);
  return true;
}

// The timer is killed first because a Windows timer repeats until killed, and a slow write must
// not let a step run twice. With both flags set the writes fall at about 2 s and 15 s (2 + 10 +
// 3), and the page moves on at about 25 s.
void ReturningSensorTrimToFactory::OnTimer(UINT_PTR timerId) {
  KillTimer(timerId);
  RunGuarded("ReturningSensorTrimToFactory::OnTimer", [this] {
    UINT next = 0;
    switch (_step) {
      case 0:
        if (_revertSensor1) {
          if (!Restore(1)) return;
          _step = 1;
          next = kAfterWriteMilliseconds;
        } else {
          _step = _revertSensor2 ? 1 : 3;
          next = kSkipMilliseconds;
        }
        break;
      case 1:
        if (_revertSensor2) {
          // After a restore of sensor 1 the label still shows the reverting text, so the sensor is
          // named anew.
          NameControl(*this, kMessageLabel, kSensor2Text);
          _step = 2;
          next = kBeforeSensor2Milliseconds;
        } else {
          _step = 3;
          next = kSkipMilliseconds;
        }
        break;
      case 2:
        if (!Restore(2)) return;
        _step = 3;
        next = kAfterWriteMilliseconds;
        break;
      default:
        if (auto* wizard = dynamic_cast<ConfigureSensorWizard*>(Wizard())) {
          wizard->ActivateAdvancedSensorOption();
        } else {
          DTM_LOG_ERROR("ReturningSensorTrimToFactory::OnTimer not in the sensor configuration method");
        }
        return;
    }
    StartPageTimer(_DelayTimerId, next);
  });
}

}  // namespace dtmvarn
