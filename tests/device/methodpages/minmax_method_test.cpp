// The min/max tracking methods (use cases "Configure_Min_Max_Tracking" and
// the five reset use cases) against a device model: the start's refresh of
// the sensors' upper values and its failures, the block taken Out of Service
// and back, the value written, the reset codes and the page each one leads
// to, and refused writes.
#include <string>
#include <vector>

#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/minmax/ConfigureMinMaxTrackingWizard.h"
#include "device/methods/minmax/ResetSensor2MinMaxWizard.h"
#include "platform/win/clock.h"
#include "tests/device/methodpages/VarnMethodFixture.h"

namespace varn_method_test {
namespace minmax_test {
namespace {

using std::chrono::milliseconds;

constexpr int kMessageLabel = 2028;
constexpr int kValueBox = 4174;
constexpr int kValueLabel = 4173;
// The two statuses separate two kinds of check. 0x80000005 has the top bit set and 0x04000001 does
// not, so code that tests only for a negative status lets the second one through.
const DtmLib::StatusCode kRefused = DtmLib::Status::Make(0x80000005u);
const DtmLib::StatusCode kWarning = DtmLib::Status::Make(0x04000001u);

// A test sets up the device model, opens a use case with one of the Start methods and steps with
// Press(kNext). Opening already reads and writes the device, so values and injected statuses must
// be in place before the Start call.
class MinMaxMethodTest : public VarnMethodTest {
 protected:
  void SetUp() override {
    VarnMethodTest::SetUp();
    ResetDevice();
  }
  // The device as every case starts: unlocked, both sensors used, the block in Auto.
  void ResetDevice() {
    // Both status maps are emptied along with the values, so a status injected by one loop case
    // cannot reach the next. The recorded accesses are left to the Start methods.
    device_.values.clear();
    device_.readStatus.clear();
    device_.writeStatus.clear();
    device_.SetUnlockedSensors(128, 128);
    // The two upper values differ, so a write that mixed up the sensors would show in the expected
    // lists.
    device_.Set(L"tb1_float_Sensor1_Upper", com::Variant::R4(850));
    device_.Set(L"tb1_float_Sensor2_Upper", com::Variant::R4(600));
    device_.Set(L"tb1_tc_resistance_snsr1_tc_status", com::Variant::UI1(0));
    device_.Set(L"tb1_minmax_track_enable", com::Variant::UI1(1));
    SetMode(8);
  }
  // The tests use 8 for Auto and 128 for Out of Service.
  void SetMode(BYTE mode) { device_.SetMode(L"tb1", mode); }
  void StartConfigure() {
    // Cleared before Open, not after it, so that Writes() and Reads() include what the start
    // itself does but nothing from an earlier run.
    device_.accesses.clear();
    Open(L"Configure_Min_Max_Tracking", RUNTIME_CLASS(dtmvarn::ConfigureMinMaxTrackingWizard));
  }
  // The five reset use cases share this one wizard class; the use case name alone decides which
  // page and code come up.
  void StartReset(const wchar_t* useCase) {
    device_.accesses.clear();
    Open(useCase, RUNTIME_CLASS(dtmvarn::ResetSensor2MinMaxWizard));
  }
  // On the value page (its read answered), the box gives `value` and Next is pressed.
  void ChooseAndNext(BYTE value) {
    // A failed ASSERT leaves only this helper, and the calling test runs on, so a wrong page here
    // can bring further failures in the caller.
    ASSERT_EQ(ActiveName(), L"ConfigureMinMaxTrackingValue");
    EXPECT_FALSE(ButtonEnabled(kNext)) << "Next waits for the value's read";
    AnswerPageReads();
    EXPECT_TRUE(ButtonEnabled(kNext));
    com::ComPtr<IDTMDataControl> box = Active()->GetDtmDataControlFromID(kValueBox);
    ASSERT_TRUE(box);
    com::Variant chosen = com::Variant::UI1(value);
    ASSERT_EQ(box->put_Value(*chosen.get()), S_OK);
    Press(kNext);
  }
  // The page's own read of its bound items is answered from the device model.
  void AnswerPageReads() {
    // The base version has to be named in full: this method hides it, and an unqualified call
    // would recurse without end.
    VarnMethodTest::AnswerPageReads();
    LetTimePass(milliseconds(0));
  }
  std::wstring StatusText(DtmLib::StatusCode status) const {
    wchar_t text[64];
    // The cast to unsigned and %08X give eight digits with leading zeros, so 0x04000001 becomes
    // "Device error 0x04000001". That is 23 characters, well within the buffer.
    std::swprintf(text, 64, L"Device error 0x%08X", static_cast<unsigned>(status));
    return text;
  }
  // Held as a member so that the clock rate lasts through SetUp, the test body and TearDown.
  platform::ScopedClockRate slow_{0.001};
};

// What the start writes when both sensors are used: each upper value goes back as it was read,
// sensor 1 first.
const std::vector<std::wstring> kUpperWrites = {L"tb1_float_Sensor1_Upper=850", L"tb1_float_Sensor2_Upper=600"};

TEST_F(MinMaxMethodTest, ABlockInAutoIsTakenOutOfServiceForTheWriteAndReturnedToAuto) {
  StartConfigure();
  ASSERT_EQ(ActiveName(), L"ConfigureMinMaxTracking");
  EXPECT_EQ(device_.Writes(), kUpperWrites);
  // The list compares text only, so the type is checked apart: the value must go back as a float.
  EXPECT_EQ(device_.values[L"tb1_float_Sensor1_Upper"].vt(), VT_R4);
  EXPECT_EQ(device_.Reads(L"tb1_tc_resistance_snsr1_tc_status"), 1);
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"MinMax_Tracking_Start_label"));
  Press(kNext);
  // The first Next stores the mode it found under this exact key, before the Out of Service page
  // changes the target.
  EXPECT_EQ(wizard_->GetWizardVariable(L"OrigianlMode").GetValue().vt(), VT_INT);
  EXPECT_EQ(wizard_->GetWizardVariable(L"OrigianlMode").GetIntValue(), 8);
  ASSERT_EQ(ActiveName(), L"GoOOSMethodPage");
  Press(kNext);
  EXPECT_EQ(LabelText(kValueLabel), Text(L"MinMax_Tracking_Select_label"));
  Draw("minmax_tracking_value.png");
  ChooseAndNext(0);
  EXPECT_EQ(ActiveName(), L"ReturnToAutoMode");
  // The return to Auto is under way, so it no longer waits in the abort list. After a refused
  // write it is still listed.
  EXPECT_TRUE(AbortList().empty());
  std::vector<std::wstring> expected = kUpperWrites;
  // The order is the point: target 128 before the value is written, target 8 only after it.
  expected.insert(expected.end(),
                  {L"tb1_mode_blk_target=128", L"tb1_minmax_track_enable=0", L"tb1_mode_blk_target=8"});
  EXPECT_EQ(device_.Writes(), expected);
  EXPECT_EQ(device_.Text(L"tb1_mode_blk_target"), L"8");
}

TEST_F(MinMaxMethodTest, ABlockAlreadyOutOfServiceIsWrittenDirectlyAndStaysSo) {
  // With 128 found, one Next leads straight to the value page, no mode is written, and the method
  // ends on the complete page instead of the return page.
  SetMode(128);
  StartConfigure();
  Press(kNext);
  ChooseAndNext(0);
  EXPECT_EQ(ActiveName(), L"MethodCompletePage");
  std::vector<std::wstring> expected = kUpperWrites;
  expected.push_back(L"tb1_minmax_track_enable=0");
  EXPECT_EQ(device_.Writes(), expected);
}

TEST_F(MinMaxMethodTest, AnUnusedSensorGetsTheUpperValueOneAndTheOtherIsWrittenBackUnchanged) {
  struct Case {
    const char* name;
    int unusedSensor;
    std::vector<std::wstring> writes;
  };
  const Case cases[] = {
      {"sensor 2 not used", 2, {L"tb1_float_Sensor1_Upper=850", L"tb1_float_Sensor2_Upper=1"}},
      {"sensor 1 not used", 1, {L"tb1_float_Sensor1_Upper=1", L"tb1_float_Sensor2_Upper=600"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDevice();
    const std::wstring n = std::to_wstring(c.unusedSensor);
    // Set after ResetDevice, which marks both sensors as used again. The upper value starts at 0,
    // so a plain write-back would give "=0" and could not pass for the expected "=1".
    device_.Set(L"tb1_sensor_type_" + n, com::Variant::UI2(65534));
    device_.Set(L"tb1_float_Sensor" + n + L"_Upper", com::Variant::R4(0));
    StartReset(L"Reset_Sensor2_MinMax");
    EXPECT_EQ(ActiveName(), L"ResetSensor2MinMaxMsg");
    EXPECT_EQ(device_.Writes(), c.writes);
    EXPECT_EQ(device_.values[L"tb1_float_Sensor2_Upper"].vt(), VT_R4);
    // Only the configure start reads this item; the reset start leaves it alone.
    EXPECT_EQ(device_.Reads(L"tb1_tc_resistance_snsr1_tc_status"), 0);
  }
}

TEST_F(MinMaxMethodTest, EachResetPageWritesItsCodeAndShowsItsClearPage) {
  struct Row {
    const wchar_t* useCase;
    const wchar_t* page;
    const wchar_t* code;
    const wchar_t* next;
  };
  // The codes are not consecutive: the reset of all values uses 6. Only sensor 2 has a clear page
  // of its own here; the other four rows end on sensor 1's.
  const Row rows[] = {
      {L"Reset_Sensor1_MinMax", L"ResetSensor1MinMaxMsg", L"0", L"ResetSensor1MinMaxClearMsg"},
      {L"Reset_Sensor2_MinMax", L"ResetSensor2MinMaxMsg", L"1", L"ResetSensor2MinMaxClearMsg"},
      {L"Reset_Differential_MinMax", L"ResetDifferentialMinMaxValue", L"2", L"ResetSensor1MinMaxClearMsg"},
      {L"Reset_Terminal_MinMax", L"ResetTerminalMinMaxValue", L"3", L"ResetSensor1MinMaxClearMsg"},
      {L"Reset_All_MinMax", L"ResetAllMinMaxValue", L"6", L"ResetSensor1MinMaxClearMsg"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(platform::Narrow(row.useCase));
    StartReset(row.useCase);
    ASSERT_EQ(ActiveName(), row.page);
    // Drops the start's two upper value writes, so that the list below holds the reset code alone.
    device_.accesses.clear();
    Press(kNext);
    EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{std::wstring(L"tb1_minmax_track_reset=") + row.code});
    EXPECT_EQ(device_.values[L"tb1_minmax_track_reset"].vt(), VT_INT);
    EXPECT_EQ(ActiveName(), row.next);
  }
}

TEST_F(MinMaxMethodTest, ARefusedWriteShowsItsStatusAndTheBlockStillReturnsToAuto) {
  device_.writeStatus[L"tb1_minmax_track_enable"] = kRefused;
  StartConfigure();
  Press(kNext);
  Press(kNext);
  ChooseAndNext(0);
  ASSERT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kMessageLabel), StatusText(kRefused));
  // The refused write leaves the return registered, and the abort page's Next then runs it. The
  // target was 128 by then, so the 8 read below proves that the return was written.
  EXPECT_EQ(AbortList(), std::vector<std::wstring>{L"ReturnToAutoMode"});
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"ReturnToAutoMode");
  EXPECT_EQ(device_.Text(L"tb1_mode_blk_target"), L"8");

  // A reset code taken with a warning is written, as every writer judges it: the method goes on.
  device_.writeStatus[L"tb1_minmax_track_reset"] = kWarning;
  StartReset(L"Reset_All_MinMax");
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"ResetSensor1MinMaxClearMsg");
}

TEST_F(MinMaxMethodTest, AFailedStartShowsTheStatusAndWritesNothingFurther) {
  struct Case {
    const char* name;
    bool reset;  // the reset wizard, else the configure wizard
    const wchar_t* item;
    bool read;  // a read status, else a write status
    DtmLib::StatusCode status;
    const wchar_t* page;  // where the method is then
    std::size_t writes;
  };
  // A warning counts differently by place. On the configure start's last read it is accepted and
  // both writes follow; on the reset start's last read it aborts with 0 writes. A refused first
  // write still gives a count of 2, so it does not end the writing at once.
  const Case cases[] = {
      {"configure, type read refused", false, L"tb1_sensor_type_2", true, kRefused, L"AbortOnError", 0},
      {"configure, warning on the last read", false, L"tb1_tc_resistance_snsr1_tc_status", true, kWarning,
       L"ConfigureMinMaxTracking", 2},
      {"reset, upper read refused", true, L"tb1_float_Sensor1_Upper", true, kRefused, L"AbortOnError", 0},
      {"reset, warning on the last read", true, L"tb1_float_Sensor2_Upper", true, kWarning, L"AbortOnError", 0},
      // Taken with a warning: written, the method starts.
      {"reset, second write warned", true, L"tb1_float_Sensor2_Upper", false, kWarning, L"ResetSensor1MinMaxMsg", 2},
      {"configure, first write refused", false, L"tb1_float_Sensor1_Upper", false, kRefused, L"AbortOnError", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before the status is injected, because it empties both status maps.
    ResetDevice();
    (c.read ? device_.readStatus : device_.writeStatus)[c.item] = c.status;
    if (c.reset)
      StartReset(L"Reset_Sensor1_MinMax");
    else
      StartConfigure();
    EXPECT_EQ(ActiveName(), c.page);
    if (std::wstring(c.page) == L"AbortOnError") {
      EXPECT_EQ(LabelText(kMessageLabel), StatusText(c.status));
    }
    EXPECT_EQ(device_.Writes().size(), c.writes);
    // The start never reads the block mode, whatever its result; that read belongs to the first
    // Next.
    EXPECT_EQ(device_.Reads(L"tb1_mode_blk_target"), 0);
  }
}

TEST_F(MinMaxMethodTest, AFailedModeReadEndsOnTheAbortPage) {
  device_.readStatus[L"tb1_mode_blk_target"] = kRefused;
  StartConfigure();
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kMessageLabel), StatusText(kRefused));
  // The mode read fails after the start has finished, so the upper values are already written, but
  // no Out of Service target follows.
  EXPECT_EQ(device_.Writes(), kUpperWrites);
}

TEST_F(MinMaxMethodTest, AWriteLockedDeviceStopsBothMethodsBeforeAnyRead) {
  device_.Set(L"rb_write_lock", com::Variant::UI1(2));
  // The lock stays set for both passes, and each Start call clears the accesses, so the counts
  // below belong to that method alone.
  for (bool reset : {false, true}) {
    if (reset)
      StartReset(L"Reset_Terminal_MinMax");
    else
      StartConfigure();
    EXPECT_EQ(ActiveName(), L"DtmMethodMessageWriteLock");
    EXPECT_EQ(LabelText(kMessageLabel), Text(L"MinMax_Write_Lock_label"));
    EXPECT_TRUE(device_.Writes().empty());
    EXPECT_EQ(device_.Reads(L"tb1_sensor_type_1"), 0);
  }
}

}  // namespace
}  // namespace minmax_test
}  // namespace varn_method_test
