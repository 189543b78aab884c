// The factory calibration restore (use case 3160, RestoreFactoryCalibrationWizard)
// against a device model: the restore with the block out of service and in
// Auto, the progress of the six writes on the clock, the write lock, the
// failed reads at the start and while the block goes out of service, a block
// that does not go; and the restore the sensor configuration method runs for
// a user-trimmed sensor (ReturningSensorTrimToFactory in use case 5000).
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/calibration/RestoreFactoryCalibrationWizard.h"
#include "device/methods/calibration/ReturningSensorTrimToFactory.h"
#include "device/methods/sensorconfig/ConfigureSensorWizard.h"
#include "platform/text/checked_format.h"
#include "platform/win/clock.h"
#include "tests/device/methodpages/VarnMethodFixture.h"
#include "tests/device/methodpages/calibration_test_buttons.h"

namespace varn_method_test::calibration_test {

using dtmvarn::SensorChoice;
using std::chrono::milliseconds;
using Lines = std::vector<std::wstring>;

constexpr int kRestoreMessage = 2028;
constexpr int kRestoreEntry = 2109;
constexpr int kRestoreEntryMessage = 2111;

class CalibrationRestoreTest : public VarnMethodTest {
 protected:
  void SetUp() override {
    VarnMethodTest::SetUp();
    device_.SetUnlockedSensors(128, 0xFFFE);
    device_.Set(L"tb1_float_Sensor1_Upper", com::Variant::R4(850.0f));
    device_.Set(L"tb1_float_Sensor2_Upper", com::Variant::R4(850.0f));
    for (const wchar_t* item : {L"tb1_sensor_cal_method_1", L"tb1_sensor_cal_method_2"})
      device_.Set(item, com::Variant::UI1(104));
    BlockIn(8);
  }
  void BlockIn(BYTE mode) { device_.SetMode(L"tb1", mode); }
  void Start() {
    device_.accesses.clear();
    Open(L"Restore_Factory_Calibration", RUNTIME_CLASS(dtmvarn::RestoreFactoryCalibrationWizard));
  }
  std::wstring Reverting(int sensor, int percent) const {
    return platform::text::CheckedFormat(
        Text(sensor == 1 ? L"Reverting_to_factory_setting_sensor1_label" : L"Reverting_to_factory_setting_sensor2_label"),
        {std::int64_t{percent}});
  }
  Lines WritesOf(const std::wstring& item) const {
    Lines values;
    for (const DeviceAccess& access : device_.accesses)
      if (access.write && access.item == item) values.push_back(access.value);
    return values;
  }
  // From the sensor choice to the end of the location page.
  void RestoreSensor(int sensor) {
    ASSERT_EQ(ActiveName(), L"SensorChoice");
    Pick(sensor == 1 ? SensorChoice::kSensor1Radio : SensorChoice::kSensor2Radio);
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"RevertToFactoryTrim");
    // Six writes of the factory trim, one on each tick of 200 ms, Next only after the last.
    const std::wstring method = L"tb1_sensor_cal_method_" + std::to_wstring(sensor);
    std::vector<std::wstring> shown = {LabelText(kRestoreMessage)};
    EXPECT_TRUE(WritesOf(method).empty());
    for (int tick = 1; tick <= 6; ++tick) {
      EXPECT_FALSE(ButtonEnabled(kNext));
      LetTimePass(milliseconds(200));
      EXPECT_EQ(WritesOf(method).size(), static_cast<std::size_t>(tick));
      if (tick < 6) shown.push_back(LabelText(kRestoreMessage));
    }
    EXPECT_TRUE(ButtonEnabled(kNext));
    EXPECT_EQ(shown, (Lines{Reverting(sensor, 20), Reverting(sensor, 20), Reverting(sensor, 40),
                            Reverting(sensor, 60), Reverting(sensor, 80), Reverting(sensor, 100)}));
    Draw("3160_progress.png");
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"EnterCalibratationPersonFactory");
    EXPECT_EQ(LabelText(kRestoreEntryMessage),
              Text(sensor == 1 ? L"Enter_name_of_person_calibration" : L"enter_person_name_label"));
    Type(kRestoreEntry, L"R. Jones");
    Draw("3160_person.png");
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"EnterCalLocFactory");
    EXPECT_EQ(LabelText(kRestoreEntryMessage), Text(sensor == 1 ? L"Enter_physical_location" : L"physical_location_label"));
    Type(kRestoreEntry, L"Plant 4");
    Draw("3160_location.png");
    Press(kNext);
  }
};

TEST_F(CalibrationRestoreTest, ABlockOutOfServiceStartsOnTheChoiceAndEndsCompleteWithNothingLeftToUndo) {
  BlockIn(128);
  Start();
  ASSERT_EQ(ActiveName(), L"SensorChoice");
  EXPECT_EQ(AbortList(), Lines{L"AbortSendConfigSnsr"});
  Draw("3160_choice.png");
  RestoreSensor(1);
  EXPECT_EQ(ActiveName(), L"MethodCompletePage");
  EXPECT_TRUE(AbortList().empty());
  const Lines expected = {
      L"tb1_float_Sensor1_Upper=850", L"tb1_float_Sensor2_Upper=1",  // sensor 2 is not used
      L"tb1_sensor_cal_method_1=103", L"tb1_sensor_cal_method_1=103", L"tb1_sensor_cal_method_1=103",
      L"tb1_sensor_cal_method_1=103", L"tb1_sensor_cal_method_1=103", L"tb1_sensor_cal_method_1=103",
      L"tb1_sensor_cal_who_vis_1=R. Jones", L"tb1_sensor_cal_loc_vis_1=Plant 4",
  };
  EXPECT_EQ(device_.Writes(), expected);
}

TEST_F(CalibrationRestoreTest, ABlockInAutoGoesOutOfServiceAndReturnsToAutoAfterTheRecord) {
  Start();
  ASSERT_EQ(ActiveName(), L"ModeInServiceMsg");
  EXPECT_EQ(LabelText(kRestoreMessage), Text(L"Restore_factory_out_of_service_label"));
  Draw("3160_out_of_service.png");
  Press(kNext);
  EXPECT_EQ(AbortList(), (Lines{L"AbortSendConfigSnsr", L"ReturnToAutoMode"}));
  RestoreSensor(2);
  ASSERT_EQ(ActiveName(), L"ReturnDeviceToAutoMode");
  Draw("3160_return_to_auto.png");
  LetTimePass(milliseconds(5000));
  EXPECT_EQ(device_.Text(L"tb1_mode_blk_target"), L"128");
  LetTimePass(milliseconds(1200));
  EXPECT_EQ(ActiveName(), L"MethodCompletePage");
  const Lines writes = device_.Writes();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes[2], L"tb1_mode_blk_target=128");
  EXPECT_EQ(writes[3], L"tb1_sensor_cal_method_2=103");
  EXPECT_EQ(writes.back(), L"tb1_mode_blk_target=8");
}

TEST_F(CalibrationRestoreTest, WithTheWriteLockOnlyItsPageIsShown) {
  device_.Set(L"rb_write_lock", com::Variant::UI1(2));
  Start();
  EXPECT_EQ(ActiveName(), L"DtmMethodMessageWriteLock");
  EXPECT_EQ(LabelText(kRestoreMessage), Text(L"Factory_Restore_Write_Lock_label"));
  EXPECT_EQ(device_.Log(), Lines{L"read rb_write_lock"});
  EXPECT_TRUE(AbortList().empty());
}

TEST_F(CalibrationRestoreTest, AFailedReadOfTheTargetModeStopsTheMethodBeforeTheBlockLeavesItsMode) {
  device_.readStatus[L"tb1_mode_blk_target"] = DtmLib::Status::kGeneralFailure;
  Start();
  ASSERT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_NE(LabelText(kRestoreMessage), Text(L"Abort_On_Builtin_Error_Label"));  // the status's own text
  Press(kNext);
  // The block's mode is read before anything is written: nothing was, the block never left its mode.
  EXPECT_TRUE(device_.Writes().empty());
  EXPECT_NE(ActiveName(), L"ModeInServiceMsg");
  EXPECT_NE(ActiveName(), L"SensorChoice");
}

TEST_F(CalibrationRestoreTest, AFailedReadOfTheActualModeStopsAtOnceOnTheAbortPage) {
  device_.readStatus[L"tb1_mode_blk_actual"] = DtmLib::Status::kGeneralFailure;
  Start();
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kRestoreMessage), Text(L"Abort_On_Builtin_Error_Label"));
  EXPECT_EQ(device_.Reads(L"tb1_mode_blk_actual"), 1);
}

TEST_F(CalibrationRestoreTest, ABlockThatDoesNotGoOutOfServiceIsReportedAfterSixtyOneReads) {
  device_.stuckBlocks.insert(L"tb1");
  Start();
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"DeviceOutOfServiceMsg");
  EXPECT_EQ(device_.Reads(L"tb1_mode_blk_actual"), 61);
  EXPECT_TRUE(WritesOf(L"tb1_sensor_cal_method_1").empty());
}

// The restore page of the sensor configuration method, shown by it for a user-trimmed sensor.
class SensorConfigRestoreTest : public CalibrationRestoreTest {
 protected:
  // Activates the page for the sensors given; the times (ms after the
  // activation) of the writes of each sensor's calibration method and of the
  // end of the page.
  struct Run {
    std::vector<std::int64_t> writes1, writes2;
    std::int64_t end = -1;
    Lines labels;  // label 8082 each second
  };
  Run Restore(bool sensor1, bool sensor2) {
    Run run;
    Open(L"Configure_Sensors", RUNTIME_CLASS(dtmvarn::ConfigureSensorWizard));
    wizard_->SetWizardVariable(DtmLib::ItemValue(L"snsrType", com::Variant::Int(128).raw()));
    auto* page = dynamic_cast<dtmvarn::ReturningSensorTrimToFactory*>(wizard_->GetPage(L"ReturningSensorTrimToFactory"));
    if (page == nullptr) {
      ADD_FAILURE() << "no restore page in the sensor configuration";
      return run;
    }
    page->_revertSensor1 = sensor1;
    page->_revertSensor2 = sensor2;
    device_.accesses.clear();
    const std::int64_t from = platform::Clock::NowMs();
    wizard_->ActivatePage(L"ReturningSensorTrimToFactory");
    for (int second = 0; second < 30 && run.end < 0; ++second) {
      run.labels.push_back(LabelText(8082));
      LetTimePass(milliseconds(1000));
      if (ActiveName() != L"ReturningSensorTrimToFactory") run.end = platform::Clock::NowMs() - from;
    }
    for (const DeviceAccess& access : device_.accesses) {
      if (!access.write) continue;
      if (access.item == L"tb1_sensor_cal_method_1") run.writes1.push_back(access.atMs - from);
      if (access.item == L"tb1_sensor_cal_method_2") run.writes2.push_back(access.atMs - from);
    }
    return run;
  }
};

TEST_F(SensorConfigRestoreTest, OnlySensor2TakesAboutSixteenSecondsThenTheOptionsFollow) {
  const Run run = Restore(false, true);
  EXPECT_EQ(ActiveName(), L"AdvancedSensorOption");
  EXPECT_TRUE(run.writes1.empty());
  // 2 s, 1 s and 3 s before the write, 10 s after it (the clock steps by a second at a time).
  ASSERT_EQ(run.writes2.size(), 1u);
  EXPECT_GE(run.writes2[0], 6000);
  EXPECT_LT(run.writes2[0], 7000);
  EXPECT_GE(run.end, 16000);
  EXPECT_LT(run.end, 18000);
  ASSERT_GE(run.labels.size(), 7u);
  EXPECT_EQ(run.labels[0], Text(L"Returning_Sensor_2_Trim_to_Factory_Label"));
  EXPECT_EQ(run.labels[3], Text(L"Returning_Sensor_2_Trim_to_Factory_Label"));
  EXPECT_EQ(run.labels[6], Text(L"Sensor_trim_reverting_to_Factory_Setting_label"));
}

TEST_F(SensorConfigRestoreTest, BothSensorsAreRestoredOneAfterTheOther) {
  const Run run = Restore(true, true);
  EXPECT_EQ(ActiveName(), L"AdvancedSensorOption");
  ASSERT_EQ(run.writes1.size(), 1u);
  ASSERT_EQ(run.writes2.size(), 1u);
  EXPECT_GE(run.writes1[0], 2000);
  EXPECT_LT(run.writes1[0], 3000);
  // 10 s after the first write, 3 s with the sensor-2 text, then the second write, 10 s more.
  EXPECT_GE(run.writes2[0] - run.writes1[0], 13000);
  EXPECT_LT(run.writes2[0] - run.writes1[0], 15000);
  EXPECT_GE(run.end - run.writes2[0], 10000);
  EXPECT_LT(run.end - run.writes2[0], 12000);
  EXPECT_EQ(run.labels[0], Text(L"Returning_Sensor_1_Trim_to_Factory_Label"));
}

TEST_F(SensorConfigRestoreTest, AFailedWriteEndsOnTheAbortPage) {
  device_.writeStatus[L"tb1_sensor_cal_method_1"] = DtmLib::Status::kGeneralFailure;
  const Run run = Restore(true, false);
  EXPECT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kRestoreMessage), Text(L"Abort_On_Builtin_Error_Label"));
  EXPECT_EQ(run.writes1.size(), 1u);
}

}  // namespace varn_method_test::calibration_test
