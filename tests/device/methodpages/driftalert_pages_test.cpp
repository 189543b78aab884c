// The sensor drift alert method (use case "Sensor_Drift_Alert",
// ConfigureSensorDriftAlertWizard) against the device model: the start's
// upper values, the two-sensor check, the transducer block's way out of
// service, the alert mode read back, the threshold the device refuses, the
// damping's allowed values and the ends of the method.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/StatusCode.h"
#include "interfaces/MethodOutcome.h"
#include "platform/text/checked_format.h"
#include "device/methods/driftalert/ChooseSensorDriftAlert.h"
#include "device/methods/driftalert/ConfigureSensorDriftAlertWizard.h"
#include "device/methods/driftalert/EnterDriftAlertDamping.h"
#include "device/methods/driftalert/EnterSensorDriftAlert.h"
#include "platform/log.h"
#include "platform/win/clock.h"
#include "tests/device/methodpages/VarnMethodFixture.h"
#include "tests/support/DtmLogCapture.h"
#include "tests/support/WriteJudgements.h"

namespace varn_method_test {
namespace driftalert_test {

using std::chrono::milliseconds;

constexpr int kNext = DtmLib::DtmMethodPage::kOkButtonId;
constexpr int kCancel = DtmLib::DtmMethodPage::kCancelButtonId;
constexpr int kLabel = 2028;
constexpr int kModeBox = dtmvarn::ChooseSensorDriftAlert::kModeBox;
constexpr int kThresholdBox = dtmvarn::EnterSensorDriftAlert::kEntryBox;
constexpr int kDampingBox = dtmvarn::EnterDriftAlertDamping::kEntryBox;

class DriftAlertTest : public VarnMethodTest {
 protected:
  void SetUp() override {
    VarnMethodTest::SetUp();
    FillDevice();
  }
  void Fresh() {
    Close();
    device_.Forget();
    FillDevice();
  }
  void FillDevice() {
    device_.SetUnlockedSensors(128, 128);
    device_.Set(L"tb1_float_Sensor1_Upper", com::Variant::R4(850.0f));
    device_.Set(L"tb1_float_Sensor2_Upper", com::Variant::R4(850.0f));
    device_.Set(L"tb1_drift_alert", com::Variant::UI1(0));
    device_.Set(L"tb1_drift_alert_thresh", com::Variant::R4(1.0f));
    device_.Set(L"tb1_drift_alert_damping", com::Variant::R4(60.0f));
    device_.Set(L"tb1_differential_config_range_eu_100_r_1", com::Variant::R4(50.0f));
    device_.Set(L"tb1_differential_config_range_units_index_r_1", com::Variant::UI2(1001));
    device_.SetMode(L"tb1", 8);
  }
  void Start() { Open(L"Sensor_Drift_Alert", RUNTIME_CLASS(dtmvarn::ConfigureSensorDriftAlertWizard)); }
  void Enter(int box, const std::wstring& text) {
    AnswerPageReads();
    Type(box, text);
    Press(kNext);
  }
  // From the start to the threshold page: mode 2.
  void RunToThreshold() {
    Start();
    ASSERT_EQ(ActiveName(), L"SensorDriftDiagnostic");
    Press(kNext);
    if (ActiveName() == L"ChangeToOOSModeSensorDriftAlert") Press(kNext);
    ASSERT_EQ(ActiveName(), L"ChooseSensorDriftAlert");
    Enter(kModeBox, L"2");
    ASSERT_EQ(ActiveName(), L"EnterSensorDriftAlert");
  }
  // On to the damping page: a threshold of 5.
  void RunToDamping() {
    RunToThreshold();
    if (HasFatalFailure()) return;
    Enter(kThresholdBox, L"5");
    ASSERT_EQ(ActiveName(), L"EnterDriftAlertDamping");
  }
  LONG InvalidChoice() { return wizard_->GetWizardVariable(L"invalidChoice").GetIntValue(); }
  platform::ScopedClockRate slow_{0.001};
};

TEST_F(DriftAlertTest, ABlockInAutoIsTakenOutForTheSettingsAndReturnedToAutoAtTheEnd) {
  Start();
  ASSERT_EQ(ActiveName(), L"SensorDriftDiagnostic");
  EXPECT_EQ(LabelText(kLabel), Text(L"Sensor_Drift_Diagnostic_label"));
  // The start writes the upper values back as they were.
  EXPECT_EQ(device_.Writes(),
            (std::vector<std::wstring>{L"tb1_float_Sensor1_Upper=850", L"tb1_float_Sensor2_Upper=850"}));
  Draw("10400_diagnostic.png");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"ChangeToOOSModeSensorDriftAlert");
  EXPECT_EQ(wizard_->GetWizardVariable(L"tb1_mode_blk_target").GetIntValue(), 8);
  EXPECT_EQ(wizard_->GetWizardVariable(L"tb1_mode_blk_target_local").GetIntValue(), 8);
  EXPECT_EQ(LabelText(kLabel), Text(L"Change_To_Out_of_Service_Mode_label"));
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"ChooseSensorDriftAlert");
  EXPECT_EQ(AbortList(), std::vector<std::wstring>{L"ReturnToAutoMode"});
  Draw("10400_mode.png");
  Enter(kModeBox, L"2");
  ASSERT_EQ(ActiveName(), L"EnterSensorDriftAlert");
  EXPECT_FLOAT_EQ(wizard_->GetWizardVariable(L"tb1_differential_config_range_eu_100_r_1").GetValue().raw().fltVal,
                  50.0f);
  Draw("10400_threshold.png");
  Enter(kThresholdBox, L"5");
  ASSERT_EQ(ActiveName(), L"EnterDriftAlertDamping");
  EXPECT_EQ(InvalidChoice(), 0);
  Draw("10400_damping.png");
  Enter(kDampingBox, L"2.0");
  ASSERT_EQ(ActiveName(), L"ReturnDeviceToAutoMode");
  Pass(6100);
  EXPECT_EQ(ActiveName(), L"MethodCompletePage");
  EXPECT_TRUE(AbortList().empty());
  EXPECT_EQ(device_.Writes(),
            (std::vector<std::wstring>{L"tb1_float_Sensor1_Upper=850", L"tb1_float_Sensor2_Upper=850",
                                       L"tb1_mode_blk_target=128", L"tb1_drift_alert=2",
                                       L"tb1_drift_alert_thresh=5", L"tb1_drift_alert_damping=2",
                                       L"tb1_mode_blk_target=8"}));
}

TEST_F(DriftAlertTest, ASensorNotUsedGetsTheUpperValueOneAndTheMethodStopsBeforeAnyModeIsRead) {
  device_.Set(L"tb1_sensor_type_2", com::Variant::UI2(65534));
  Start();
  EXPECT_EQ(device_.Writes(),
            (std::vector<std::wstring>{L"tb1_float_Sensor1_Upper=850", L"tb1_float_Sensor2_Upper=1"}));
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"Drift_alert_diagnostic");
  EXPECT_EQ(LabelText(kLabel), Text(L"Drift_alert_needs_both_sensors_label"));
  EXPECT_EQ(device_.Reads(L"tb1_mode_blk_target"), 0);
}

TEST_F(DriftAlertTest, TheStartStopsOnTheWriteLockOrAFailedReadOrWrite) {
  struct Case {
    const char* name;
    const wchar_t* failedRead;
    const wchar_t* failedWrite;
    bool locked;
    const wchar_t* page;
  };
  const Case cases[] = {
      {"write locked", nullptr, nullptr, true, L"DtmMethodMessage"},
      {"type unread", L"tb1_sensor_type_1", nullptr, false, L"AbortOnError"},
      {"upper refused", nullptr, L"tb1_float_Sensor2_Upper", false, L"AbortOnError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    if (c.locked) device_.Set(L"rb_write_lock", com::Variant::UI1(2));
    if (c.failedRead != nullptr) device_.readStatus[c.failedRead] = DtmLib::Status::kGeneralFailure;
    if (c.failedWrite != nullptr) device_.writeStatus[c.failedWrite] = DtmLib::Status::kGeneralFailure;
    Start();
    EXPECT_EQ(ActiveName(), c.page);
    const MethodOutcome outcome = wizard_->Outcome();
    if (std::wstring(c.page) == L"AbortOnError") {
      // The method stopped on a failure: its last page says so before the
      // status's description from the DTM object, and the command fails.
      EXPECT_EQ(LabelText(kLabel),
                platform::text::CheckedFormat(
                    Text(L"Method_Stopped_Notes_label"),
                    {L"Device error 0x80000000 The method did not change the mode of the sensor transducer block: it "
                     L"stays in Auto mode."}));
      EXPECT_TRUE(outcome.Stopped());
      EXPECT_TRUE(outcome.FailsCommand());
    } else {
      // The write lock is a message: nothing failed.
      EXPECT_FALSE(outcome.FailsCommand()) << platform::Narrow(MethodOutcomeText(outcome));
    }
  }
}

TEST_F(DriftAlertTest, ABlockOutOfServiceSkipsTheModeChangeAndEndsWithoutAuto) {
  device_.Set(L"tb1_mode_blk_target", com::Variant::UI1(128));
  device_.Set(L"tb1_mode_blk_actual", com::Variant::UI1(128));
  RunToDamping();
  // No return to Auto: only the put-back of the settings found.
  EXPECT_EQ(AbortList(), std::vector<std::wstring>{L"DriftAlertPutBack"});
  Enter(kDampingBox, L"0");
  EXPECT_EQ(ActiveName(), L"MethodCompletePage");
  const std::vector<std::wstring> writes = device_.Writes();
  EXPECT_EQ(std::count_if(writes.begin(), writes.end(),
                          [](const std::wstring& w) { return w.rfind(L"tb1_mode_blk_target", 0) == 0; }),
            0);
}

TEST_F(DriftAlertTest, OnlyZeroAndHalfASecondToThirtyTwoSecondsOfDampingAreWritten) {
  struct Case {
    const wchar_t* entry;
    bool accepted;
  };
  const Case cases[] = {{L"0", true},   {L"0.5", true},    {L"32", true},
                        {L"0.4", false}, {L"0.49", false}, {L"32.5", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.entry));
    Fresh();
    RunToDamping();
    const std::size_t before = device_.Writes().size();
    Enter(kDampingBox, c.entry);
    const std::vector<std::wstring> writes = device_.Writes();
    if (c.accepted) {
      EXPECT_EQ(ActiveName(), L"ReturnDeviceToAutoMode");
      ASSERT_EQ(writes.size(), before + 1);
      EXPECT_EQ(writes.back(), L"tb1_drift_alert_damping=" + std::wstring(c.entry));
      EXPECT_EQ(InvalidChoice(), 0);
    } else {
      EXPECT_EQ(ActiveName(), L"InvalidDampingSelection");
      EXPECT_EQ(writes.size(), before);
      EXPECT_EQ(InvalidChoice(), 1);
      // Back to the entry.
      Press(kNext);
      EXPECT_EQ(ActiveName(), L"EnterDriftAlertDamping");
    }
  }
}

TEST_F(DriftAlertTest, AnEntryThatIsNoNumberKeepsThePageWithTheValidDataWarning) {
  RunToDamping();
  const std::size_t before = device_.Writes().size();
  Enter(kDampingBox, L"x");
  EXPECT_EQ(ActiveName(), L"EnterDriftAlertDamping");
  ASSERT_EQ(device_.boxes.size(), 1u);
  EXPECT_NE(device_.boxes[0].find(L"Please enter valid data for"), std::wstring::npos);
  EXPECT_EQ(device_.Writes().size(), before);
}

// A threshold outside its range (the differential range ends at 50) is
// refused on its page with the range end, and nothing is written; one inside
// it that the device refuses is written, and the page names the device's
// refusal and the item. Either leads back to the entry.
TEST_F(DriftAlertTest, AThresholdOutOfRangeIsRefusedOnItsPageAndOneTheDeviceRefusesIsNamed) {
  struct Case {
    const char* name;
    const wchar_t* entry;
    bool written;
    std::wstring text;
  };
  std::wstring range = Text(L"InvalidThresholdSelection_label");
  range.replace(range.find(L"%.2f"), 4, L"50.00");
  const Case cases[] = {
      {"out of range", L"80", false, range},
      {"below its range", L"-1", false, range},
      {"inside its range, refused by the device", L"40", true,
       L"The device refused the threshold 40.00 (Drift alert thresh). Press Next to enter another value."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    DtmLogCapture log;
    device_.writeStatus[L"tb1_drift_alert_thresh"] = DtmLib::Status::kDeviceErrorFirst;
    RunToThreshold();
    const std::size_t before = device_.Writes().size();
    Enter(kThresholdBox, c.entry);
    ASSERT_EQ(ActiveName(), L"InvalidThresholdSelection");
    EXPECT_EQ(LabelText(kLabel), c.text);
    EXPECT_EQ(InvalidChoice(), 1);
    // Only a threshold inside its range reaches the device.
    ASSERT_EQ(device_.Writes().size(), before + (c.written ? 1 : 0));
    if (c.written) {
      EXPECT_EQ(device_.Writes().back(), L"tb1_drift_alert_thresh=" + std::wstring(c.entry));
    }
    EXPECT_EQ(!log.At("ERROR", "EnterSensorDriftAlert::HandleOKBtnClick WriteItem Failed").empty(), c.written);
    if (c.written) Draw("10400_threshold_refused.png");
    Press(kNext);
    EXPECT_EQ(ActiveName(), L"EnterSensorDriftAlert");
  }
}

// A threshold or damping write that no answer confirms (it timed out, yet
// the device took the value) is not taken as refused: the method does not ask
// for another value as if the device kept its own, it stops, and its way back
// finds the new value in the device and puts the one found back.
TEST_F(DriftAlertTest, AWriteNoAnswerConfirmsStopsTheMethodAndItsValueIsPutBack) {
  struct Case {
    const char* name;
    const wchar_t* item;
    bool damping;  // else the threshold
  };
  const Case cases[] = {{"threshold", L"tb1_drift_alert_thresh", false},
                        {"damping", L"tb1_drift_alert_damping", true}};
  for (const write_judgements::WriteJudgement& row : write_judgements::kUnansweredWrites) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + row.name);
      Fresh();
      const std::wstring found = device_.Text(c.item);
      device_.takenUnanswered[c.item] = row.status;
      if (c.damping) {
        RunToDamping();
        Enter(kDampingBox, L"2");
      } else {
        RunToThreshold();
        Enter(kThresholdBox, L"20");
      }
      ASSERT_EQ(ActiveName(), L"AbortOnError");
      EXPECT_EQ(LabelText(kLabel), Text(L"Abort_On_Builtin_Error_Label"));
      EXPECT_EQ(InvalidChoice(), 0);
      // The way back found the new value in the device and wrote the one found.
      EXPECT_EQ(device_.Text(c.item), found);
      const std::vector<std::wstring> writes = device_.Writes();
      const std::wstring entered = std::wstring(c.item) + (c.damping ? L"=2" : L"=20");
      const auto wrote = std::find(writes.begin(), writes.end(), entered);
      ASSERT_NE(wrote, writes.end());
      EXPECT_EQ(std::count(wrote, writes.end(), std::wstring(c.item) + L"=" + found), 1);
    }
  }
}

TEST_F(DriftAlertTest, AnAlertModeReadBackAsOneEndsOnTheMessageThatReturnsTheBlockToAuto) {
  // The device keeps mode 1 whatever is chosen.
  device_.notKept.insert(L"tb1_drift_alert");
  device_.Set(L"tb1_drift_alert", com::Variant::UI1(1));
  Start();
  Press(kNext);
  Press(kNext);
  Enter(kModeBox, L"2");
  ASSERT_EQ(ActiveName(), L"DtmMethodMessageAbort");
  EXPECT_EQ(device_.Reads(L"tb1_drift_alert_thresh"), 0);
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"ReturnToAutoMode");
  Pass(1100);
  EXPECT_EQ(device_.Writes().back(), L"tb1_mode_blk_target=8");
}

TEST_F(DriftAlertTest, CancelAfterTheOutOfServiceChangeReturnsTheBlockToAuto) {
  Start();
  Press(kNext);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"ChooseSensorDriftAlert");
  Press(kCancel);
  EXPECT_EQ(ActiveName(), L"ReturnToAutoMode");
  Pass(1100);
  EXPECT_EQ(device_.Writes().back(), L"tb1_mode_blk_target=8");
}

TEST_F(DriftAlertTest, ABlockThatStaysInAutoGetsSixtyTimedReadsAfterTheOneOnNext) {
  device_.stuckBlocks.insert(L"tb1");
  Start();
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"ChangeToOOSModeSensorDriftAlert");
  Press(kNext);
  Pass(13000, 200);
  EXPECT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kLabel), Text(L"Device_is_not_in_Out_of_Service_mode_label"));
  EXPECT_EQ(device_.Reads(L"tb1_mode_blk_actual"), 61);
  // The abort page returns the block to Auto.
  EXPECT_EQ(AbortList(), std::vector<std::wstring>{L"ReturnToAutoMode"});
}

}  // namespace driftalert_test
}  // namespace varn_method_test
