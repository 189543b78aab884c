// The sensor trim method (use case 10100 of the data folder's configuration,
// CalibrateSensorWizard) against a device model: the whole run of a lower and
// upper trim with its device accesses in order, the abort list as the method
// goes, Cancel in the middle of a trim, the reference checks, the device's
// refusals and errors, the active-calibrator rule, a second sensor in the
// same run, the calibration date check and the start's failures.
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/calibration/CalibrateSensorWizard.h"
#include "device/methods/calibration/CalibrationSteps.h"
#include "device/methods/calibration/CalibrationRecordPages.h"
#include "device/methods/generic/MessagePages.h"
#include "platform/text/checked_format.h"
#include "platform/win/clock.h"
#include "tests/device/methodpages/VarnMethodFixture.h"
#include "tests/device/methodpages/calibration_test_buttons.h"

namespace varn_method_test::calibration_test {

using dtmvarn::SelecWhichCalibrationPerform;
using dtmvarn::SelectActiveCalibratorMode;
using dtmvarn::SelectSensorTrim;
using std::chrono::milliseconds;
using Lines = std::vector<std::wstring>;

constexpr int kMessage = 2028;
constexpr int kEntry = 2109;
constexpr int kEntryMessage = 2111;

class CalibrationTrimTest : public VarnMethodTest {
 protected:
  void SetUp() override {
    VarnMethodTest::SetUp();
    device_.SetUnlockedSensors(103, 0xFFFE);
    for (int n = 1; n <= 2; ++n) {
      const std::wstring k = std::to_wstring(n);
      device_.Set(L"tb1_float_Sensor" + k + L"_Upper", com::Variant::R4(850.0f));
      device_.Set(L"tb1_primary_value_range_" + k + L"_units_index_r_" + k, com::Variant::UI2(1001));
      device_.Set(L"tb1_primary_value_range_" + k + L"_eu_0_r_" + k, com::Variant::R4(-200.0f));
      device_.Set(L"tb1_primary_value_range_" + k + L"_eu_100_r_" + k, com::Variant::R4(850.0f));
      device_.Set(L"tb1_cal_unit_" + k, com::Variant::UI2(1001));
      device_.Set(L"tb1_primary_value_" + k + L"_value", com::Variant::R4(n == 1 ? 21.5f : 30.25f));
      device_.Set(L"tb1_cal_point_lo_" + k, com::Variant::R4(0.0f));
      device_.Set(L"tb1_cal_point_hi_" + k, com::Variant::R4(100.0f));
      device_.Set(L"tb1_cal_point_lo_" + k + L"_dynamic", com::Variant::R4(0.03f));
      device_.Set(L"tb1_cal_point_hi_" + k + L"_dynamic", com::Variant::R4(99.5f));
      device_.Set(L"tb1_sensor_cal_method_" + k, com::Variant::UI1(103));
    }
    device_.Set(L"tb1_calibrator_mode", com::Variant::UI1(1));
    device_.Set(L"tb1_sensr_detailed_status", com::Variant::I4(0));
    BlockIn(8);
  }
  void BlockIn(BYTE mode) { device_.SetMode(L"tb1", mode); }
  void Start() { Open(L"Calibrate_Sensor", RUNTIME_CLASS(dtmvarn::CalibrateSensorWizard)); }
  // From the start with the block in Auto up to the trim choice of `sensor`.
  void ToTrimChoice(int sensor, int calibratorRadio = SelectActiveCalibratorMode::kOffRadio) {
    if (ActiveName() == L"ChangeToOutofServiceModeCalibrate") Press(kNext);
    ASSERT_EQ(ActiveName(), L"SelectSensorTrim");
    Pick(sensor == 1 ? SelectSensorTrim::kSensor1Radio : SelectSensorTrim::kSensor2Radio);
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"SelectSensorTrimUnits");
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"SelectActiveCalibratorMode");
    Pick(calibratorRadio);
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"SelecWhichCalibrationPerform");
  }
  // One trim point from its start page to the entry page.
  void ToEntry(bool upper) {
    ASSERT_EQ(ActiveName(), upper ? L"BeginningUpperTrim" : L"BeginningLoweTrim");
    EXPECT_FALSE(ButtonEnabled(kNext));
    LetTimePass(milliseconds(2100));
    ASSERT_EQ(ActiveName(), upper ? L"ConnectUpperReferenceInput" : L"ConnectLowerReferenceInput");
    Press(kNext);
    ASSERT_EQ(ActiveName(), upper ? L"TemperatureStableUpper" : L"TemperatureStable");
    Press(kNext);
    ASSERT_EQ(ActiveName(), upper ? L"HighTrimReferenceInputValue" : L"LowTrimReferenceInputValue");
  }
  // The progress page's ten ticks and its own Next.
  void RunProgress() {
    ASSERT_TRUE(ActiveName() == L"PerformingLowerTrim" || ActiveName() == L"PerformingUpperTrim") << ActiveName();
    Pass(11 * 2000 + 100, 2000);
  }
  std::wstring Composed(const wchar_t* key, std::initializer_list<platform::text::FormatArg> args) const {
    return platform::text::CheckedFormat(Text(key), args);
  }
  Lines WritesOf(const std::wstring& item) const {
    Lines values;
    for (const DeviceAccess& access : device_.accesses)
      if (access.write && access.item == item) values.push_back(access.value);
    return values;
  }
};

TEST_F(CalibrationTrimTest, ALowerAndUpperTrimOfSensor1RecordsTheCalibrationAndReturnsTheBlockToAuto) {
  Start();
  ASSERT_EQ(ActiveName(), L"ChangeToOutofServiceModeCalibrate");
  EXPECT_EQ(LabelText(kMessage), Text(L"Change_To_Out_of_Service_Mode_label"));
  Press(kNext);
  EXPECT_EQ(AbortList(), Lines{L"ReturnToAutoMode"});
  ASSERT_EQ(ActiveName(), L"SelectSensorTrim");
  Draw("10100_select_sensor.png");
  Pick(SelectSensorTrim::kSensor1Radio);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SelectSensorTrimUnits");
  Draw("10100_units.png");
  Press(kNext);
  // The units are written; until a trim starts the return to Auto goes through the trim undo.
  EXPECT_EQ(AbortList(), Lines{L"TrimNotDoneSensor1"});
  ASSERT_EQ(ActiveName(), L"SelectActiveCalibratorMode");
  Pick(SelectActiveCalibratorMode::kOffRadio);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SelecWhichCalibrationPerform");
  Pick(SelecWhichCalibrationPerform::kBothRadio);
  Press(kNext);

  ASSERT_EQ(ActiveName(), L"BeginningLoweTrim");
  LetTimePass(milliseconds(2100));
  EXPECT_EQ(AbortList(), (Lines{L"TrimNotDoneSensor1", L"ReturnToAutoMode", L"ReturnToNormal"}));
  ASSERT_EQ(ActiveName(), L"ConnectLowerReferenceInput");
  EXPECT_EQ(LabelText(kMessage), Composed(L"ConnectLowerReferenceInput_label", {-200.0, 850.0, std::wstring(L"degC")}));
  Draw("10100_connect.png");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"TemperatureStable");
  EXPECT_EQ(LabelText(kMessage), Composed(L"Press_Next_when_temperature_is_stable_label", {21.5, std::wstring(L"degC")}));
  // The label follows the live value every 5 s.
  device_.Set(L"tb1_primary_value_1_value", com::Variant::R4(22.75f));
  LetTimePass(milliseconds(5000));
  EXPECT_EQ(LabelText(kMessage), Composed(L"Press_Next_when_temperature_is_stable_label", {22.75, std::wstring(L"degC")}));
  device_.Set(L"tb1_primary_value_1_value", com::Variant::R4(23.0f));
  LetTimePass(milliseconds(5000));
  EXPECT_EQ(LabelText(kMessage), Composed(L"Press_Next_when_temperature_is_stable_label", {23.0, std::wstring(L"degC")}));
  Draw("10100_stable.png");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"LowTrimReferenceInputValue");
  EXPECT_EQ(LabelText(kEntryMessage), Composed(L"LowTrimReferenceInputValue_label",
                                               {-200.0, 850.0, std::wstring(L"degC"), std::wstring(L"degC")}));
  Type(kEntry, L"0");
  Draw("10100_entry.png");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"PerformingLowerTrim");
  EXPECT_EQ(LabelText(kMessage), Composed(L"Performing_lower_trim_label", {std::int64_t{10}}));
  EXPECT_FALSE(ButtonEnabled(kNext));
  const std::int64_t progressFrom = platform::Clock::NowMs();
  Pass(10 * 2000, 2000);
  EXPECT_EQ(LabelText(kMessage), Composed(L"Performing_lower_trim_label", {std::int64_t{100}}));
  Draw("10100_progress.png");
  EXPECT_EQ(ActiveName(), L"PerformingLowerTrim");
  LetTimePass(milliseconds(2000));
  // The eleventh tick pressed Next: about 20 s after the first tick.
  ASSERT_EQ(ActiveName(), L"LowerTrimCompleted");
  EXPECT_GE(platform::Clock::NowMs() - progressFrom, 22000);
  EXPECT_EQ(device_.Reads(L"tb1_sensr_detailed_status"), 1);
  LetTimePass(milliseconds(1100));
  // Sensor type 103 shows the result: the reference and the measured value.
  ASSERT_EQ(ActiveName(), L"ValueSuccessfullySaved");
  EXPECT_EQ(LabelText(kMessage), Composed(L"Value_successfully_saved", {0.0, static_cast<double>(0.03f)}));
  Draw("10100_result.png");
  Press(kNext);

  ToEntry(true);
  EXPECT_EQ(LabelText(kEntryMessage), Composed(L"HighTrimReferenceInputValue_label",
                                               {-200.0, 850.0, std::wstring(L"degC"), std::wstring(L"degC")}));
  Type(kEntry, L"100");
  Press(kNext);
  RunProgress();
  LetTimePass(milliseconds(1100));
  ASSERT_EQ(ActiveName(), L"ValueSuccessfullySaved");
  EXPECT_EQ(LabelText(kMessage), Composed(L"Value_successfully_saved", {100.0, static_cast<double>(99.5f)}));
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SelecWhichCalibrationPerform");

  Pick(SelecWhichCalibrationPerform::kExitRadio);
  Press(kNext);
  // The round ends: the next one (or a Cancel on the record) starts from the list of a fresh round.
  EXPECT_EQ(AbortList(), (Lines{L"ReturnToAutoMode"}));
  ASSERT_EQ(ActiveName(), L"EnterCalibratationDate");
  Type(kEntry, L"12/31/09 23:59:59");
  Draw("10100_date.png");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"EnterCalibratationPerson");
  Type(kEntry, L"J. Smith");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"EnterCalibratationLocation");
  Type(kEntry, L"Lab 2");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SelectSensorTrim");
  Pick(SelectSensorTrim::kExitRadio);
  Press(kNext);
  EXPECT_TRUE(AbortList().empty());
  ASSERT_EQ(ActiveName(), L"ReturnToAutoMode");
  LetTimePass(milliseconds(1100));
  // The user's own Exit: the end page opens with that choice, never that the method is complete.
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
  EXPECT_EQ(LabelText(dtmvarn::kMessagePageLabel).rfind(Text(L"Method_Exit_Chosen_label"), 0), 0u)
      << platform::Narrow(LabelText(dtmvarn::kMessagePageLabel));

  const Lines expected = {
      L"tb1_float_Sensor1_Upper=850", L"tb1_float_Sensor2_Upper=1",  // sensor 2 is not used
      L"tb1_mode_blk_target=128",     L"tb1_cal_unit_1=1001",
      L"tb1_calibrator_mode=1",       L"tb1_sensor_cal_method_1=104",
      L"tb1_cal_point_lo_1=0",        L"tb1_sensor_cal_method_1=104",
      L"tb1_cal_point_hi_1=100",      L"tb1_sensor_cal_date_1=12/31/09 23:59:59",
      L"tb1_sensor_cal_who_vis_1=J. Smith", L"tb1_sensor_cal_loc_vis_1=Lab 2",
      L"tb1_mode_blk_target=8",
  };
  EXPECT_EQ(device_.Writes(), expected);
}

TEST_F(CalibrationTrimTest, OnASensorTypeWithoutResultTheUpperTrimFollowsTheLowerOneAtOnce) {
  device_.Set(L"tb1_sensor_type_1", com::Variant::UI2(128));
  BlockIn(128);
  Start();
  ToTrimChoice(1);
  Pick(SelecWhichCalibrationPerform::kBothRadio);
  Press(kNext);
  ToEntry(false);
  Type(kEntry, L"0");
  Press(kNext);
  RunProgress();
  LetTimePass(milliseconds(1100));
  EXPECT_EQ(ActiveName(), L"BeginningUpperTrim");
  EXPECT_EQ(wizard_->GetWizardVariable(L"choiceBoth").GetIntValue(), 0);
  // The block was out of service at the start: the trim's abort list holds no return to Auto.
  LetTimePass(milliseconds(2100));
  EXPECT_EQ(AbortList(), (Lines{L"TrimNotDoneSensor1", L"ReturnToNormal"}));
}

TEST_F(CalibrationTrimTest, CancelInTheMiddleOfATrimRestoresTheFactoryTrimSwitchesTheCalibratorOffAndReturnsToAuto) {
  // Trim units other than those the units page proposes (the range's).
  device_.Set(L"tb1_cal_unit_1", com::Variant::UI2(1002));
  Start();
  ToTrimChoice(1);
  Pick(SelecWhichCalibrationPerform::kLowerRadio);
  Press(kNext);
  ToEntry(false);
  // The active calibrator drives the input during the trim: the way out switches it off.
  device_.Set(L"tb1_calibrator_mode", com::Variant::UI1(2));
  device_.accesses.clear();
  Press(kCancel);
  ASSERT_EQ(ActiveName(), L"TrimNotDoneSensor1");
  EXPECT_FALSE(ButtonEnabled(kCancel));
  Draw("10100_trim_not_done.png");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"AbortSensorTrim");
  EXPECT_FALSE(ButtonEnabled(kNext));
  EXPECT_FALSE(ButtonEnabled(kCancel));
  const std::int64_t from = platform::Clock::NowMs();
  Pass(1000, 200);
  EXPECT_TRUE(WritesOf(L"tb1_calibrator_mode").empty());
  Pass(400, 200);
  ASSERT_EQ(ActiveName(), L"ReturnToAutoMode");
  LetTimePass(milliseconds(1100));
  // The method ends saying it was cancelled, the trend scale its start set
  // (sensor 2 is not used), what the undo put back (the calibration found, as
  // no trim point was written) and that the block is back in Auto.
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
  EXPECT_EQ(LabelText(kMessage),
            L"The method was cancelled. Sensor 2 is not used: the upper value of its trend scale was set to 1.0 and "
            L"stays so. Sensor 1 keeps the calibration and the trim units it had before this trim. "
            L"The block the method had taken Out of Service was returned to Auto mode. Press Finish to close it.");
  // The trim units found go back with the calibration method.
  EXPECT_EQ(device_.Writes(), (Lines{L"tb1_sensor_cal_method_1=103", L"tb1_cal_unit_1=1002", L"tb1_calibrator_mode=1",
                                     L"tb1_mode_blk_target=8"}));
  // The calibrator mode is written after the page's delay and five ticks of 200 ms.
  for (const DeviceAccess& access : device_.accesses) {
    if (access.write && access.item == L"tb1_calibrator_mode") {
      EXPECT_GE(access.atMs - from, 1200);
    }
  }
}

TEST_F(CalibrationTrimTest, CancelAfterTheUnitsWereWrittenUndoesTheTrimSetUpBeforeTheBlockReturnsToAuto) {
  // Trim units other than those the units page proposes (the range's).
  device_.Set(L"tb1_cal_unit_1", com::Variant::UI2(1002));
  Start();
  Press(kNext);
  Pick(SelectSensorTrim::kSensor1Radio);
  Press(kNext);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SelectActiveCalibratorMode");
  device_.accesses.clear();
  Press(kCancel);
  ASSERT_EQ(ActiveName(), L"TrimNotDoneSensor1");
  Press(kNext);
  Pass(1400, 200);
  ASSERT_EQ(ActiveName(), L"ReturnToAutoMode");
  LetTimePass(milliseconds(1100));
  // The trim units found go back; the calibration method, which no trim
  // changed (the device holds it as found), is not written again, nor the
  // calibrator mode the user never chose (the device holds it off).
  EXPECT_EQ(device_.Writes(), (Lines{L"tb1_cal_unit_1=1002", L"tb1_mode_blk_target=8"}));
}

TEST_F(CalibrationTrimTest, TheReferenceIsCheckedAgainstTheRangeOnlyInTheRangesUnits) {
  struct Case {
    const char* name;
    const wchar_t* entry;
    int calibrationUnit;
    DtmLib::StatusCode writeStatus;
    const wchar_t* page;     // after Next on the entry
    const wchar_t* written;  // the lower point sent to the device, "" for nothing
  };
  const Case cases[] = {
      {"lower limit", L"-200", 1001, 0, L"PerformingLowerTrim", L"-200"},
      {"upper limit", L"850", 1001, 0, L"PerformingLowerTrim", L"850"},
      {"above the range", L"850.5", 1001, 0, L"ExceedCalLimit", L""},
      {"below the range", L"-200.5", 1001, 0, L"ExceedCalLimit", L""},
      {"other units: the device decides", L"900", 1002, 0, L"PerformingLowerTrim", L"900"},
      {"refused by the device", L"12", 1001, DtmLib::Status::kGeneralFailure, L"ExceedsLowerCalibrationLimits", L"12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockIn(128);
    device_.Set(L"tb1_cal_unit_1", com::Variant::UI2(static_cast<USHORT>(c.calibrationUnit)));
    device_.writeStatus.clear();
    Start();
    ToTrimChoice(1);
    Pick(SelecWhichCalibrationPerform::kLowerRadio);
    Press(kNext);
    ToEntry(false);
    if (c.writeStatus != 0) device_.writeStatus[L"tb1_cal_point_lo_1"] = c.writeStatus;
    device_.Set(L"tb1_cal_unit_1", com::Variant::UI2(static_cast<USHORT>(c.calibrationUnit)));
    device_.accesses.clear();
    const Lines abortList = AbortList();
    Type(kEntry, c.entry);
    Press(kNext);
    EXPECT_EQ(ActiveName(), c.page);
    const std::wstring written = c.written;
    EXPECT_EQ(WritesOf(L"tb1_cal_point_lo_1"), written.empty() ? Lines{} : Lines{written});
    EXPECT_EQ(AbortList(), abortList);
    if (std::wstring(c.page) != L"PerformingLowerTrim") {
      // Both refusals lead back to the entry with its prompt.
      Press(kNext);
      EXPECT_EQ(ActiveName(), L"LowTrimReferenceInputValue");
      EXPECT_EQ(LabelText(kEntryMessage), Composed(L"LowTrimReferenceInputValue_label",
                                                   {-200.0, 850.0, std::wstring(L"degC"),
                                                    std::wstring(c.calibrationUnit == 1001 ? L"degC" : L"degF")}));
    }
  }
}

TEST_F(CalibrationTrimTest, AnEntryOfLettersIsWarnedAboutAndNothingIsWritten) {
  BlockIn(128);
  Start();
  ToTrimChoice(1);
  Pick(SelecWhichCalibrationPerform::kLowerRadio);
  Press(kNext);
  ToEntry(false);
  device_.accesses.clear();
  Type(kEntry, L"abc");
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"LowTrimReferenceInputValue");
  ASSERT_EQ(device_.boxes.size(), 1u);
  EXPECT_NE(device_.boxes[0].find(L"Please enter valid data"), std::wstring::npos) << device_.boxes[0];
  EXPECT_TRUE(device_.Writes().empty());
}

TEST_F(CalibrationTrimTest, ANonZeroDetailedStatusEndsTheTrimWithItsErrorText) {
  BlockIn(128);
  device_.Set(L"tb1_sensr_detailed_status", com::Variant::I4(0x20));
  Start();
  ToTrimChoice(1);
  Pick(SelecWhichCalibrationPerform::kUpperRadio);
  Press(kNext);
  ToEntry(true);
  Type(kEntry, L"100");
  Press(kNext);
  RunProgress();
  ASSERT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kMessage), Text(L"UpperTrimCompletedWithErrors_label"));
}

TEST_F(CalibrationTrimTest, ChoosingASensorThatIsNotUsedAborts) {
  BlockIn(128);
  Start();
  Pick(SelectSensorTrim::kSensor2Radio);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kMessage), Text(L"Abort_On_Builtin_Error_Label"));
  EXPECT_EQ(device_.Writes(), (Lines{L"tb1_float_Sensor1_Upper=850", L"tb1_float_Sensor2_Upper=1"}));
}

TEST_F(CalibrationTrimTest, TheActiveCalibratorIsRefusedWhileTheOtherSensorIsInUse) {
  struct Case {
    int sensor;
    const wchar_t* page;
  };
  for (const Case& c : {Case{1, L"Sensor2Configured"}, Case{2, L"Sensor1Configured"}}) {
    SCOPED_TRACE(c.sensor);
    device_.Set(L"tb1_sensor_type_2", com::Variant::UI2(128));
    BlockIn(128);
    Start();
    Pick(c.sensor == 1 ? SelectSensorTrim::kSensor1Radio : SelectSensorTrim::kSensor2Radio);
    Press(kNext);
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"SelectActiveCalibratorMode");
    device_.accesses.clear();
    Pick(SelectActiveCalibratorMode::kOnRadio);
    Press(kNext);
    EXPECT_EQ(ActiveName(), c.page);
    EXPECT_TRUE(device_.Writes().empty());
    Press(kNext);
    EXPECT_EQ(ActiveName(), L"SelectActiveCalibratorMode");
  }
  // With the other sensor not used the calibrator goes on (2), and off again (1) when the trims are left.
  device_.Set(L"tb1_sensor_type_2", com::Variant::UI2(0xFFFE));
  Start();
  ToTrimChoice(1, SelectActiveCalibratorMode::kOnRadio);
  Pick(SelecWhichCalibrationPerform::kExitRadio);
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"SelectSensorTrim");
  EXPECT_EQ(WritesOf(L"tb1_calibrator_mode"), (Lines{L"2", L"1"}));
}

// The page offers the choice it can take: "Off" while the other sensor is in
// use (where "On" is refused), "On" otherwise; Next on the offered choice goes
// on to the trim choice instead of coming back to the page.
TEST_F(CalibrationTrimTest, TheCalibratorPageOffersOffWhileTheOtherSensorIsInUse) {
  struct Case {
    int sensor;
    USHORT otherType;
    int offered;
    const wchar_t* written;
  };
  const Case cases[] = {{1, 128, SelectActiveCalibratorMode::kOffRadio, L"1"},
                        {2, 103, SelectActiveCalibratorMode::kOffRadio, L"1"},
                        {1, 0xFFFE, SelectActiveCalibratorMode::kOnRadio, L"2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sensor);
    Close();
    device_.Set(c.sensor == 1 ? L"tb1_sensor_type_2" : L"tb1_sensor_type_1", com::Variant::UI2(c.otherType));
    device_.Set(c.sensor == 1 ? L"tb1_sensor_type_1" : L"tb1_sensor_type_2", com::Variant::UI2(103));
    BlockIn(128);
    Start();
    Pick(c.sensor == 1 ? SelectSensorTrim::kSensor1Radio : SelectSensorTrim::kSensor2Radio);
    Press(kNext);
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"SelectActiveCalibratorMode");
    const int other = c.offered == SelectActiveCalibratorMode::kOnRadio ? SelectActiveCalibratorMode::kOffRadio
                                                                         : SelectActiveCalibratorMode::kOnRadio;
    EXPECT_EQ(Active()->IsDlgButtonChecked(c.offered), BST_CHECKED);
    EXPECT_EQ(Active()->IsDlgButtonChecked(other), BST_UNCHECKED);
    if (c.offered == SelectActiveCalibratorMode::kOffRadio) {
      // A refused "On" brings the page back with "Off" offered again.
      Pick(SelectActiveCalibratorMode::kOnRadio);
      Press(kNext);
      Press(kNext);
      ASSERT_EQ(ActiveName(), L"SelectActiveCalibratorMode");
      EXPECT_EQ(Active()->IsDlgButtonChecked(SelectActiveCalibratorMode::kOffRadio), BST_CHECKED);
    }
    device_.accesses.clear();
    Press(kNext);
    EXPECT_EQ(ActiveName(), L"SelecWhichCalibrationPerform");
    EXPECT_EQ(WritesOf(L"tb1_calibrator_mode"), Lines{c.written});
  }
}

TEST_F(CalibrationTrimTest, ASecondSensorInTheSameRunUsesItsOwnItemsOnEveryPage) {
  device_.Set(L"tb1_sensor_type_2", com::Variant::UI2(128));
  device_.Set(L"tb1_primary_value_range_2_eu_0_r_2", com::Variant::R4(-50.0f));
  device_.Set(L"tb1_primary_value_range_2_eu_100_r_2", com::Variant::R4(150.0f));
  BlockIn(128);
  Start();
  ToTrimChoice(1);
  Pick(SelecWhichCalibrationPerform::kLowerRadio);
  Press(kNext);
  ToEntry(false);
  Type(kEntry, L"1");
  Press(kNext);
  RunProgress();
  LetTimePass(milliseconds(1100));
  Press(kNext);  // the result of sensor 1 (type 103)
  ASSERT_EQ(ActiveName(), L"SelecWhichCalibrationPerform");
  Pick(SelecWhichCalibrationPerform::kExitRadio);
  Press(kNext);
  Type(kEntry, L"01/02/10 08:00:00");
  Press(kNext);
  Type(kEntry, L"A");
  Press(kNext);
  Type(kEntry, L"B");
  Press(kNext);

  device_.accesses.clear();
  ToTrimChoice(2);
  Pick(SelecWhichCalibrationPerform::kLowerRadio);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"BeginningLoweTrim");
  LetTimePass(milliseconds(2100));
  EXPECT_EQ(LabelText(kMessage), Composed(L"ConnectLowerReferenceInput_label", {-50.0, 150.0, std::wstring(L"degC")}));
  Press(kNext);
  EXPECT_EQ(LabelText(kMessage), Composed(L"Press_Next_when_temperature_is_stable_label", {30.25, std::wstring(L"degC")}));
  Press(kNext);
  Type(kEntry, L"2");
  Press(kNext);
  RunProgress();
  LetTimePass(milliseconds(1100));
  ASSERT_EQ(ActiveName(), L"SelecWhichCalibrationPerform");  // type 128 shows no result
  Pick(SelecWhichCalibrationPerform::kExitRadio);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"EnterCalibratationDate");
  Type(kEntry, L"02/03/10 09:00:00");
  Press(kNext);
  Type(kEntry, L"C");
  Press(kNext);
  Type(kEntry, L"D");
  Press(kNext);
  const Lines expected = {
      L"tb1_cal_unit_2=1001",      L"tb1_calibrator_mode=1",
      L"tb1_sensor_cal_method_2=104", L"tb1_cal_point_lo_2=2",
      L"tb1_sensor_cal_date_2=02/03/10 09:00:00",
      L"tb1_sensor_cal_who_vis_2=C", L"tb1_sensor_cal_loc_vis_2=D",
  };
  EXPECT_EQ(device_.Writes(), expected);
  // Of sensor 1 only its type is read: the active calibrator needs it unused.
  for (const DeviceAccess& access : device_.accesses) {
    if (access.item == L"tb1_sensor_type_1") continue;
    EXPECT_FALSE(access.item.ends_with(L"_1") || access.item.find(L"_1_") != std::wstring::npos)
        << platform::Narrow(access.item);
  }
}

TEST_F(CalibrationTrimTest, TheCalibrationDateIsWrittenOnlyWhenItReadsAsAValidDate) {
  struct Case {
    const wchar_t* text;
    bool valid;
  };
  const Case cases[] = {
      {L"12/31/09 23:59:59", true},  {L"1/1/2009 0:0:0", true},      {L"12/31/099 23:59:59", false},
      {L"02/30/2009 10:00:00", true}, {L"1a/01/09 10:00:00", true},  {L"13/01/09 10:00:00", false},
      {L"02/00/09 10:00:00", false}, {L"01/01/09 24:00:00", false},  {L"01/01/09 10:60:00", false},
      {L"01/01/09 10:00:60", false}, {L"01/01/100 10:00:00", false}, {L"01/01/20091 10:00:00", false},
      {L"01/01/09", false},          {L"01-01-09 10:00:00", false},  {L"01/01/09  10:00:00", false},
      {L"257/01/09 10:00:00", false}, {L"01/257/09 10:00:00", false}, {L"01/01/09 280:00:00", false},
      // Each field from its own place: one digit each, and fields that cannot be read.
      {L"1/1/9 0:0:5", true},         {L"01/01/09 10::00", false},    {L"01/01/09 10:00:", false},
      {L"12/31/09 23:59:591", false},
  };
  BlockIn(128);
  Start();
  ToTrimChoice(1);
  Pick(SelecWhichCalibrationPerform::kLowerRadio);
  Press(kNext);
  ToEntry(false);
  Type(kEntry, L"1");
  Press(kNext);
  RunProgress();
  LetTimePass(milliseconds(1100));
  Press(kNext);
  Pick(SelecWhichCalibrationPerform::kExitRadio);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"EnterCalibratationDate");
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.text));
    device_.accesses.clear();
    device_.boxes.clear();
    Type(kEntry, c.text);
    Press(kNext);
    if (c.valid) {
      EXPECT_EQ(ActiveName(), L"EnterCalibratationPerson");
      EXPECT_EQ(device_.Writes(), Lines{std::wstring(L"tb1_sensor_cal_date_1=") + c.text});
      EXPECT_TRUE(device_.boxes.empty());
      wizard_->ActivatePage(L"EnterCalibratationDate");
    } else {
      EXPECT_EQ(ActiveName(), L"EnterCalibratationDate");
      EXPECT_TRUE(device_.Writes().empty());
      EXPECT_EQ(device_.boxes.size(), 1u);
    }
  }
}

TEST_F(CalibrationTrimTest, TheStartShowsTheWriteLockOrAFailedReadAndGoesNoFurther) {
  device_.Set(L"rb_write_lock", com::Variant::UI1(2));
  Start();
  EXPECT_EQ(ActiveName(), L"DtmMethodMessage");
  EXPECT_EQ(LabelText(kMessage), Text(L"Sensor_Trim_Write_Lock_label"));
  EXPECT_EQ(device_.Log(), Lines{L"read rb_write_lock"});

  device_.Set(L"rb_write_lock", com::Variant::UI1(1));
  device_.readStatus[L"tb1_float_Sensor2_Upper"] = DtmLib::Status::kGeneralFailure;
  device_.accesses.clear();
  Start();
  EXPECT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_TRUE(device_.Writes().empty());

  device_.readStatus.clear();
  device_.readStatus[L"tb1_mode_blk_target"] = DtmLib::Status::kGeneralFailure;
  Start();
  EXPECT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kMessage), Text(L"Abort_On_Builtin_Error_Label"));
}

// The round holds what its undo gives back before it writes the trim units:
// a calibration method or trim units it cannot read stop the method there,
// with nothing of the sensor written, so no undo has to guess (a user trim
// is not replaced by the factory trim).
TEST_F(CalibrationTrimTest, AFoundValueTheRoundCannotReadStopsItBeforeItsUnitsAreWritten) {
  for (const wchar_t* item : {L"tb1_sensor_cal_method_1", L"tb1_cal_unit_1"}) {
    SCOPED_TRACE(platform::Narrow(item));
    device_.readStatus.clear();
    device_.Set(L"tb1_sensor_cal_method_1", com::Variant::UI1(104));
    device_.Set(L"tb1_cal_unit_1", com::Variant::UI2(1002));
    device_.accesses.clear();
    Start();
    Press(kNext);
    Pick(SelectSensorTrim::kSensor1Radio);
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"SelectSensorTrimUnits");
    device_.readStatus[item] = DtmLib::Status::kGeneralFailure;
    Press(kNext);
    EXPECT_EQ(ActiveName(), L"AbortOnError");
    EXPECT_EQ(LabelText(kMessage), Text(L"Abort_On_Builtin_Error_Label"));
    EXPECT_EQ(AbortList(), Lines{L"ReturnToAutoMode"});
    device_.readStatus.clear();
    // The abort path returns the block to Auto; the sensor is as found.
    Press(kNext);
    LetTimePass(milliseconds(1100));
    EXPECT_TRUE(WritesOf(L"tb1_cal_unit_1").empty());
    EXPECT_TRUE(WritesOf(L"tb1_sensor_cal_method_1").empty());
    EXPECT_EQ(WritesOf(L"tb1_mode_blk_target"), (Lines{L"128", L"8"}));
    EXPECT_EQ(device_.Text(L"tb1_sensor_cal_method_1"), L"104");
    EXPECT_EQ(device_.Text(L"tb1_cal_unit_1"), L"1002");
  }
}

TEST_F(CalibrationTrimTest, ABlockThatStaysInAutoEndsTheMethodAfterSixtyOneChecks) {
  device_.stuckBlocks.insert(L"tb1");
  Start();
  Press(kNext);
  EXPECT_EQ(device_.Reads(L"tb1_mode_blk_actual"), 1);
  Pass(59 * 200, 200);
  EXPECT_EQ(ActiveName(), L"ChangeToOutofServiceModeCalibrate");
  EXPECT_EQ(device_.Reads(L"tb1_mode_blk_actual"), 60);
  LetTimePass(milliseconds(200));
  EXPECT_EQ(device_.Reads(L"tb1_mode_blk_actual"), 61);
  ASSERT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kMessage), Text(L"Device_is_not_in_Out_of_Service_mode_label"));
}

TEST(CalibrationSteps, ANumbersTextHoldsOnlyDigitsPointsAndMinusSigns) {
  using dtmvarn::calibration::ContainsNonNumericChar;
  EXPECT_FALSE(ContainsNonNumericChar(L""));
  EXPECT_FALSE(ContainsNonNumericChar(L"-200.5"));
  EXPECT_TRUE(ContainsNonNumericChar(L"nan"));
  EXPECT_TRUE(ContainsNonNumericChar(L"1e+10"));
  EXPECT_TRUE(ContainsNonNumericChar(L"12 "));
}

}  // namespace varn_method_test::calibration_test
