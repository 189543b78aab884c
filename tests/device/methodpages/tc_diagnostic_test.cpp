// The thermocouple diagnostic method (use case "Configure_Thermocouple_Resistance")
// against a device model: the start (write lock, upper values, option bit),
// the sensor choice with the types that are no thermocouple, the on/off
// choice for one sensor or both with its read-back, the trigger choice with
// the trigger-level message or the wait for the baseline calculation, the
// failures that end on the abort page, and "Exit".
#include <chrono>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmMethodPage.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/generic/MessagePages.h"
#include "tests/device/methodpages/TcMethodFixture.h"

namespace tc_method_test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kSensor1Radio = 2207;
constexpr int kSensor2Radio = 2208;
constexpr int kBothRadio = 2209;
constexpr int kExitRadio = 2210;

class TcDiagnosticTest : public TcMethodTest {
 protected:
  void Start() { OpenUseCase(L"Configure_Thermocouple_Resistance"); }
  // From the opening page to the on/off page of the radio button picked.
  void ToOnOffPage(int radio) {
    Start();
    ASSERT_EQ(ActiveName(), L"ConfigureTCResistance");
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"ConfigureThremocoupleOption");
    Pick(radio);
    Press(kNext);
  }
  // On: the device keeps 2; the trigger page of the choice follows.
  void ToTriggerPage(int radio) {
    ToOnOffPage(radio);
    Type(kChoiceBox, L"2");
    Press(kNext);
  }
};

TEST_F(TcDiagnosticTest, AWriteLockedDeviceShowsTheLockPageAndIsNeitherReadNorWritten) {
  device_.Set(L"rb_write_lock", com::Variant::UI1(2));
  Start();
  EXPECT_EQ(ActiveName(), L"DtmMethodMessageWriteLock");
  EXPECT_EQ(device_.Reads(L"tb1_sensor_type_1"), 0);
  EXPECT_TRUE(device_.Writes().empty());
}

TEST_F(TcDiagnosticTest, TheStartWritesBothUpperValuesBackWithOneForASensorNotUsed) {
  struct Case {
    int type1;
    int type2;
    std::vector<std::wstring> writes;
  };
  const Case cases[] = {
      {108, 108, {L"tb1_float_Sensor1_Upper=1372", L"tb1_float_Sensor2_Upper=1372"}},
      {108, 65534, {L"tb1_float_Sensor1_Upper=1372", L"tb1_float_Sensor2_Upper=1"}},
      {65534, 108, {L"tb1_float_Sensor1_Upper=1", L"tb1_float_Sensor2_Upper=1372"}},
      {65533, 104, {L"tb1_float_Sensor1_Upper=1372", L"tb1_float_Sensor2_Upper=1372"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type1) + "/" + std::to_string(c.type2));
    device_.accesses.clear();
    device_.Set(L"tb1_float_Sensor1_Upper", com::Variant::R4(1372.0f));
    device_.Set(L"tb1_float_Sensor2_Upper", com::Variant::R4(1372.0f));
    device_.Set(L"tb1_sensor_type_1", com::Variant::UI2(static_cast<USHORT>(c.type1)));
    device_.Set(L"tb1_sensor_type_2", com::Variant::UI2(static_cast<USHORT>(c.type2)));
    Start();
    EXPECT_EQ(ActiveName(), L"ConfigureTCResistance");
    EXPECT_EQ(device_.Writes(), c.writes);
    // One request reads the types, the upper values and sensor 1's status, in that order.
    std::vector<std::wstring> reads;
    for (const auto& access : device_.accesses)
      if (!access.write && access.item != L"rb_write_lock") reads.push_back(access.item);
    ASSERT_GE(reads.size(), 5u);
    EXPECT_EQ(std::vector<std::wstring>(reads.begin(), reads.begin() + 5),
              (std::vector<std::wstring>{L"tb1_sensor_type_1", L"tb1_sensor_type_2", L"tb1_float_Sensor1_Upper",
                                         L"tb1_float_Sensor2_Upper", L"tb1_tc_resistance_snsr1_tc_status"}));
  }
}

TEST_F(TcDiagnosticTest, ADeviceWithoutTheOptionBitShowsNotLicensed) {
  for (int status : {0x00, 0x1F, 0xDF}) {
    SCOPED_TRACE(status);
    device_.Set(TcItem(1, L"tc_status"), com::Variant::UI1(static_cast<BYTE>(status)));
    Start();
    EXPECT_EQ(ActiveName(), L"NotLicensed");
    // The page names the block the method did not move, in the mode the fixture's device holds.
    EXPECT_EQ(LabelText(kLabel),
              L"The device does not have the thermocouple diagnostic option. The method did not change the mode of the "
              L"sensor transducer block: it stays in Out of Service mode. Press Finish to close the method.");
    EXPECT_EQ(ButtonText(kNext), L"Finish");
  }
  device_.Set(TcItem(1, L"tc_status"), com::Variant::UI1(0x28));
  Start();
  EXPECT_EQ(ActiveName(), L"ConfigureTCResistance");
}

TEST_F(TcDiagnosticTest, FailedStartReadsAndWritesEndOnTheAbortPageWithTheStatusText) {
  device_.readStatus[L"tb1_sensor_type_2"] = kRefused;
  Start();
  EXPECT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kLabel), L"Device error 0x80000002");
  EXPECT_TRUE(device_.Writes().empty());

  device_.readStatus.clear();
  device_.writeStatus[L"tb1_float_Sensor2_Upper"] = kRefused;
  Start();
  EXPECT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kLabel), L"Device error 0x80000002");
}

TEST_F(TcDiagnosticTest, SensorTypesThatAreNoThermocoupleAreRefusedOnTheirSensorsPage) {
  const int noThermocouple[] = {104, 128, 129, 130, 131, 132, 133, 148, 32768, 32769, 32771,
                                32772, 32773, 32774, 32775, 32776, 32778, 65534};
  for (int type : noThermocouple) {
    SCOPED_TRACE(type);
    // Sensor 1 alone, sensor 2 alone, and both (sensor 1 is looked at first).
    device_.Set(L"tb1_sensor_type_1", com::Variant::UI2(static_cast<USHORT>(type)));
    device_.Set(L"tb1_sensor_type_2", com::Variant::UI2(108));
    ToOnOffPage(kSensor1Radio);
    EXPECT_EQ(ActiveName(), L"Sensor1Thermocouple");
    ToOnOffPage(kBothRadio);
    EXPECT_EQ(ActiveName(), L"Sensor1Thermocouple");
    device_.Set(L"tb1_sensor_type_2", com::Variant::UI2(static_cast<USHORT>(type)));
    ToOnOffPage(kBothRadio);
    EXPECT_EQ(ActiveName(), L"Sensor1Thermocouple");
    device_.Set(L"tb1_sensor_type_1", com::Variant::UI2(108));
    ToOnOffPage(kBothRadio);
    EXPECT_EQ(ActiveName(), L"Sensor2Thermocouple");
    ToOnOffPage(kSensor2Radio);
    EXPECT_EQ(ActiveName(), L"Sensor2Thermocouple");
  }
  // Thermocouples, the neighbours of the listed codes among them.
  for (int type : {103, 105, 127, 134, 147, 149, 32770, 32777, 32779, 65533}) {
    SCOPED_TRACE(type);
    device_.Set(L"tb1_sensor_type_2", com::Variant::UI2(static_cast<USHORT>(type)));
    ToOnOffPage(kSensor2Radio);
    EXPECT_EQ(ActiveName(), L"Sensor2Status");
  }
  // The refusal page leads back to the choice.
  device_.Set(L"tb1_sensor_type_2", com::Variant::UI2(104));
  ToOnOffPage(kSensor2Radio);
  EXPECT_EQ(LabelText(kLabel), Text(L"TC_Diagnostic_Sensor2_Not_TC_label"));
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"ConfigureThremocoupleOption");
}

TEST_F(TcDiagnosticTest, OnGoesToTheTriggerPageOfTheChoiceAndOffToTheMessageOfTheChoice) {
  struct Case {
    int radio;
    const wchar_t* onOffPage;
    const wchar_t* triggerPage;
    const wchar_t* offKey;
    std::vector<std::wstring> onWrites;
  };
  const Case cases[] = {
      {kSensor1Radio, L"Sensor1Status", L"ConfigureThermocoupleTriggerLevelsnsr1",
       L"The_thermocouple_resistance_sensor1_disabled", {TcItem(1, L"active") + L"=2"}},
      {kSensor2Radio, L"Sensor2Status", L"ConfigureThermocoupleTriggerLevelsnsr2",
       L"The_thermocouple_resistance_sensor2_disabled", {TcItem(2, L"active") + L"=2"}},
      {kBothRadio, L"Sensor3Status", L"ConfigureThermocoupleTriggerLevel", L"The_thermocouple_resistance_disabled",
       {TcItem(1, L"active") + L"=2", TcItem(2, L"active") + L"=2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.onOffPage));
    device_.notKept.clear();
    device_.Set(TcItem(1, L"active"), com::Variant::UI1(1));
    device_.Set(TcItem(2, L"active"), com::Variant::UI1(1));
    ToOnOffPage(c.radio);
    ASSERT_EQ(ActiveName(), c.onOffPage);
    device_.accesses.clear();
    Type(kChoiceBox, L"2");
    Press(kNext);
    EXPECT_EQ(ActiveName(), c.triggerPage);
    EXPECT_EQ(WritesAfterStart(), c.onWrites) << "written by the page alone, once";
    EXPECT_EQ(wizard_->GetWizardVariable(L"tcActive").GetIntValue(), 2);

    // A device that keeps the diagnostic off: the message of the choice, back to the sensor choice.
    device_.Set(TcItem(1, L"active"), com::Variant::UI1(1));
    device_.Set(TcItem(2, L"active"), com::Variant::UI1(1));
    device_.notKept = {TcItem(1, L"active"), TcItem(2, L"active")};
    ToOnOffPage(c.radio);
    Type(kChoiceBox, L"2");
    Press(kNext);
    EXPECT_EQ(ActiveName(), L"ConfigureThremocoupleMessage");
    EXPECT_EQ(LabelText(kLabel), Text(c.offKey));
    EXPECT_EQ(wizard_->GetWizardVariable(L"tcActive").GetIntValue(), 1);
    Press(kNext);
    EXPECT_EQ(ActiveName(), L"ConfigureThremocoupleOption");
  }
}

TEST_F(TcDiagnosticTest, ARefusedWriteOfEitherSensorEndsOnTheAbortPage) {
  // Both sensors: sensor 2's refusal counts as much as sensor 1's, for the on/off and the trigger item.
  for (const wchar_t* member : {L"active", L"trigger"}) {
    for (int sensor : {1, 2}) {
      SCOPED_TRACE(platform::Narrow(member) + std::to_string(sensor));
      device_.writeStatus.clear();
      device_.writeStatus[TcItem(sensor, member)] = kRefused;
      if (std::wstring(member) == L"active") {
        ToOnOffPage(kBothRadio);
        Type(kChoiceBox, L"2");
      } else {
        ToTriggerPage(kBothRadio);
        ASSERT_EQ(ActiveName(), L"ConfigureThermocoupleTriggerLevel");
        Type(kChoiceBox, L"1");
      }
      Press(kNext);
      EXPECT_EQ(ActiveName(), L"AbortOnError");
      EXPECT_EQ(LabelText(kLabel), AbortText());
      // Only a return to Auto would stay: the method ends on the completion page.
      EXPECT_TRUE(AbortList().empty());
      EXPECT_EQ(Active()->_NextPage, L"MethodCompletePage");
    }
  }
  // One sensor, the same.
  device_.writeStatus.clear();
  device_.writeStatus[TcItem(2, L"active")] = kRefused;
  ToOnOffPage(kSensor2Radio);
  Type(kChoiceBox, L"2");
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"AbortOnError");
}

TEST_F(TcDiagnosticTest, AChoiceThatIsNoNumberWarnsAndWritesNothing) {
  for (bool trigger : {false, true}) {
    SCOPED_TRACE(trigger);
    if (trigger) {
      ToTriggerPage(kSensor1Radio);
    } else {
      ToOnOffPage(kSensor1Radio);
    }
    const std::wstring page = ActiveName();
    const std::size_t writes = device_.Writes().size();
    device_.boxes.clear();
    Type(kChoiceBox, L"On at once");
    Press(kNext);
    EXPECT_EQ(ActiveName(), page);
    EXPECT_EQ(device_.Writes().size(), writes);
    ASSERT_EQ(device_.boxes.size(), 1u);
    EXPECT_NE(device_.boxes[0].find(L"Please enter valid data for"), std::wstring::npos) << device_.boxes[0];
    EXPECT_TRUE(ButtonEnabled(kNext));
  }
}

TEST_F(TcDiagnosticTest, OutOfServiceTheTriggerMessageShowsTheLevelAndBaselineOfTheSensorsSet) {
  ToTriggerPage(kSensor2Radio);
  ASSERT_EQ(ActiveName(), L"ConfigureThermocoupleTriggerLevelsnsr2");
  device_.accesses.clear();
  Type(kChoiceBox, L"2");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"ConfigureThermocoupleBaseLineValue");
  // The sensor number twice, its level and its baseline.
  EXPECT_EQ(LabelText(kLabel), Format(L"The_Trigger_Level_for_Sensor", {std::int64_t{2}, 4500.0, std::int64_t{2}, 13.25}));
  EXPECT_NE(LabelText(kLabel).find(L"sensor 2: 4500.00"), std::wstring::npos) << LabelText(kLabel);
  EXPECT_EQ(WritesAfterStart(), (std::vector<std::wstring>{TcItem(2, L"trigger") + L"=2"}));
  Draw("tc_trigger_level_message.png");
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"ConfigureThremocoupleOption");

  ToTriggerPage(kBothRadio);
  Type(kChoiceBox, L"1");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"ConfigureThermocoupleBaseLineValue");
  EXPECT_EQ(LabelText(kLabel), Format(L"The_Trigger_Level_for_Sensor_both", {5000.0, 12.5, 4500.0, 13.25}));
}

TEST_F(TcDiagnosticTest, APrimaryValueStatusBelow64ShowsZeroWithoutReadingLevelOrBaseline) {
  struct Case {
    int radio;
    int status1;
    int status2;
    bool zero;
  };
  const Case cases[] = {{kSensor1Radio, 63, 128, true}, {kSensor1Radio, 64, 0, false},
                        {kBothRadio, 128, 63, true},    {kBothRadio, 63, 128, true},
                        {kBothRadio, 64, 64, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.radio) + ":" + std::to_string(c.status1) + "/" + std::to_string(c.status2));
    device_.Set(L"tb1_primary_value_1_status", com::Variant::UI1(static_cast<BYTE>(c.status1)));
    device_.Set(L"tb1_primary_value_2_status", com::Variant::UI1(static_cast<BYTE>(c.status2)));
    ToTriggerPage(c.radio);
    device_.accesses.clear();
    Type(kChoiceBox, L"2");
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"ConfigureThermocoupleBaseLineValue");
    const bool both = c.radio == kBothRadio;
    const std::wstring expected =
        both ? Format(L"The_Trigger_Level_for_Sensor_both",
                      c.zero ? std::initializer_list<platform::text::FormatArg>{0.0, 0.0, 0.0, 0.0}
                             : std::initializer_list<platform::text::FormatArg>{5000.0, 12.5, 4500.0, 13.25})
             : Format(L"The_Trigger_Level_for_Sensor", {std::int64_t{1}, c.zero ? 0.0 : 5000.0, std::int64_t{1},
                                                         c.zero ? 0.0 : 12.5});
    EXPECT_EQ(LabelText(kLabel), expected);
    EXPECT_EQ(device_.Reads(TcItem(1, L"trigger_level")), c.zero ? 0 : 1);
  }
}

TEST_F(TcDiagnosticTest, InAutoTheTriggerPageWaitsForTheCalculationOnceASecondThenShowsTheResistance) {
  device_.Set(L"tb1_mode_blk_actual", com::Variant::UI1(8));
  ToTriggerPage(kSensor1Radio);
  ASSERT_EQ(ActiveName(), L"ConfigureThermocoupleTriggerLevelsnsr1");
  device_.Set(TcItem(1, L"tc_status"), com::Variant::UI1(0x28));
  Type(kChoiceBox, L"2");
  const int before = device_.Reads(TcItem(1, L"tc_status"));
  Press(kNext);
  // The first round at once; the calculation runs: the page stays with both buttons off.
  EXPECT_EQ(ActiveName(), L"ConfigureThermocoupleTriggerLevelsnsr1");
  EXPECT_EQ(device_.Reads(TcItem(1, L"tc_status")), before + 1);
  EXPECT_FALSE(ButtonEnabled(kNext));
  EXPECT_FALSE(ButtonEnabled(kCancel));
  LetTimePass(milliseconds(600));
  EXPECT_EQ(device_.Reads(TcItem(1, L"tc_status")), before + 1) << "no round before a second has passed";
  LetTimePass(milliseconds(500));
  EXPECT_EQ(device_.Reads(TcItem(1, L"tc_status")), before + 2);
  EXPECT_EQ(device_.Reads(TcItem(1, L"tc_resistance")), 2);
  EXPECT_FALSE(ButtonEnabled(kNext));

  // The device ends the calculation: the last resistance after a pause of 3 s.
  device_.Set(TcItem(1, L"tc_status"), com::Variant::UI1(0x20));
  device_.Set(TcItem(1, L"tc_resistance"), com::Variant::R4(14.5f));
  std::int64_t endedAt = 0;
  {
    platform::ScopedClockRate fast(200.0);
    const auto before = platform::Clock::NowMs();
    LetTimePass(milliseconds(1000));
    endedAt = static_cast<std::int64_t>(platform::Clock::NowMs() - before);
  }
  ASSERT_EQ(ActiveName(), L"DtmMethodMessage");
  EXPECT_GE(endedAt, 3000 + 1000) << "the pause runs on the clock";
  EXPECT_EQ(LabelText(kLabel), Format(L"Calculating_Baseline_Value", {14.5}));
  Draw("tc_baseline_wait_result.png");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"ConfigureThermocoupleTriggerMessage");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"ConfigureThermocoupleBaseLineValue");
  EXPECT_EQ(LabelText(kLabel), Format(L"The_Trigger_Level_for_Sensor", {std::int64_t{1}, 5000.0, std::int64_t{1}, 12.5}));
}

TEST_F(TcDiagnosticTest, BothSensorsWaitForEitherCalculationAndShowBothResistances) {
  device_.Set(L"tb1_mode_blk_actual", com::Variant::UI1(8));
  ToTriggerPage(kBothRadio);
  device_.Set(TcItem(2, L"tc_status"), com::Variant::UI1(0x08));
  Type(kChoiceBox, L"2");
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"ConfigureThermocoupleTriggerLevel");
  device_.Set(TcItem(2, L"tc_status"), com::Variant::UI1(0));
  {
    platform::ScopedClockRate fast(200.0);
    LetTimePass(milliseconds(1000));
  }
  ASSERT_EQ(ActiveName(), L"DtmMethodMessage");
  EXPECT_EQ(LabelText(kLabel), Format(L"Calculating_Baseline_Value_Both", {12.75, 13.5}));
}

TEST_F(TcDiagnosticTest, ACalculationThatNeverEndsGivesUpAfterTenMinutes) {
  device_.Set(L"tb1_mode_blk_actual", com::Variant::UI1(8));
  ToTriggerPage(kSensor1Radio);
  device_.Set(TcItem(1, L"tc_status"), com::Variant::UI1(0x28));
  Type(kChoiceBox, L"2");
  Press(kNext);
  for (int round = 0; round < 5; ++round) LetTimePass(seconds(1));
  LetTimePass(seconds(590));
  EXPECT_EQ(ActiveName(), L"ConfigureThermocoupleTriggerLevelsnsr1") << "not yet 600 s since the first round";
  LetTimePass(seconds(6));
  ASSERT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kLabel), Text(L"Baseline_Calculation_Timeout_label"));
  // The abort page runs the abort methods: "ReturnToNormalCal", then the end.
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"ReturnToNormalCal");
  const int reads = device_.Reads(TcItem(1, L"tc_status"));
  LetTimePass(seconds(5));
  EXPECT_EQ(device_.Reads(TcItem(1, L"tc_status")), reads) << "the poll ended with the page";
  Press(kNext);
  // A method stopped on its abort page does not end as complete.
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
}

// The method never changes the block's mode: Exit leaves it as the user had it.
TEST_F(TcDiagnosticTest, ExitClearsTheAbortListAndLeavesTheBlockModeAlone) {
  Start();
  Press(kNext);
  // Nothing written yet: no way out has settings to speak of.
  EXPECT_TRUE(AbortList().empty());
  Pick(kExitRadio);
  Press(kNext);
  // The user's own Exit: the end page opens with that choice, never that the method is complete.
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
  EXPECT_EQ(LabelText(dtmvarn::kMessagePageLabel).rfind(Text(L"Method_Exit_Chosen_label"), 0), 0u)
      << platform::Narrow(LabelText(dtmvarn::kMessagePageLabel));
  EXPECT_TRUE(AbortList().empty());
  EXPECT_TRUE(WritesAfterStart().empty());
}

// A Cancel before the device took a setting ends as cancelled; once it took
// one, the way out says the device keeps what was written.
TEST_F(TcDiagnosticTest, ACancelSpeaksOfWrittenSettingsOnlyOnceTheDeviceTookOne) {
  Start();
  EXPECT_EQ(LabelText(kLabel), Text(L"TC_Diagnostic_Start_label"));
  Draw("tc_start.png");
  Press(kNext);
  Draw("tc_option.png");
  Press(kCancel);
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
  EXPECT_TRUE(WritesAfterStart().empty());

  ToTriggerPage(kSensor1Radio);
  EXPECT_EQ(AbortList(), (std::vector<std::wstring>{L"ReturnToNormalCal"}));
  Press(kCancel);
  EXPECT_EQ(ActiveName(), L"ReturnToNormalCal");
  EXPECT_EQ(LabelText(kLabel), Text(L"TC_Diagnostic_Stopped_label"));
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
}

}  // namespace
}  // namespace tc_method_test
