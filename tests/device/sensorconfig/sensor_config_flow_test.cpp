// The sensor configuration method from the sensor choice to its end: what it
// writes in which order for an RTD on sensor 1 with the units of its AI
// block, both sensors with user coefficients in either form, and the ends
// of a round (Auto written back, or the loop to the choice).
#include <cmath>

#include "device/methods/generic/MessagePages.h"
#include "device/methods/sensorconfig/AIBlockPages.h"
#include "device/methods/sensorconfig/CoefficientPages.h"
#include "device/methods/sensorconfig/SensorOptionPages.h"
#include "device/methods/sensorconfig/SensorTypePages.h"
#include "platform/win/message.h"
#include "tests/device/sensorconfig/SensorConfigFixture.h"

namespace varn_method_test {
namespace {

using dtmvarn::SelectConfigureSensor;
using std::chrono::milliseconds;

TEST_F(SensorConfigTest, AnRtdOnSensorOneIsConfiguredWithItsAIBlockUnitsAndTheBlockReturnsToAuto) {
  Start();
  ASSERT_EQ(ActiveName(), L"SelectConfigureSensor");
  EXPECT_EQ(AbortList(), std::vector<std::wstring>{L"AbortSendConfigSnsr"});
  Draw("5000_select_sensor.png");
  Pick(SelectConfigureSensor::kSensor1Radio);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"ChangeToOutofServiceMode");
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"Change_To_Out_of_Service_Mode_label"));
  Draw("5000_out_of_service.png");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SelectSensorTypeOne");
  Draw("5000_type.png");
  Enter(dtmvarn::SelectSensorTypeOne::kTypeBox, L"128");
  ASSERT_EQ(ActiveName(), L"SelectSensorConnectionOne");
  Draw("5000_connection.png");
  Enter(dtmvarn::SelectSensorConnectionOne::kConnectionBox, L"2");
  ASSERT_EQ(ActiveName(), L"AdvancedSensorOption");
  Draw("5000_options.png");
  Pick(dtmvarn::AdvancedSensorOption::kOptionsRadio);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"EnterValForSnsrDamping");
  EXPECT_EQ(LabelText(dtmvarn::EnterValForSnsrDamping::kMessageLabel),
            L"Enter the sensor damping in seconds: 0 (off) or 0.9 to 32.");
  Draw("5000_damping.png");
  Enter(dtmvarn::EnterValForSnsrDamping::kEntryBox, L"2");
  ASSERT_EQ(ActiveName(), L"SelectTransientFilter");
  Draw("5000_transient_filter.png");
  Enter(3162, L"1");
  // A resistance sensor on a 2-wire connection: its offset.
  ASSERT_EQ(ActiveName(), L"Enter2WireOffsetValOne");
  Draw("5000_offset.png");
  Enter(3148, L"1.5");
  ASSERT_EQ(ActiveName(), L"SetUnitsForSensors");
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"Do_you_want_to_set_the_units_for_Sensor_1_Label"));
  Draw("5000_units_question.png");
  Pick(dtmvarn::SetUnitsForSensors::kYesRadio);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SearchingForConfiguredAIBlock");
  EXPECT_FALSE(ButtonEnabled(kNext));
  Draw("5000_searching.png");
  const std::size_t searchStart = device_.accesses.size();
  LetTimePass(milliseconds(5100));
  ASSERT_EQ(ActiveName(), L"PutAIBlockOOS");
  // AI block 3 reads sensor 1: blocks 1 and 2 are looked at, block 4 is not.
  const std::vector<std::wstring> log = device_.Log();
  EXPECT_EQ(std::vector<std::wstring>(log.begin() + static_cast<std::ptrdiff_t>(searchStart), log.end()),
            (std::vector<std::wstring>{L"read ai1_channel_enum_AI", L"read ai2_channel_enum_AI",
                                                      L"read ai3_channel_enum_AI", L"read ai3_block_tag"}));
  EXPECT_EQ(Variable(L"target_block"), L"2");
  EXPECT_EQ(LabelText(kMessageLabel),
            L"AI block \"TT-101 AI3\" reads sensor 1. Press Next to put it in Out of Service mode and change its units.");
  Draw("5000_ai_warning.png");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"AIBlockModeChangeWait");
  EXPECT_FALSE(ButtonEnabled(kNext));
  LetTimePass(milliseconds(5100));
  EXPECT_TRUE(ButtonEnabled(kNext));
  EXPECT_EQ(LabelText(kMessageLabel), L"AI block \"TT-101 AI3\" is in Out of Service mode. Press Next to choose its units.");
  Draw("5000_ai_out_of_service.png");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SelectNewUnitsForSensorThree");
  Draw("5000_units.png");
  Enter(dtmvarn::NewUnitsPage::kUnitsBox, L"1002");
  ASSERT_EQ(ActiveName(), L"ReturnBlockToAuto");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"AIBlockModeChangeAutoWait");
  LetTimePass(milliseconds(5100));
  EXPECT_EQ(LabelText(kMessageLabel), L"The units have been changed and AI block \"TT-101 AI3\" has returned to Auto mode.");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"ReturningDeviceToAutoMode");
  Draw("5000_returning_to_auto.png");
  LetTimePass(milliseconds(1100));
  EXPECT_EQ(ActiveName(), L"MethodCompletePage");
  EXPECT_TRUE(AbortList().empty());

  const std::vector<std::wstring> expected = {
      L"tb1_mode_blk_target=128",
      L"tb1_sensor_type_1=128",
      L"tb1_sensor_connection_1=2",  // the connection page's choice
      L"tb1_sensor_connection_1=2",  // the configuration: connection, then type
      L"tb1_sensor_type_1=128",
      L"tb1_primary_value_damping1=2",
      L"tb1_transient_filter=1",
      L"tb1_user_2w_offset1=1.5",
      L"ai3_mode_blk_target=128",
      L"ai3_xd_scale_units_index=1002",
      L"ai3_mode_blk_target=8",
      L"tb1_mode_blk_target=8",
  };
  EXPECT_EQ(device_.Writes(), expected);
  // The ranges and the calibration method of sensor 1 only were read (103: no restore).
  EXPECT_EQ(device_.Reads(L"tb1_sensor_range_1_eu_0_r_1"), 1);
  EXPECT_EQ(device_.Reads(L"tb1_sensor_cal_method_1"), 1);
  EXPECT_EQ(device_.Reads(L"tb1_sensor_cal_method_2"), 0);
  EXPECT_EQ(device_.Text(L"ai3_xd_scale_units_index"), L"1002");
}

TEST_F(SensorConfigTest, ABlockAlreadyOutOfServiceStartsOnTheTypeAndTheRoundLoopsBackToTheChoice) {
  BlockIn(L"tb1", 128);
  Start();
  Pick(SelectConfigureSensor::kSensor2Radio);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SelectSensorTypeTwo");
  Enter(dtmvarn::SelectSensorTypeTwo::kTypeBox, L"108");  // a thermocouple: the user picks the connection
  ASSERT_EQ(ActiveName(), L"SelectSensorConnectionTwo");
  Enter(dtmvarn::SelectSensorConnectionTwo::kConnectionBox, L"2");
  ASSERT_EQ(ActiveName(), L"AdvancedSensorOption");
  Pick(dtmvarn::AdvancedSensorOption::kFinishRadio);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SetUnitsForSensors");
  Pick(dtmvarn::SetUnitsForSensors::kNoRadio);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SelectConfigureSensor");
  // The choice registers the abort method again for the next round.
  EXPECT_EQ(AbortList(), std::vector<std::wstring>{L"AbortSendConfigSnsr"});
  for (const std::wstring& write : device_.Writes()) EXPECT_EQ(write.find(L"tb1_mode_blk_target"), std::wstring::npos);
  Pick(SelectConfigureSensor::kExitRadio);
  Press(kNext);
  // The user's own Exit: the end page opens with that choice, never that the method is complete.
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
  EXPECT_EQ(LabelText(dtmvarn::kMessagePageLabel).rfind(Text(L"Method_Exit_Chosen_label"), 0), 0u);
  EXPECT_TRUE(AbortList().empty());
}

// Both sensors the same, a user-defined sensor in the alpha form from the
// standard platinum coefficients.
TEST_F(SensorConfigTest, BothSensorsWithUserCoefficientsInTheAlphaFormReceiveTheSameConfiguration) {
  Start();
  ChooseSensor(SelectConfigureSensor::kBothRadio);
  ASSERT_EQ(ActiveName(), L"SelectSensorTypeOne");
  Enter(dtmvarn::SelectSensorTypeOne::kTypeBox, L"32768");
  ASSERT_EQ(ActiveName(), L"SelectSensorConnectionOne");
  Enter(dtmvarn::SelectSensorConnectionOne::kConnectionBox, L"3");
  ASSERT_EQ(ActiveName(), L"SelectCoefficientsType");
  Draw("5000_coefficients_type.png");
  Press(kNext);  // alpha delta beta is preselected
  ASSERT_EQ(ActiveName(), L"ABCValuePage");
  Draw("5000_abc_values.png");
  Press(kNext);
  EXPECT_NEAR(DoubleVariable(L"alpha"), 0.0038505, 1e-7);
  EXPECT_NEAR(DoubleVariable(L"delta"), 1.4998, 1e-4);
  EXPECT_NEAR(DoubleVariable(L"beta"), 0.1086, 1e-4);
  ASSERT_EQ(ActiveName(), L"EnterR0ValueOne");
  Draw("5000_r0.png");
  Enter(3159, L"100");
  ASSERT_EQ(ActiveName(), L"EnterAlphaValue");
  Draw("5000_alpha.png");
  // The entries show the converted values; Next takes them as shown.
  const std::pair<const wchar_t*, double> shown[] = {{L"alpha", 0.0038505}, {L"delta", 1.4998}, {L"beta", 0.1086}};
  for (const auto& [item, value] : shown) {
    com::Variant entry;
    ASSERT_EQ(Active()->GetDtmControlValue(item, entry), 1);
    ASSERT_TRUE(SUCCEEDED(entry.ChangeType(VT_R8)));
    EXPECT_NEAR(entry.raw().dblVal, value, value * 1e-3);
    Press(kNext);
  }
  ASSERT_EQ(ActiveName(), L"ABCandAlphaBetaDeltaValuePage");
  Draw("5000_alpha_summary.png");
  // Back to A, B, C to float precision.
  EXPECT_NEAR(DoubleVariable(L"A"), 3.9083e-3, 3.9083e-3 * 1e-5);
  EXPECT_NEAR(DoubleVariable(L"B"), -5.775e-7, 5.775e-7 * 1e-5);
  EXPECT_NEAR(DoubleVariable(L"C"), -4.183e-12, 4.183e-12 * 1e-5);
  device_.accesses.clear();
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"AdvancedSensorOption");
  const std::vector<std::wstring> writes = device_.Writes();
  const std::vector<std::wstring> order = {L"tb1_sensor_config_1_a0_coeff", L"tb1_sensor_config_1_b0_coeff",
                                           L"tb1_sensor_config_1_c0_coeff", L"tb1_sensor_config_1_r0_coeff",
                                           L"tb1_sensor_connection_1",      L"tb1_sensor_type_1",
                                           L"tb1_sensor_connection_2",      L"tb1_sensor_type_2",
                                           L"tb1_sensor_config_2_a0_coeff", L"tb1_sensor_config_2_b0_coeff",
                                           L"tb1_sensor_config_2_c0_coeff", L"tb1_sensor_config_2_r0_coeff"};
  ASSERT_EQ(writes.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(writes[i].substr(0, writes[i].find(L'=')), order[i]);
  EXPECT_EQ(device_.Text(L"tb1_sensor_type_2"), L"32768");
  EXPECT_EQ(device_.Text(L"tb1_sensor_connection_2"), L"3");
  EXPECT_EQ(device_.Text(L"tb1_sensor_config_2_r0_coeff"), L"100");
  // Sensor 2's coefficients are sensor 1's, to float precision.
  for (const wchar_t* c : {L"a0", L"b0", L"c0"}) {
    const std::wstring one = device_.Text(std::wstring(L"tb1_sensor_config_1_") + c + L"_coeff");
    const std::wstring two = device_.Text(std::wstring(L"tb1_sensor_config_2_") + c + L"_coeff");
    EXPECT_NEAR(std::stod(one), std::stod(two), std::fabs(std::stod(one)) * 1e-6);
  }
  // Both sensors' ranges and calibration methods were read.
  EXPECT_EQ(device_.Reads(L"tb1_sensor_cal_method_1"), 1);
  EXPECT_EQ(device_.Reads(L"tb1_sensor_cal_method_2"), 1);
  EXPECT_EQ(device_.Reads(L"tb1_primary_value_range_2_eu_100_r_2"), 1);
}

TEST_F(SensorConfigTest, TheDirectFormWritesEachCoefficientOnItsPageAndRefusesAnEntryThatIsNoNumber) {
  Start();
  ChooseSensor(SelectConfigureSensor::kSensor2Radio);
  Enter(dtmvarn::SelectSensorTypeTwo::kTypeBox, L"32768");
  Enter(dtmvarn::SelectSensorConnectionTwo::kConnectionBox, L"4");  // sensor 2 alone may be 4-wire
  ASSERT_EQ(ActiveName(), L"SelectCoefficientsType");
  Pick(dtmvarn::SelectCoefficientsType::kAbcRadio);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"EnterR0ValueTwo");
  device_.accesses.clear();
  Enter(3160, L"abc");
  EXPECT_EQ(ActiveName(), L"EnterR0ValueTwo");
  EXPECT_TRUE(device_.Writes().empty());
  EXPECT_EQ(device_.boxes.size(), 1u);
  Enter(3160, L"99.5");
  ASSERT_EQ(ActiveName(), L"EnterAValueTwo");
  Draw("5000_a_value.png");
  Enter(3152, L"0.0039");
  ASSERT_EQ(ActiveName(), L"EnterBValueTwo");
  Enter(3155, L"-5.8e-07");
  ASSERT_EQ(ActiveName(), L"EnterCValueTwo");
  Enter(3157, L"-4.2e-12");
  ASSERT_EQ(ActiveName(), L"NewValueOfABCPage");
  Draw("5000_new_abc.png");
  const std::vector<std::wstring> writes = device_.Writes();
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes[0], L"tb1_sensor_config_2_r0_coeff=99.5");
  EXPECT_EQ(writes[1], L"tb1_sensor_config_2_a0_coeff=0.0039");
  EXPECT_EQ(writes[2].substr(0, writes[2].find(L'=')), L"tb1_sensor_config_2_b0_coeff");
  EXPECT_EQ(writes[3].substr(0, writes[3].find(L'=')), L"tb1_sensor_config_2_c0_coeff");
  EXPECT_EQ(device_.Reads(L"tb1_sensor_config_2_r0_coeff"), 1);  // read back for the summary
  EXPECT_EQ(DoubleVariable(L"R0"), 99.5);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"AdvancedSensorOption");
  EXPECT_EQ(device_.Text(L"tb1_sensor_connection_2"), L"4");
  EXPECT_EQ(device_.Text(L"tb1_sensor_type_2"), L"32768");
}

TEST_F(SensorConfigTest, AChangedChoiceOfFormTakesItsOwnPathFromTheR0Page) {
  Start();
  ChooseSensor(SelectConfigureSensor::kSensor1Radio);
  Enter(dtmvarn::SelectSensorTypeOne::kTypeBox, L"32768");
  Enter(dtmvarn::SelectSensorConnectionOne::kConnectionBox, L"3");
  ASSERT_EQ(ActiveName(), L"SelectCoefficientsType");
  Pick(dtmvarn::SelectCoefficientsType::kAbcRadio);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"EnterR0ValueOne");
  EXPECT_EQ(Active()->_NextPage, L"EnterAValueOne");
  // The user goes back and takes the alpha form instead.
  wizard_->ActivatePage(L"SelectCoefficientsType");
  platform::win::PumpPendingMessages();
  Pick(dtmvarn::SelectCoefficientsType::kAlphaRadio);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"ABCValuePage");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"EnterR0ValueOne");
  Enter(3159, L"100");
  EXPECT_EQ(ActiveName(), L"EnterAlphaValue");
}

TEST_F(SensorConfigTest, BothSensorsWithNoBlockOnChannelTwoEndWithTheNoticeForSensorTwo) {
  device_.Set(L"ai4_channel_enum_AI", com::Variant::UI2(5));
  Start();
  ChooseSensor(SelectConfigureSensor::kBothRadio);
  Enter(dtmvarn::SelectSensorTypeOne::kTypeBox, L"128");
  Enter(dtmvarn::SelectSensorConnectionOne::kConnectionBox, L"3");
  Pick(dtmvarn::AdvancedSensorOption::kFinishRadio);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SetUnitsForSensors");
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"Do_you_want_to_set_the_units_for_both_Sensors_Label"));
  Press(kNext);  // Yes is preselected
  LetTimePass(milliseconds(5100));
  ASSERT_EQ(ActiveName(), L"PutAIBlockOOS");
  EXPECT_EQ(Variable(L"snsrNum1"), L"1");
  Press(kNext);
  LetTimePass(milliseconds(5100));
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SelectNewUnitsForSensorThree");
  Enter(dtmvarn::NewUnitsPage::kUnitsBox, L"1000");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"AIBlockModeChangeAutoWait");
  LetTimePass(milliseconds(5100));
  Press(kNext);  // sensor 2's search
  ASSERT_EQ(ActiveName(), L"ShowMessageActivatePage");
  EXPECT_EQ(LabelText(kMessageLabel), L"No AI block reads sensor 2: no units are changed for it.");
  EXPECT_EQ(Variable(L"target_block"), L"99");
  Draw("5000_no_block_sensor2.png");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"ReturningDeviceToAutoMode");
  LetTimePass(milliseconds(1100));
  EXPECT_EQ(ActiveName(), L"MethodCompletePage");
  EXPECT_EQ(device_.Writes().back(), L"tb1_mode_blk_target=8");
}

TEST_F(SensorConfigTest, BothSensorsWithBlocksOnBothChannelsChangeTheUnitsOfBothInTurn) {
  Start();
  ChooseSensor(SelectConfigureSensor::kBothRadio);
  Enter(dtmvarn::SelectSensorTypeOne::kTypeBox, L"128");
  Enter(dtmvarn::SelectSensorConnectionOne::kConnectionBox, L"3");
  Pick(dtmvarn::AdvancedSensorOption::kFinishRadio);
  Press(kNext);
  Press(kNext);  // units: Yes
  LetTimePass(milliseconds(5100));
  for (const wchar_t* page : {L"SelectNewUnitsForSensorThree", L"SelectNewUnitsForSensorFour"}) {
    ASSERT_EQ(ActiveName(), L"PutAIBlockOOS");
    Press(kNext);
    LetTimePass(milliseconds(5100));
    Press(kNext);
    ASSERT_EQ(ActiveName(), page);
    Enter(dtmvarn::NewUnitsPage::kUnitsBox, L"1002");
    Press(kNext);
    LetTimePass(milliseconds(5100));
    Press(kNext);
  }
  EXPECT_EQ(ActiveName(), L"ReturningDeviceToAutoMode");
  EXPECT_EQ(device_.Text(L"ai3_xd_scale_units_index"), L"1002");
  EXPECT_EQ(device_.Text(L"ai4_xd_scale_units_index"), L"1002");
}

}  // namespace
}  // namespace varn_method_test
