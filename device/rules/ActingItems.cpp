#include "device/rules/ActingItems.h"

#include <array>

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"
#include "CoreLib/DtmLib/UploadDownload/DownloadItems.h"
#include "CoreLib/DtmLib/Utilities.h"

namespace dtmvarn {
namespace {

// The items whose write acts though their definition does not say so.
constexpr std::array kActingByName{
    // Written, a sensor's calibration method restores the factory trim or
    // starts the user's; the calibrator mode starts or ends the active
    // calibrator's run.
    L"tb1_sensor_cal_method_1", L"tb1_sensor_cal_method_2", L"tb1_calibrator_mode",
    // The entries a method writes as a step of its procedure, each write part
    // of what it does on the device whatever the device held: the trend
    // scales' upper values a method sets at its start, the calibration unit
    // a trim is taken in, the two-wire offsets, and what the set-up of a
    // statistical process monitor writes between switching the monitors off
    // and on (the monitoring cycle, the verification bypass, the limits).
    L"tb1_float_Sensor1_Upper", L"tb1_float_Sensor2_Upper", L"tb1_cal_unit_1", L"tb1_cal_unit_2",
    L"tb1_user_2w_offset1", L"tb1_user_2w_offset2", L"tb3_spm_monitoring_cycle", L"tb3_spm_bypass_verification",
    L"tb3_spm1_mean_lim", L"tb3_spm1_low_dynamics_lim", L"tb3_spm1_high_variation_lim", L"tb3_spm2_mean_lim",
    L"tb3_spm2_low_dynamics_lim", L"tb3_spm2_high_variation_lim", L"tb3_spm3_mean_lim", L"tb3_spm3_low_dynamics_lim",
    L"tb3_spm3_high_variation_lim", L"tb3_spm4_mean_lim", L"tb3_spm4_low_dynamics_lim", L"tb3_spm4_high_variation_lim"};

}  // namespace

bool ActsWhenWritten(const std::wstring& itemName, const DtmLib::ConfigurationElementDefinition* definition) {
  for (const wchar_t* name : kActingByName)
    if (itemName == name) return true;
  if (definition == nullptr) return false;
  if (DtmLib::IsCommandItem(definition)) return true;
  const DtmLib::XmlNode node = definition->GetXmlNode();
  return !node.isNull() && !DtmLib::TrimString(node.getAttribute(L"writeNeeds").value_or(L"")).empty();
}

}  // namespace dtmvarn
