// The thermocouple diagnostic tests' device: a licensed transmitter with two
// type K thermocouples, the diagnostic off on both, the sensor transducer
// block Out of Service, good primary values, and the trigger levels,
// baselines and loop resistances the pages show. Helpers name the items of
// a sensor and compose the texts the pages show.
#pragma once

#include <string>
#include <vector>

#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/thermocouple/ConfigureThermocoupleResistanceWizard.h"
#include "platform/text/checked_format.h"
#include "platform/win/clock.h"
#include "tests/device/methodpages/VarnMethodFixture.h"

namespace tc_method_test {

inline std::wstring TcItem(int sensor, const wchar_t* member) {
  return L"tb1_tc_resistance_snsr" + std::to_wstring(sensor) + L"_" + member;
}

class TcMethodTest : public varn_method_test::VarnMethodTest {
 protected:
  static constexpr int kNext = DtmLib::DtmMethodPage::kOkButtonId;
  static constexpr int kCancel = DtmLib::DtmMethodPage::kCancelButtonId;
  static constexpr int kLabel = 2028;
  static constexpr int kChoiceBox = 4174;
  // The status of a service the device refuses.
  static constexpr DtmLib::StatusCode kRefused = static_cast<DtmLib::StatusCode>(0x80000002u);

  void SetUp() override {
    VarnMethodTest::SetUp();
    device_.Set(L"rb_write_lock", com::Variant::UI1(1));
    for (int sensor : {1, 2}) {
      device_.Set(L"tb1_sensor_type_" + std::to_wstring(sensor), com::Variant::UI2(108));
      device_.Set(sensor == 1 ? L"tb1_float_Sensor1_Upper" : L"tb1_float_Sensor2_Upper", com::Variant::R4(1372.0f));
      device_.Set(TcItem(sensor, L"tc_status"), com::Variant::UI1(sensor == 1 ? 0x20 : 0));
      device_.Set(TcItem(sensor, L"active"), com::Variant::UI1(1));
      device_.Set(TcItem(sensor, L"trigger"), com::Variant::UI1(0));
      device_.Set(TcItem(sensor, L"trigger_level"), com::Variant::R4(sensor == 1 ? 5000.0f : 4500.0f));
      device_.Set(TcItem(sensor, L"baseline_value"), com::Variant::R4(sensor == 1 ? 12.5f : 13.25f));
      device_.Set(TcItem(sensor, L"tc_resistance"), com::Variant::R4(sensor == 1 ? 12.75f : 13.5f));
      device_.Set(L"tb1_primary_value_" + std::to_wstring(sensor) + L"_status", com::Variant::UI1(128));
    }
    device_.Set(L"tb1_mode_blk_target", com::Variant::UI1(128));
    device_.Set(L"tb1_mode_blk_actual", com::Variant::UI1(128));
  }

  void OpenUseCase(const wchar_t* useCase) {
    Open(useCase, RUNTIME_CLASS(dtmvarn::ConfigureThermocoupleResistanceWizard));
  }
  std::wstring Format(const std::wstring& key, std::initializer_list<platform::text::FormatArg> args) const {
    return platform::text::CheckedFormat(Text(key), args);
  }
  // The writes after the wizard's start (which writes both upper values back).
  std::vector<std::wstring> WritesAfterStart() const {
    std::vector<std::wstring> writes = device_.Writes();
    std::vector<std::wstring> rest;
    for (const std::wstring& write : writes)
      if (write.rfind(L"tb1_float_Sensor", 0) != 0) rest.push_back(write);
    return rest;
  }
  std::wstring AbortText() const { return Text(L"Abort_On_Builtin_Error_Label"); }

  // Real time (drawing, pumping) barely moves the clock: times are those of the steps.
  platform::ScopedClockRate slow_{0.001};
};

}  // namespace tc_method_test
