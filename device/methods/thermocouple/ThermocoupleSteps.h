// What the pages of the thermocouple degradation diagnostic share: the device
// items of each sensor, the wizard variables the pages hand on, the codes the
// device uses, the page names the pages go to, and the steps several pages
// take - reading a choice, writing one sensor's item or both, the wait for a
// baseline calculation and the trigger-level message.
//
// Waiting for a baseline calculation: the device sets bit 0x08 of a sensor's
// diagnostic status while it calculates. A page that waits polls one round
// every kBaselinePollMs of clock time from its window timer, so the window
// stays responsive, and gives up after kBaselinePollLimitMs with
// "Baseline_Calculation_Timeout_label" on the abort page (a device that never
// clears the bit must not hang the method).
//
// Texts: the format texts of the language file go through the checked
// formatter with exactly the arguments below; a text whose conversions do
// not fit is shown as written (and logged).
//
// Home thread: the frame's user-interface thread (the page's).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/thermocouple/ThermocoupleCodes.h"
#include "device/pages/CVarnPDtmMethodPage.h"
#include "device/rules/FeaturePredicates.h"
#include "platform/com/variant.h"
#include "platform/text/checked_format.h"

namespace dtmvarn::thermocouple {

// The items of one sensor.
struct SensorItems {
  const wchar_t* type;
  const wchar_t* upper;
  const wchar_t* status;
  const wchar_t* active;
  const wchar_t* trigger;
  const wchar_t* triggerLevel;
  const wchar_t* baseline;
  const wchar_t* resistance;
  const wchar_t* primaryStatus;
};
inline constexpr SensorItems kSensor1{L"tb1_sensor_type_1",
                                      L"tb1_float_Sensor1_Upper",
                                      L"tb1_tc_resistance_snsr1_tc_status",
                                      L"tb1_tc_resistance_snsr1_active",
                                      L"tb1_tc_resistance_snsr1_trigger",
                                      L"tb1_tc_resistance_snsr1_trigger_level",
                                      L"tb1_tc_resistance_snsr1_baseline_value",
                                      L"tb1_tc_resistance_snsr1_tc_resistance",
                                      L"tb1_primary_value_1_status"};
inline constexpr SensorItems kSensor2{L"tb1_sensor_type_2",
                                      L"tb1_float_Sensor2_Upper",
                                      L"tb1_tc_resistance_snsr2_tc_status",
                                      L"tb1_tc_resistance_snsr2_active",
                                      L"tb1_tc_resistance_snsr2_trigger",
                                      L"tb1_tc_resistance_snsr2_trigger_level",
                                      L"tb1_tc_resistance_snsr2_baseline_value",
                                      L"tb1_tc_resistance_snsr2_tc_resistance",
                                      L"tb1_primary_value_2_status"};
// Sensor 1 for 1, sensor 2 for any other number.
inline const SensorItems& SensorItemsOf(LONG sensor) { return sensor == 1 ? kSensor1 : kSensor2; }

inline constexpr wchar_t kActualMode[] = L"tb1_mode_blk_actual";

// Device codes (a sensor not used: kSensorNotUsed of the device rules).
// The list codes and status bits: ThermocoupleCodes.h.
inline constexpr LONG kAutoMode = 8;
// A primary-value status from this value on (Uncertain or Good) has a trigger level and baseline to show.
inline constexpr LONG kUsableQuality = 64;

// Wizard variables.
inline constexpr wchar_t kConfigBoth[] = L"configBoth";
inline constexpr wchar_t kSensorNumber[] = L"snsrNum";
inline constexpr wchar_t kTcActive[] = L"tcActive";

// Page instance names.
inline constexpr wchar_t kWriteLockPage[] = L"DtmMethodMessageWriteLock";
inline constexpr wchar_t kNotLicensedPage[] = L"NotLicensed";
inline constexpr wchar_t kOptionPage[] = L"ConfigureThremocoupleOption";
inline constexpr wchar_t kSensor1NotThermocouplePage[] = L"Sensor1Thermocouple";
inline constexpr wchar_t kSensor2NotThermocouplePage[] = L"Sensor2Thermocouple";
inline constexpr wchar_t kSensor1StatusPage[] = L"Sensor1Status";
inline constexpr wchar_t kSensor2StatusPage[] = L"Sensor2Status";
inline constexpr wchar_t kBothStatusPage[] = L"Sensor3Status";
inline constexpr wchar_t kBothTriggerPage[] = L"ConfigureThermocoupleTriggerLevel";
inline constexpr wchar_t kSensor1TriggerPage[] = L"ConfigureThermocoupleTriggerLevelsnsr1";
inline constexpr wchar_t kSensor2TriggerPage[] = L"ConfigureThermocoupleTriggerLevelsnsr2";
inline constexpr wchar_t kDisabledMessagePage[] = L"ConfigureThremocoupleMessage";
inline constexpr wchar_t kBaseLineValuePage[] = L"ConfigureThermocoupleBaseLineValue";
inline constexpr wchar_t kMethodMessagePage[] = L"DtmMethodMessage";
inline constexpr wchar_t kCalculatingSensor1Page[] = L"CalculatingBaselineValue";
inline constexpr wchar_t kCalculatingSensor2Page[] = L"CalculatingBaselineSensor2Value";
inline constexpr wchar_t kBaselineResultPage[] = L"Sensor1BaselineValue";
inline constexpr wchar_t kNotRunningPage[] = L"DiagnosticNotRunningMsg";

// Language keys.
inline constexpr wchar_t kTimeoutKey[] = L"Baseline_Calculation_Timeout_label";
inline constexpr wchar_t kCalculatingKey[] = L"calculating_baseline_label";
inline constexpr wchar_t kCalculatedKey[] = L"baseline_calculated_label";

// Templates and controls.
inline constexpr UINT kMessageTemplate = 8251;
inline constexpr int kMessageLabel = 2028;
inline constexpr UINT kOptionTemplate = 8334;
inline constexpr UINT kChoiceTemplate = 4133;
inline constexpr UINT kTriggerTemplate = 9641;
inline constexpr int kChoiceLabel = 4173;
inline constexpr int kChoiceBox = 4174;

// Waits (clock time).
inline constexpr UINT kBaselinePollMs = 1000;
inline constexpr std::uint64_t kBaselinePollLimitMs = 600'000;
inline constexpr UINT kCalculationStartDelayMs = 5000;
inline constexpr DWORD kResultPauseMs = 3000;
// The poll timer of a waiting page (a page timer: its deactivation stops it).
inline constexpr UINT_PTR kBaselinePollTimerId = 0x7C31;

// False for the sensor types that are no thermocouple (resistance sensors,
// millivolt and ohm inputs, user-defined inputs, a sensor not used).
bool IsThermocouple(LONG type);

// The shared wizard variables and item values (see MethodPageSteps.h),
// logged under this wizard's name.
inline constexpr char kWizardName[] = "ConfigureThermocoupleResistanceWizard";
inline LONG IntOf(const DtmLib::ItemValue& value) { return IntOfLogged(value, kWizardName); }
inline float FloatOf(const DtmLib::ItemValue& value) { return FloatOfLogged(value, kWizardName); }
inline LONG IntVariable(DtmLib::DtmMethodPage& page, const std::wstring& name) {
  return IntVariableOf(page, name, kWizardName);
}
using dtmvarn::SetIntVariable;

// The language text of `key` formatted with `args`.
std::wstring ComposeText(CVarnPDtmMethodPage& page, const std::wstring& key,
                         std::initializer_list<platform::text::FormatArg> args);

// The outcome of reading the page's choice box.
enum class Choice { kNoControl, kNotConvertible, kTaken };
// The value of the control bound to the page's processItem (VT_INT 0 unless
// it gives one) converted to VT_I4.
Choice ReadChoice(CVarnPDtmMethodPage& page, LONG& value);

// Writes `value` as VT_INT: to both sensors' items in one request when `both`,
// else to sensor `sensor`'s. Both results are checked; a failed one ends the
// method through ShowAbortMessageReturnToAuto with
// "Abort_On_Builtin_Error_Label" and answers false. `taken`, when given, gets
// the sensors whose item the device took (bit 1 sensor 1, bit 2 sensor 2);
// `refused`, when given, those whose item the device refused or did not
// answer (a sensor in neither was put back or not sent with the change).
// Once the device took an item, the abort page "ReturnToNormalCal" (the
// device keeps the settings written so far) is registered: a way out before
// the first write the device took has nothing to say of them.
bool WriteSensorItem(CVarnPDtmMethodPage& page, const char* where, const wchar_t* SensorItems::*member, bool both,
                     LONG sensor, LONG value, LONG* taken = nullptr, LONG* refused = nullptr);

// What the end page of a method left before it completes says of each
// sensor the user set up (a note of its own per sensor and setting, which a
// later write replaces): the diagnostic switched on or off stays so; the
// trigger written stays; a setting the device refused keeps the one it had;
// a setting put back or not sent because the change was not taken whole
// keeps the one it had too, without being called refused. `sensors` as
// `taken` above.
void NoteActiveKept(CVarnPDtmMethodPage& page, LONG sensors, LONG active);
void NoteTriggerKept(CVarnPDtmMethodPage& page, LONG sensors, LONG trigger);
void NoteRefused(CVarnPDtmMethodPage& page, LONG sensors, bool trigger);
void NoteNotKept(CVarnPDtmMethodPage& page, LONG sensors, bool trigger);
// The baseline reset of `sensor` wrote `active` to its diagnostic: off
// (1) leaves it off until the second write, on (2) reset the baseline.
void NoteResetStep(CVarnPDtmMethodPage& page, LONG sensor, LONG active);
// The sensors a write of `both` or `sensor` is meant for (bits as `taken`).
inline LONG SensorsOf(bool both, LONG sensor) { return both ? 3 : (sensor == 1 ? 1 : 2); }

// Reads `items` in one request; a failure (of the request or of one item)
// is shown with ShowAbortErrorCode and answers false.
bool ReadAllOrAbort(CVarnPDtmMethodPage& page, DtmLib::ItemCollection& items,
                    DtmLib::ItemValueResultCollection& results);

// The trigger-level message: primary-value status, trigger level and
// baseline to "ConfigureThermocoupleBaseLineValue" (or, with the diagnostic
// off, "ConfigureThremocoupleMessage"). `pageClass` names the page in the log.
void ShowTriggerLevelMessage(CVarnPDtmMethodPage& page, const char* pageClass);

// The wait of the trigger-level page for the baseline calculation of the
// sensors chosen (both, or "snsrNum"). Start() runs the first round at once;
// while a calculation runs the page's poll timer brings the next rounds
// (OnPollTimer), and the page's prompt (label 4173) says that it waits for
// the device's baseline, with the live loop resistance. When it has ended the resistances go to "DtmMethodMessage",
// which follows a pause of kResultPauseMs.
class BaselineWait {
 public:
  void Start(CVarnPDtmMethodPage& page);
  // True when `timerId` was this wait's timer (its round has then run).
  bool OnPollTimer(CVarnPDtmMethodPage& page, UINT_PTR timerId);
  // The page left: no further round.
  void Stop(CVarnPDtmMethodPage& page);
  bool Waiting() const { return waiting_; }

 private:
  void Round(CVarnPDtmMethodPage& page);
  bool waiting_ = false;
  std::uint64_t startedMs_ = 0;
};

// The poll of a calculation page for one sensor's new baseline, one round
// per timer tick (the first tick is the page's delay).
class BaselinePoll {
 public:
  explicit BaselinePoll(const SensorItems& sensor) : sensor_(sensor) {}
  // Called on activation: the limit counts from the next round on.
  void Begin() { started_ = false; }
  // One round: status and resistance, the live resistance in label 2028;
  // then the next tick, the abort page after the limit, or the new baseline
  // on "Sensor1BaselineValue".
  void Round(CVarnPDtmMethodPage& page);

 private:
  const SensorItems& sensor_;
  bool started_ = false;
  std::uint64_t startedMs_ = 0;
};

// The message-page activation: label 2028 shows the page's message.
void ShowMessageInLabel(CVarnPDtmMethodPage& page);
// Disables a page's Next and Cancel.
void DisableNextAndCancel(CVarnPDtmMethodPage& page);

}  // namespace dtmvarn::thermocouple
