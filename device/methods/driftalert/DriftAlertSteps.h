// Steps the pages of the sensor drift alert method share: the method's names
// (wizard variables, device items, page instances) and small helpers for
// wizard variables, logged device access and entry values.
//
// Home thread: the frame's user-interface thread (the page's).
#pragma once

#include <string>

#include "device/methods/driftalert/DriftAlertCodes.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/CVarnPDtmMethodPage.h"
#include "platform/com/variant.h"

namespace dtmvarn::driftalert {

// Device items.
inline constexpr wchar_t kSensorType1[] = L"tb1_sensor_type_1";
inline constexpr wchar_t kSensorType2[] = L"tb1_sensor_type_2";
inline constexpr wchar_t kSensor1Upper[] = L"tb1_float_Sensor1_Upper";
inline constexpr wchar_t kSensor2Upper[] = L"tb1_float_Sensor2_Upper";
inline constexpr wchar_t kDriftAlert[] = L"tb1_drift_alert";
inline constexpr wchar_t kRangeEnd[] = L"tb1_differential_config_range_eu_100_r_1";
inline constexpr wchar_t kRangeUnits[] = L"tb1_differential_config_range_units_index_r_1";
inline constexpr wchar_t kThreshold[] = L"tb1_drift_alert_thresh";
inline constexpr wchar_t kDamping[] = L"tb1_drift_alert_damping";

// Wizard variables (besides those named like the items above).
inline constexpr wchar_t kTargetModeVariable[] = L"tb1_mode_blk_target";
inline constexpr wchar_t kTargetModeLocal[] = L"tb1_mode_blk_target_local";
inline constexpr wchar_t kInvalidChoice[] = L"invalidChoice";

// Codes the method tests.
inline constexpr LONG kSensorNotUsed = 65534;
// The alert mode that ends the method and the damping limits: DriftAlertCodes.h.

// The feature that tells a write-locked device.
inline constexpr wchar_t kWriteLockFeature[] = L"IsWriteLock";

// Page instance names.
inline constexpr wchar_t kWriteLockPage[] = L"DtmMethodMessage";
inline constexpr wchar_t kDiagnosticPage[] = L"SensorDriftDiagnostic";
inline constexpr wchar_t kBothSensorsNeededPage[] = L"Drift_alert_diagnostic";
inline constexpr wchar_t kChooseAlertPage[] = L"ChooseSensorDriftAlert";
inline constexpr wchar_t kChangeToOutOfServicePage[] = L"ChangeToOOSModeSensorDriftAlert";
inline constexpr wchar_t kMessageAbortPage[] = L"DtmMethodMessageAbort";
inline constexpr wchar_t kEnterThresholdPage[] = L"EnterSensorDriftAlert";
inline constexpr wchar_t kInvalidThresholdPage[] = L"InvalidThresholdSelection";
inline constexpr wchar_t kEnterDampingPage[] = L"EnterDriftAlertDamping";
inline constexpr wchar_t kInvalidDampingPage[] = L"InvalidDampingSelection";
inline constexpr wchar_t kReturnDeviceToAutoPage[] = L"ReturnDeviceToAutoMode";
inline constexpr wchar_t kPutBackPage[] = L"DriftAlertPutBack";

// True for a damping the transmitter takes: 0, or 0.5 to 32 seconds (both ends).
bool IsValidDamping(float seconds);

// The highest threshold the device takes: the end of the differential range,
// or the threshold item's own upper limit when that is lower (the limit the
// message of a refused threshold names).
double ThresholdLimit(CVarnPDtmMethodPage& page);

// What the end page of a method left later says of the drift alert once
// the user's settings are complete and stay: the mode alone (a mode that
// takes no threshold or damping), or the mode with its threshold and damping.
// The mode read back after its write is kept as "drift_alert_written", the
// threshold the device took as "drift_alert_thresh_written".
inline constexpr wchar_t kModeWritten[] = L"drift_alert_written";
inline constexpr wchar_t kThresholdWritten[] = L"drift_alert_thresh_written";
void NoteSettingsKept(CVarnPDtmMethodPage& page, bool withThresholdAndDamping, double damping = 0.0);

// The text of the page that tells a refused threshold: the range the
// threshold must lie in when `threshold` lies outside it (the page refuses
// such a threshold before anything is sent), else that the device refused
// it, naming the item.
std::wstring RefusedThresholdText(CVarnPDtmMethodPage& page, double threshold);
// The same for the damping page: the range of IsValidDamping when `damping`
// lies outside it, else that the device refused it, naming the item.
std::wstring RefusedDampingText(CVarnPDtmMethodPage& page, double damping);
// The sentence of the device's refusal alone, for the page the method ends on.
std::wstring RefusedThresholdNote(CVarnPDtmMethodPage& page, double threshold);
std::wstring RefusedDampingNote(CVarnPDtmMethodPage& page, double damping);
// The stop page's text when the device refuses the alert mode chosen: the
// mode by its entry text and the item it was written to.
std::wstring RefusedModeText(CVarnPDtmMethodPage& page, LONG mode);

// The shared wizard variables and item values (see MethodPageSteps.h),
// logged under this wizard's name.
inline constexpr char kWizardName[] = "ConfigureSensorDriftAlertWizard";
using dtmvarn::SetIntVariable;
inline LONG IntVariable(DtmLib::DtmMethodPage& page, const std::wstring& name) {
  return IntVariableOf(page, name, kWizardName);
}
// A wizard variable as a double; never set, or not a number: 0.
double DoubleVariable(DtmLib::DtmMethodPage& page, const std::wstring& name);
// Keeps a read value as the VT_R4 wizard variable `name` (an empty value
// when it does not convert).
void SetFloatVariable(DtmLib::DtmMethodPage& page, const std::wstring& name, const DtmLib::ItemValue& value);
inline LONG IntOf(const DtmLib::ItemValue& value) { return IntOfLogged(value, kWizardName); }

// The shared logged write and read of the method pages.
using dtmvarn::ReadLogged;
using dtmvarn::WriteLogged;

// The value of the page's data control for `item` as VT_R4. 0 when the page
// has no control for it; -1 when its value is no number; 1 with `value` set.
int EntryAsFloat(CVarnPDtmMethodPage& page, const std::wstring& item, com::Variant& value);

}  // namespace dtmvarn::driftalert
