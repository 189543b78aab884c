// Steps the pages of the sensor trim and factory calibration methods share:
// their wizard variables, items and page names, the test for a number's text,
// the units texts of the prompts, the composed prompts, the activation of a
// message page and the rebinding of a data control to the current sensor's
// item when the same page serves the other sensor later in the run.
//
// Home thread: the frame's user-interface thread (the page's).
#pragma once

#include <initializer_list>
#include <string>

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/calibration/CalibrationCodes.h"
#include "device/methods/generic/FoundValues.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/CVarnPDtmMethodPage.h"
#include "platform/com/variant.h"
#include "platform/text/checked_format.h"

namespace dtmvarn::calibration {

// Device codes.
inline constexpr LONG kSensorNotUsed = 0xFFFE;
// The list codes of calibration method and calibrator mode: CalibrationCodes.h.

// Wizard variables.
inline constexpr wchar_t kSensorNumber[] = L"sensorNumber";
inline constexpr wchar_t kSavedTarget[] = L"tb1_mode_blk_target";
inline constexpr wchar_t kSensorType1[] = L"tb1_sensor_type_1";
inline constexpr wchar_t kSensorType2[] = L"tb1_sensor_type_2";
inline constexpr wchar_t kUnitCode[] = L"unitCode";
inline constexpr wchar_t kLowerLimit[] = L"lower_trim_limit";
inline constexpr wchar_t kUpperLimit[] = L"upper_trim_limit";
inline constexpr wchar_t kSensorUnits[] = L"snsrUnits";
inline constexpr wchar_t kCalibratorChoice[] = L"calibChoice";
inline constexpr wchar_t kChoice[] = L"choice";
inline constexpr wchar_t kChoiceBoth[] = L"choiceBoth";
inline constexpr wchar_t kChanged[] = L"_Changed";
inline constexpr wchar_t kChoiceLower[] = L"_ChoiceLower";
inline constexpr wchar_t kLowerReference[] = L"cal_lo_value";
inline constexpr wchar_t kUpperReference[] = L"cal_hi_value";
inline constexpr wchar_t kModeAtStart[] = L"modeblktarget";

// Device items of both sensors.
inline constexpr wchar_t kUpper1[] = L"tb1_float_Sensor1_Upper";
inline constexpr wchar_t kUpper2[] = L"tb1_float_Sensor2_Upper";
inline constexpr wchar_t kCalibratorMode[] = L"tb1_calibrator_mode";
inline constexpr wchar_t kDetailedStatus[] = L"tb1_sensr_detailed_status";

// Page instance names the code activates.
inline constexpr wchar_t kSelectSensorTrimPage[] = L"SelectSensorTrim";
inline constexpr wchar_t kSelecWhichCalibrationPerformPage[] = L"SelecWhichCalibrationPerform";
inline constexpr wchar_t kBeginningLowerTrimPage[] = L"BeginningLoweTrim";
inline constexpr wchar_t kBeginningUpperTrimPage[] = L"BeginningUpperTrim";
inline constexpr wchar_t kReturnToNormalPage[] = L"ReturnToNormal";
inline constexpr wchar_t kReturnDeviceToAutoModePage[] = L"ReturnDeviceToAutoMode";

// Item names of sensor `sensor` (1, anything else is sensor 2).
std::wstring SensorItem(const wchar_t* prefix, LONG sensor, const wchar_t* suffix = L"");
// "tb1_primary_value_range_N_<member>_r_N".
std::wstring RangeItem(LONG sensor, const wchar_t* member);
std::wstring TrimNotDonePage(LONG sensor);
// The sensor's calibration method ("tb1_sensor_cal_method_N") and the units
// of its trim points ("tb1_cal_unit_N").
std::wstring CalMethodItem(LONG sensor);
std::wstring CalUnitItem(LONG sensor);
// Whether a trim point of the sensor was written since its round wrote the
// trim units or its last trim finished ("trim_point_written_N", 1 or 0).
std::wstring TrimPointWrittenVariable(LONG sensor);
// The trims of sensor N that were finished and stay, as points (1 lower, 2
// upper, 3 both): in the whole run ("trim_done_N") and in the round under
// way ("trim_done_round_N", cleared when the round writes its units).
std::wstring TrimDoneVariable(LONG sensor);
std::wstring RoundTrimDoneVariable(LONG sensor);
// The units of the trim points the round wrote for sensor N ("trim_units_N").
std::wstring TrimUnitsVariable(LONG sensor);
// 1 from a finished trim until the next one starts: the trim choice then
// proposes Exit and says the trim is saved.
inline constexpr wchar_t kTrimJustFinished[] = L"trim_just_finished";

// True when the text holds a character other than a digit, "." or "-"; the
// empty text gives false.
bool ContainsNonNumericChar(std::wstring text);

// The shared wizard variables and item values (see MethodPageSteps.h),
// logged under this wizard's name.
inline constexpr char kWizardName[] = "CalibrateSensorWizard";
inline LONG IntVariable(DtmLib::DtmMethodPage& page, const std::wstring& name) {
  return IntVariableOf(page, name, kWizardName);
}
inline float FloatVariable(DtmLib::DtmMethodPage& page, const std::wstring& name) {
  return FloatVariableOf(page, name, kWizardName);
}
using dtmvarn::SetIntVariable;
using dtmvarn::SetVariable;
inline LONG IntOf(const DtmLib::ItemValue& value) { return IntOfLogged(value, kWizardName); }
inline float FloatOf(const DtmLib::ItemValue& value) { return FloatOfLogged(value, kWizardName); }
// The text of a variable's value; empty when it has none.
std::wstring TextOf(const com::Variant& value);

// The localised label of `code` in the enumeration of the item `item` (the
// code as text when the configuration has none).
std::wstring EnumText(CVarnPDtmMethodPage& page, const std::wstring& item, const std::wstring& code);
// The units text of the sensor's range from "snsrUnits".
std::wstring RangeUnitsText(CVarnPDtmMethodPage& page);

// The language text of `key` formatted with `args` (a text whose
// conversions do not fit the arguments is shown as written).
std::wstring Compose(CVarnPDtmMethodPage& page, const std::wstring& key,
                     std::initializer_list<platform::text::FormatArg> args);

// The measured value of a stable-temperature page, "Measured value: 21.50
// degC", and the same page's text for a value that is no number ("not a
// number (degC)"), whichever page shows it first or refreshes it: one text
// for one value. A tiny value is a number (0.00), never "not a number".
std::wstring MeasuredValueText(CVarnPDtmMethodPage& page, const DtmLib::ItemValue& value, const std::wstring& units);

// The prompt of the reference entry of the lower (`upper` false) or upper
// trim: the limits, the range units and the units of the calibration points
// (read from the device).
std::wstring EntryPrompt(CVarnPDtmMethodPage& page, bool upper);

// Sets the message of the wizard's page `pageName` to an already composed
// text and activates it; without such a page nothing changes.
void ShowOnPage(CVarnPDtmMethodPage& page, const std::wstring& pageName, const std::wstring& text);

// The activation of a message page: the framework's, then the message in `labelId`.
BOOL ActivateMessagePage(CVarnPDtmMethodPage& page, int labelId, const char* where);

// Binds the data control `id` to `item`, also after the page bound its
// controls (the control leaves the item it showed). False without such a control.
bool BindDataControl(CVarnPDtmMethodPage& page, int id, const std::wstring& item);

// The start of both calibration methods: reads the two sensor types and
// upper values and writes the upper values back (1 for a sensor that is not
// used). A failure is shown on the abort page with its status; false then.
bool WriteBackUpperValues(DtmLib::DtmMethodWizard& wizard, LONG (&types)[2]);

// A synchronous write of one item; the status of the write (failed when
// negative or with bit 0x04000000). A failed one is logged as
// "Calibration WriteItem Failed" with the item and the status.
DtmLib::StatusCode WriteOne(CVarnPDtmMethodPage& page, const std::wstring& item, const com::Variant& value);

// The abort list a round of the trim starts from: the return to Auto when
// the method took the block out of service, else nothing. A round that ends
// (Exit on the trim choice) leaves this list, so that a Cancel in the next
// round runs that round's undo and then the return to Auto.
void StartFreshRound(CVarnPDtmMethodPage& page);

// ---- the trim undo: the one put-back rule (FoundValues.h) ----

// The values the trim undo of the round gives back, held by the sensor trim
// wizard; null in another method.
FoundValues* TrimFoundValues(CVarnPDtmMethodPage& page);
// The round writes the sensor's trim units: holds the calibration method and
// the trim units the device has now. False when one could not be read: the
// method has ended on the abort page, before anything was written.
bool HoldRound(CVarnPDtmMethodPage& page, LONG sensor);
// A trim point was taken: the undo gives back the factory calibration (the
// calibration the sensor had is gone).
void HoldFactoryTrim(CVarnPDtmMethodPage& page, LONG sensor);
// A trim finished: it stays with its units; a later undo of the round (a
// Cancel before the next point is taken) gives back this user trim.
void KeepFinishedTrim(CVarnPDtmMethodPage& page, LONG sensor);
// The round ends: trim units no trim of the round was made in go back by
// the rule, the rest is let go. False when the device did not take the
// units back (noted for the method's last page, "Trim_undo_refused_label", and in
// the record as a value not taken back).
bool EndRound(CVarnPDtmMethodPage& page, LONG sensor);

// ---- what the end page of a method that does not complete says ----
// Each sensor has a note of its trim and one of its calibration record,
// each under a topic of its own, so that a later step replaces what an
// earlier one said.

// "lower trim", "upper trim" or "lower and upper trim" for the points `points`.
std::wstring TrimPointsText(CVarnPDtmMethodPage& page, LONG points);
// The text of the trim units the round wrote for the sensor.
std::wstring TrimUnitsText(CVarnPDtmMethodPage& page, LONG sensor);
// The note of the sensor's trim: the trims finished in the run stay, with the
// trim units they were made in.
void NoteTrimKept(CVarnPDtmMethodPage& page, LONG sensor);
// The note of the sensor's trim: `text`, which replaces what it said before.
void NoteTrim(CVarnPDtmMethodPage& page, LONG sensor, const std::wstring& text);
// The note of the sensor's calibration record: the first `written` of its
// entries (date, person, location) were written, the others stay as found.
void NoteRecord(CVarnPDtmMethodPage& page, LONG sensor, int written);

}  // namespace dtmvarn::calibration
