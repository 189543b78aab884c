// The sensor configuration method (use case 5000) against the device method
// tests' device model: a transmitter with two Pt 100 sensors on 3-wire
// connections on the factory trim, the transducer block in Auto, and four AI
// blocks in Auto on channels 3, 4, 1 and 2 (AI block 3 reads sensor 1, AI
// block 4 sensor 2).
#pragma once

#include <string>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmMethodPage.h"
#include "device/methods/sensorconfig/ConfigureSensorWizard.h"
#include "tests/device/methodpages/VarnMethodFixture.h"

namespace varn_method_test {

// kNext and kCancel come with the device method tests' fixture.
inline constexpr int kMessageLabel = 2028;

class SensorConfigTest : public VarnMethodTest {
 protected:
  void SetUp() override {
    VarnMethodTest::SetUp();
    FillDevice();
  }
  // Closes the method and puts the device model back to its starting state.
  void Fresh() {
    Close();
    device_.values.clear();
    device_.accesses.clear();
    device_.stuckBlocks.clear();
    device_.notKept.clear();
    device_.readStatus.clear();
    device_.writeStatus.clear();
    device_.boxes.clear();
    FillDevice();
  }
  void FillDevice() {
    device_.Set(L"rb_write_lock", com::Variant::UI1(1));  // not locked
    BlockIn(L"tb1", 8);
    for (const wchar_t* n : {L"1", L"2"}) {
      const std::wstring s = n;
      device_.Set(L"tb1_sensor_type_" + s, com::Variant::UI2(128));
      device_.Set(L"tb1_sensor_connection_" + s, com::Variant::UI1(3));
      device_.Set(L"tb1_sensor_range_" + s + L"_eu_0_r_" + s, com::Variant::R4(-200.0f));
      device_.Set(L"tb1_sensor_range_" + s + L"_eu_100_r_" + s, com::Variant::R4(850.0f));
      device_.Set(L"tb1_primary_value_range_" + s + L"_eu_0_r_" + s, com::Variant::R4(-200.0f));
      device_.Set(L"tb1_primary_value_range_" + s + L"_eu_100_r_" + s, com::Variant::R4(850.0f));
      device_.Set(L"tb1_sensor_cal_method_" + s, com::Variant::UI1(103));
      device_.Set(L"tb1_primary_value_damping" + s, com::Variant::R4(0.0f));
      device_.Set(L"tb1_user_2w_offset" + s, com::Variant::R4(0.0f));
      device_.Set(L"tb1_sensor_config_" + s + L"_a0_coeff", com::Variant::R4(3.9083e-3f));
      device_.Set(L"tb1_sensor_config_" + s + L"_b0_coeff", com::Variant::R4(-5.775e-7f));
      device_.Set(L"tb1_sensor_config_" + s + L"_c0_coeff", com::Variant::R4(-4.183e-12f));
      device_.Set(L"tb1_sensor_config_" + s + L"_r0_coeff", com::Variant::R4(100.0f));
    }
    device_.Set(L"tb1_asic_rejection", com::Variant::UI1(0));
    device_.Set(L"tb1_transient_filter", com::Variant::UI1(1));
    const int channels[] = {3, 4, 1, 2};
    for (int block = 1; block <= 4; ++block) {
      const std::wstring ai = L"ai" + std::to_wstring(block);
      device_.Set(ai + L"_channel_enum_AI", com::Variant::UI2(static_cast<USHORT>(channels[block - 1])));
      device_.Set(ai + L"_block_tag", com::Variant::Str(L"  TT-101 AI" + std::to_wstring(block) + L"   "));
      device_.Set(ai + L"_xd_scale_units_index", com::Variant::UI2(1001));
      BlockIn(ai, 8);
    }
  }
  void BlockIn(const std::wstring& block, BYTE mode) {
    device_.Set(block + L"_mode_blk_target", com::Variant::UI1(mode));
    device_.Set(block + L"_mode_blk_actual", com::Variant::UI1(mode));
  }
  void Start() { Open(L"Configure_Sensors", RUNTIME_CLASS(dtmvarn::ConfigureSensorWizard)); }
  // On "SelectConfigureSensor": picks the radio and goes on to the type page
  // (through "ChangeToOutofServiceMode" when the block is not yet out of service).
  void ChooseSensor(int radio) {
    ASSERT_EQ(ActiveName(), L"SelectConfigureSensor");
    Pick(radio);
    Press(kNext);
    if (ActiveName() == L"ChangeToOutofServiceMode") Press(kNext);
  }
  // Starts the method with sensor 1's block kept in Auto whatever is asked,
  // chooses sensor 1 and asks on "ChangeToOutofServiceMode" for Out of Service.
  void AskForOutOfServiceOfAStuckSensorOneBlock() {
    device_.stuckBlocks.insert(L"tb1");
    Start();
    Pick(dtmvarn::SelectConfigureSensor::kSensor1Radio);
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"ChangeToOutofServiceMode");
    Press(kNext);
  }
  // From the start, through both sensors as a 128 type with 3 wires, to the
  // damping entry of the advanced options.
  void WalkToTheDampingEntry() {
    Start();
    ChooseSensor(dtmvarn::SelectConfigureSensor::kBothRadio);
    Enter(3142, L"128");
    Enter(3146, L"3");
    Press(kNext);  // advanced options
    ASSERT_EQ(ActiveName(), L"EnterValForSnsrDamping");
  }
  // From the start, through sensor 1 as a 128 type with 3 wires and the finish
  // option, the units question answered Yes, to the page that waits for AI
  // block 3 to leave Auto.
  void WalkToTheAIBlockWait() {
    Start();
    ChooseSensor(dtmvarn::SelectConfigureSensor::kSensor1Radio);
    Enter(3142, L"128");
    Enter(3146, L"3");
    Pick(dtmvarn::AdvancedSensorOption::kFinishRadio);
    Press(kNext);
    Press(kNext);  // units: Yes
    LetTimePass(std::chrono::milliseconds(5100));
    Press(kNext);  // AI block 3 out of service
    ASSERT_EQ(ActiveName(), L"AIBlockModeChangeWait");
  }
  // Types a value into the entry `box` of the active page and presses Next.
  void Enter(int box, const std::wstring& value) {
    Type(box, value);
    Press(kNext);
  }
  std::wstring Variable(const std::wstring& name) {
    com::Variant value = wizard_->GetWizardVariable(name).GetValue();
    if (FAILED(value.ChangeType(VT_BSTR))) return L"?";
    return com::BstrToWString(value.raw().bstrVal);
  }
  double DoubleVariable(const std::wstring& name) {
    com::Variant value = wizard_->GetWizardVariable(name).GetValue();
    EXPECT_TRUE(SUCCEEDED(value.ChangeType(VT_R8))) << "no number in " << std::string(name.begin(), name.end());
    return value.raw().dblVal;
  }
};

}  // namespace varn_method_test
