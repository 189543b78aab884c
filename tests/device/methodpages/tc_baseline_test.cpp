// The thermocouple baseline reset (use cases "Reset_Baseline_Sensor1" and
// "Reset_Baseline_Sensor2") against a device model: the diagnostic switched
// off and on, the calculation page that waits 5 s and then polls once a
// second with the live resistance, the new baseline on
// "Sensor1BaselineValue" for either sensor, a diagnostic that is off, a
// calculation that never ends, failed reads and writes, and a wizard
// without the calculation page.
#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmMethodPage.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "tests/device/methodpages/TcMethodFixture.h"

namespace tc_method_test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;


class TcBaselineTest : public TcMethodTest {
 protected:
  void Reset(int sensor) { OpenUseCase(sensor == 1 ? L"Reset_Baseline_Sensor1" : L"Reset_Baseline_Sensor2"); }
  void Activate(int sensor) { device_.Set(TcItem(sensor, L"active"), com::Variant::UI1(2)); }
  int StatusReads(int sensor) const { return device_.Reads(TcItem(sensor, L"tc_status")); }
};

TEST_F(TcBaselineTest, TheResetSwitchesOffAndOnThenPollsUntilTheNewBaselineComes) {
  for (int sensor : {1, 2}) {
    SCOPED_TRACE(sensor);
    Activate(sensor);
    device_.Set(TcItem(sensor, L"tc_status"), com::Variant::UI1(0x28));
    Reset(sensor);
    ASSERT_EQ(ActiveName(), sensor == 1 ? L"ResetBaselineSensor1Msg" : L"ResetBaselineSensor2Msg");
    EXPECT_EQ(LabelText(kLabel), Text(sensor == 1 ? L"Reset_Baseline_Sensor1_Start_label"
                                                  : L"Reset_Baseline_Sensor2_Start_label"));
    Press(kNext);
    // 1 and then 2, although the diagnostic was on already.
    EXPECT_EQ(WritesAfterStart(),
              (std::vector<std::wstring>{TcItem(sensor, L"active") + L"=1", TcItem(sensor, L"active") + L"=2"}));
    EXPECT_EQ(AbortList(), (std::vector<std::wstring>{L"ReturnToNormalCal"}));
    ASSERT_EQ(ActiveName(), sensor == 1 ? L"CalculatingBaselineValue" : L"CalculatingBaselineSensor2Value");
    const double first = sensor == 1 ? 12.75 : 13.5;
    EXPECT_EQ(LabelText(kLabel), Format(L"calculating_baseline_label", {first}));
    EXPECT_FALSE(ButtonEnabled(kNext));
    EXPECT_FALSE(ButtonEnabled(kCancel));
    if (sensor == 1) Draw("tc_calculating_baseline.png");

    // Nothing before 5 s, then one round a second with the live resistance.
    const int before = StatusReads(sensor);
    const int otherBefore = StatusReads(3 - sensor);
    LetTimePass(milliseconds(4900));
    EXPECT_EQ(StatusReads(sensor), before);
    LetTimePass(milliseconds(200));
    EXPECT_EQ(StatusReads(sensor), before + 1);
    device_.Set(TcItem(sensor, L"tc_resistance"), com::Variant::R4(15.25f));
    LetTimePass(milliseconds(900));
    EXPECT_EQ(StatusReads(sensor), before + 1);
    LetTimePass(milliseconds(200));
    EXPECT_EQ(StatusReads(sensor), before + 2);
    EXPECT_EQ(LabelText(kLabel), Format(L"calculating_baseline_label", {15.25}));
    EXPECT_FALSE(ButtonEnabled(kNext));
    EXPECT_EQ(device_.Reads(TcItem(sensor, L"baseline_value")), 0);
    // A resistance that is no number reads "NaN", as every other message spells it.
    device_.Set(TcItem(sensor, L"tc_resistance"), com::Variant::R4(std::numeric_limits<float>::quiet_NaN()));
    LetTimePass(milliseconds(1000));
    EXPECT_EQ(StatusReads(sensor), before + 3);
    const std::wstring noNumber = LabelText(kLabel);
    EXPECT_NE(noNumber.find(L"Loop resistance: NaN ohms."), std::wstring::npos) << platform::Narrow(noNumber);
    EXPECT_EQ(noNumber.find(L"nan"), std::wstring::npos) << platform::Narrow(noNumber);

    // The device clears bit 0x08: the new baseline on the one result page.
    device_.Set(TcItem(sensor, L"tc_status"), com::Variant::UI1(0x20));
    device_.Set(TcItem(sensor, L"baseline_value"), com::Variant::R4(15.0f));
    LetTimePass(milliseconds(1100));
    ASSERT_EQ(ActiveName(), L"Sensor1BaselineValue");
    EXPECT_EQ(LabelText(kLabel), Format(L"baseline_calculated_label", {15.0}));
    EXPECT_EQ(StatusReads(3 - sensor), otherBefore) << "the other sensor is not polled";
    if (sensor == 1) Draw("tc_baseline_result.png");
    Press(kNext);
    EXPECT_EQ(ActiveName(), L"MethodCompletePage");
    EXPECT_TRUE(AbortList().empty());
    device_.accesses.clear();
  }
}

TEST_F(TcBaselineTest, ACalculationOverBeforeTheFirstRoundTakesOneRound) {
  Activate(1);
  Reset(1);
  Press(kNext);
  const int before = StatusReads(1);
  LetTimePass(milliseconds(5100));
  EXPECT_EQ(ActiveName(), L"Sensor1BaselineValue");
  EXPECT_EQ(StatusReads(1), before + 1);
  EXPECT_EQ(LabelText(kLabel), Format(L"baseline_calculated_label", {12.5}));
}

TEST_F(TcBaselineTest, ADiagnosticThatIsOffIsNotResetAndThePageSayingSoEndsTheMethod) {
  for (int value : {0, 1, 3}) {
    SCOPED_TRACE(value);
    device_.Set(TcItem(1, L"active"), com::Variant::UI1(static_cast<BYTE>(value)));
    Reset(1);
    Press(kNext);
    // Nobody cancelled: the page that tells why nothing was reset is the last one.
    ASSERT_EQ(ActiveName(), L"DiagnosticNotRunningMsg");
    EXPECT_EQ(LabelText(kLabel), Text(L"TC_Diagnostic_Not_Running_End_label"));
    EXPECT_EQ(ButtonText(kNext), L"Finish");
    EXPECT_TRUE(WritesAfterStart().empty());
    EXPECT_TRUE(AbortList().empty());
  }
}

TEST_F(TcBaselineTest, ACalculationThatNeverEndsEndsOnTheAbortPageAfterTenMinutes) {
  Activate(2);
  device_.Set(TcItem(2, L"tc_status"), com::Variant::UI1(0x08));
  Reset(2);
  Press(kNext);
  LetTimePass(seconds(5));
  for (int round = 0; round < 3; ++round) LetTimePass(seconds(1));
  EXPECT_EQ(StatusReads(2), 4);
  LetTimePass(seconds(580));
  EXPECT_EQ(ActiveName(), L"CalculatingBaselineSensor2Value") << "not yet 600 s since the first round";
  LetTimePass(seconds(20));
  ASSERT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kLabel), Text(L"Baseline_Calculation_Timeout_label"));
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"ReturnToNormalCal");
  Press(kNext);
  // A method stopped on its abort page does not end as complete.
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
}

TEST_F(TcBaselineTest, FailedReadsAndWritesEndOnTheAbortPage) {
  // The active item cannot be read: its status's description.
  Activate(1);
  device_.readStatus[TcItem(1, L"active")] = kRefused;
  Reset(1);
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kLabel), L"Device error 0x80000002");
  EXPECT_TRUE(WritesAfterStart().empty());

  // The first write refused: the second is not tried.
  device_.readStatus.clear();
  device_.writeStatus[TcItem(1, L"active")] = kRefused;
  Reset(1);
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kLabel), AbortText());
  EXPECT_EQ(WritesAfterStart(), (std::vector<std::wstring>{TcItem(1, L"active") + L"=1"}));
  // No reset was made: no page on the way out says a baseline may be calculating.
  EXPECT_TRUE(AbortList().empty());
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");

  // A poll read fails: the poll ends on the abort page.
  device_.writeStatus.clear();
  device_.accesses.clear();
  device_.Set(TcItem(1, L"tc_status"), com::Variant::UI1(0x28));
  Reset(1);
  Press(kNext);
  LetTimePass(milliseconds(5100));
  EXPECT_EQ(ActiveName(), L"CalculatingBaselineValue");
  device_.readStatus[TcItem(1, L"tc_resistance")] = kRefused;
  LetTimePass(milliseconds(1100));
  ASSERT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kLabel), AbortText());
  const int reads = StatusReads(1);
  LetTimePass(seconds(3));
  EXPECT_EQ(StatusReads(1), reads);
}

TEST_F(TcBaselineTest, AWizardWithoutTheCalculationPageGoesOnToTheConfiguredNextPage) {
  Activate(1);
  OpenUseCase(L"TcResetWithoutCalculation");
  ASSERT_EQ(ActiveName(), L"ResetBaselineSensor1Msg");
  Press(kNext);
  EXPECT_EQ(WritesAfterStart(),
            (std::vector<std::wstring>{TcItem(1, L"active") + L"=1", TcItem(1, L"active") + L"=2"}));
  EXPECT_EQ(ActiveName(), L"FixtureDone");
}

}  // namespace
}  // namespace tc_method_test
