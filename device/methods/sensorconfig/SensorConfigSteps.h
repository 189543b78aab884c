// Steps the pages of the sensor configuration method share: the wizard
// variables by name, a device read or write that ends the method on the abort
// page ("Abort_On_Builtin_Error_Label") when it fails, texts composed from a
// language key, and the method's codes and names.
//
// Home thread: the frame's user-interface thread (the page's).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/CVarnPDtmMethodPage.h"
#include "device/rules/FeaturePredicates.h"
#include "platform/com/variant.h"
#include "platform/text/checked_format.h"

namespace dtmvarn {

class ConfigureSensorWizard;

namespace sensorconfig {

// Sensor type codes the method tests.
using dtmvarn::kSensorNotUsed;
inline constexpr LONG kUserDefinedSensor = 0x8000;
inline constexpr LONG kMillivoltSensor = 103;
inline constexpr LONG kOhmSensor = 104;
// Sensor connection codes.
inline constexpr LONG kTwoWire = 2;
inline constexpr LONG kFourWire = 4;
inline constexpr LONG kNoConnection = 250;
// The calibration method of a sensor on the factory trim.
inline constexpr LONG kFactoryTrim = 103;

// Wizard variables.
inline constexpr wchar_t kSensorNumber[] = L"snsrNum";
inline constexpr wchar_t kConfigBoth[] = L"configBoth";
inline constexpr wchar_t kOriginalMode[] = L"original_mode";
inline constexpr wchar_t kSensorType[] = L"snsrType";
inline constexpr wchar_t kSensorConnection[] = L"snsrConn";
inline constexpr wchar_t kOhmSensorType[] = L"ohmSnsrType";
inline constexpr wchar_t kConfigChoice[] = L"configChoice";
inline constexpr wchar_t kMinimumDamping[] = L"minDamp";
inline constexpr wchar_t kInvalidChoice[] = L"invalidChoice";
inline constexpr wchar_t kDampingEntry[] = L"actualvalue";
// The damping the device holds for the configured sensor, where the damping entry starts.
inline constexpr wchar_t kPresentDamping[] = L"presentDamping";
inline constexpr wchar_t kSensorNumberOfBlock[] = L"snsrNum1";
inline constexpr wchar_t kTargetBlock[] = L"target_block";

// Device items.
inline constexpr wchar_t kType1[] = L"tb1_sensor_type_1";
inline constexpr wchar_t kType2[] = L"tb1_sensor_type_2";
inline constexpr wchar_t kConnection1[] = L"tb1_sensor_connection_1";
inline constexpr wchar_t kConnection2[] = L"tb1_sensor_connection_2";

// Page instance names.
inline constexpr wchar_t kSelectConfigureSensorPage[] = L"SelectConfigureSensor";
inline constexpr wchar_t kShowMessagePage[] = L"ShowMessageActivatePage";
inline constexpr wchar_t kSensorConnectionSetToPage[] = L"SensorConnectionSetToPage";
inline constexpr wchar_t kSensorTypeSetToPage[] = L"SensorTypeSetToPage";
inline constexpr wchar_t kReturningDeviceToAutoPage[] = L"ReturningDeviceToAutoMode";
inline constexpr wchar_t kAbortSendConfigSnsrPage[] = L"AbortSendConfigSnsr";

// The sensor's type and connection items: sensor 1 for 1, else sensor 2.
inline const wchar_t* TypeItemOf(LONG sensor) { return sensor == 1 ? kType1 : kType2; }
inline const wchar_t* ConnectionItemOf(LONG sensor) { return sensor == 1 ? kConnection1 : kConnection2; }

// The Callendar-Van Dusen coefficient items of a sensor: sensor 1 for 1,
// else sensor 2.
struct SensorCoefficients {
  const wchar_t* a;
  const wchar_t* b;
  const wchar_t* c;
  const wchar_t* r0;
};
inline SensorCoefficients CoefficientsOf(LONG sensor) {
  if (sensor == 1) {
    return {L"tb1_sensor_config_1_a0_coeff", L"tb1_sensor_config_1_b0_coeff", L"tb1_sensor_config_1_c0_coeff",
            L"tb1_sensor_config_1_r0_coeff"};
  }
  return {L"tb1_sensor_config_2_a0_coeff", L"tb1_sensor_config_2_b0_coeff", L"tb1_sensor_config_2_c0_coeff",
          L"tb1_sensor_config_2_r0_coeff"};
}

// The shared wizard variables and item values (see MethodPageSteps.h),
// logged under this wizard's name.
inline constexpr char kWizardName[] = "ConfigureSensorWizard";
inline LONG IntVariable(DtmLib::DtmMethodPage& page, const std::wstring& name) {
  return IntVariableOf(page, name, kWizardName);
}
inline LONG IntOf(const DtmLib::ItemValue& value) { return IntOfLogged(value, kWizardName); }
inline float FloatVariable(DtmLib::DtmMethodPage& page, const std::wstring& name) {
  return FloatVariableOf(page, name, kWizardName);
}
using dtmvarn::SetVariable;

// A synchronous write or read of the page; a failed one (status negative or
// with bit 0x04000000, or no result) ends the method on the abort page with
// "Abort_On_Builtin_Error_Label" and answers false.
bool WriteOrAbort(CVarnPDtmMethodPage& page, const std::wstring& item, const com::Variant& value);
bool ReadOrAbort(CVarnPDtmMethodPage& page, const std::wstring& item, DtmLib::ItemValueResult& result);
// The values one step writes, as one change in one write request, so that the
// device takes all of them or none; `taken` is told of each value the device
// took. True when it took every one; otherwise each one not taken is logged,
// the method ends on the abort page ("Abort_On_Builtin_Error_Label") and the
// answer is false.
bool WriteChangeOrAbort(CVarnPDtmMethodPage& page, const DtmLib::ItemValueCollection& change,
                        const std::function<void(const DtmLib::ItemValue&)>& taken);

// The language text of `key` formatted with `args` (a text whose
// conversions do not fit the arguments is shown as written).
std::wstring ComposeText(CVarnPDtmMethodPage& page, const std::wstring& key,
                         std::initializer_list<platform::text::FormatArg> args);

// A data control's value converted to `type`; false when the page has no
// control for the item or the value does not convert.
bool ControlValueAs(CVarnPDtmMethodPage& page, const std::wstring& item, VARTYPE type, com::Variant& value);


// `text` in a warning box (OK only); Cancel is enabled again.
void ShowWarning(CVarnPDtmMethodPage& page, const std::wstring& text);

// The sensor configuration wizard the page belongs to, or null.
ConfigureSensorWizard* SensorWizardOf(DtmLib::DtmMethodPage& page);

// Sets the message and the next page of the wizard's page `pageName`;
// nothing when the wizard has no such page.
void PreparePage(DtmLib::DtmMethodPage& page, const std::wstring& pageName, const std::wstring& text,
                 const std::wstring& nextPage);

}  // namespace sensorconfig
}  // namespace dtmvarn
