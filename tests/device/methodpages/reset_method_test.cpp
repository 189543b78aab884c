// The master reset and processor restart methods (use cases "Master_Reset"
// and "Restart_Processor") against a device model: the write lock, the reset
// types and the type 11 confirmation, the value types written, values the
// type box cannot give, the 30 s wait of the restart on the clock, and every
// refused write's abort page.
#include <string>
#include <vector>

#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/reset/MasterResetWizard.h"
#include "device/methods/reset/ProcessorResetRequest.h"
#include "device/methods/reset/RestartProcessorWizard.h"
#include "platform/win/clock.h"
#include "tests/device/methodpages/VarnMethodFixture.h"
#include "tests/support/DtmLogCapture.h"

namespace varn_method_test {
namespace reset_test {
namespace {

using std::chrono::milliseconds;

constexpr int kMessageLabel = 2028;
constexpr int kTypeBox = 8081;
constexpr int kSentLabel = 8082;
const DtmLib::StatusCode kRefused = DtmLib::Status::Make(0x80000005u);
const DtmLib::StatusCode kTakenWithWarningBit = DtmLib::Status::Make(0x04000001u);

class ResetMethodTest : public VarnMethodTest {
 protected:
  void SetUp() override {
    VarnMethodTest::SetUp();
    device_.Set(L"rb_write_lock", com::Variant::UI1(1));
    device_.Set(L"rb_restart", com::Variant::UI1(1));
  }
  void StartMasterReset() {
    device_.accesses.clear();
    Open(L"Master_Reset", RUNTIME_CLASS(dtmvarn::MasterResetWizard));
  }
  void StartRestart() {
    device_.accesses.clear();
    Open(L"Restart_Processor", RUNTIME_CLASS(dtmvarn::RestartProcessorWizard));
  }
  // Next on the warning and the acknowledgement: the type page with its read answered.
  void ToTypePage() {
    ASSERT_EQ(ActiveName(), L"RemoveLoopWarning");
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"MasterResetAck");
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"SelectMRType");
    EXPECT_FALSE(ButtonEnabled(kNext)) << "Next waits for the type's read";
    AnswerPageReads();
    EXPECT_TRUE(ButtonEnabled(kNext));
  }
  // The page's own read of its bound items is answered from the device model.
  void AnswerPageReads() {
    VarnMethodTest::AnswerPageReads();
    LetTimePass(milliseconds(0));
  }
  // The type box gives `value`, as if the user had chosen it.
  void Choose(const com::Variant& value) {
    com::ComPtr<IDTMDataControl> box = Active()->GetDtmDataControlFromID(kTypeBox);
    ASSERT_TRUE(box);
    com::Variant copy = value;
    ASSERT_EQ(box->put_Value(*copy.get()), S_OK);
  }
  std::vector<DeviceAccess> WritesOf(const std::wstring& item) const {
    std::vector<DeviceAccess> writes;
    for (const DeviceAccess& access : device_.accesses)
      if (access.write && access.item == item) writes.push_back(access);
    return writes;
  }
  VARTYPE DeviceType(const std::wstring& item) { return device_.values[item].vt(); }
  platform::ScopedClockRate slow_{0.001};
};

TEST_F(ResetMethodTest, AResetTypeIsWrittenAsUnsignedAtOnceAndTheMethodEndsOnTheReturnToNormalPage) {
  StartMasterReset();
  EXPECT_TRUE(device_.Writes().empty());
  ToTypePage();
  EXPECT_EQ(AbortList(), std::vector<std::wstring>{L"ReturnToNormalCal"});
  Choose(com::Variant::I4(3));
  Press(kNext);
  EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{L"rb_restart=3"});
  EXPECT_EQ(DeviceType(L"rb_restart"), VT_UINT);
  ASSERT_EQ(ActiveName(), L"SendingResetRequest");
  EXPECT_EQ(LabelText(kSentLabel), Text(L"MR_Reset_Sent_label"));
  EXPECT_TRUE(ButtonEnabled(kNext));
  Draw("master_reset_sent.png");
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"ReturnToNormalCal");
  // The reset sent cannot be undone: the page names it, by its text in the
  // reset types' list, before the return of the loop.
  std::wstring stays = Text(L"MR_Reset_Stays_label");
  stays.replace(stays.find(L"%s"), 2, L"Restart with defaults");
  EXPECT_EQ(LabelText(kMessageLabel), stays);
  EXPECT_TRUE(AbortList().empty());
  EXPECT_EQ(device_.Writes().size(), 1u);
}

TEST_F(ResetMethodTest, TypeElevenIsConfirmedFirstAndThenWrittenOnceAsAByte) {
  StartMasterReset();
  ToTypePage();
  Choose(com::Variant::I4(11));
  Press(kNext);
  EXPECT_TRUE(device_.Writes().empty()) << "the type page writes nothing for type 11";
  const com::Variant kept = wizard_->GetWizardVariable(L"ResetVal").GetValue();
  EXPECT_EQ(kept.vt(), VT_UINT);
  EXPECT_EQ(wizard_->GetWizardVariable(L"ResetVal").GetIntValue(), 11);
  ASSERT_EQ(ActiveName(), L"SelectMRTypeone");
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"MR_Confirm_Type_11_label"));
  EXPECT_TRUE(ButtonEnabled(kNext));
  EXPECT_TRUE(ButtonEnabled(kCancel));
  Draw("master_reset_confirm_11.png");
  Press(kNext);
  EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{L"rb_restart=11"});
  EXPECT_EQ(DeviceType(L"rb_restart"), VT_UI1);
  // The confirmation is left: a second Next cannot send the reset again.
  ASSERT_EQ(ActiveName(), L"SendingResetRequest");
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"ReturnToNormalCal");
  EXPECT_EQ(WritesOf(L"rb_restart").size(), 1u);
}

TEST_F(ResetMethodTest, ATypeThatIsNoUnsigned16BitNumberWritesNothingAndThePageStays) {
  DtmLogCapture log;
  // The box shows what the device answered; a value outside 0..65535 is kept as it came.
  for (const com::Variant& value : {com::Variant::I4(-1), com::Variant::I4(70000)}) {
    device_.Set(L"rb_restart", value);
    StartMasterReset();
    ToTypePage();
    Press(kNext);
    EXPECT_EQ(ActiveName(), L"SelectMRType");
    EXPECT_TRUE(device_.Writes().empty());
    EXPECT_TRUE(ButtonEnabled(kNext)) << "Next is offered again";
  }
  EXPECT_EQ(log.At("ERROR", "SelectMRType::HandleOKBtnClick VariantChangeType failed ").size(), 2u);
}

TEST_F(ResetMethodTest, ARefusedResetShowsTheStatusOnTheAbortPage) {
  struct Case {
    const char* name;
    LONG type;  // 11 goes through the confirmation
    DtmLib::StatusCode status;
  };
  const Case cases[] = {
      {"type 3, negative status", 3, kRefused},
      {"type 11, negative status", 11, kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_.writeStatus[L"rb_restart"] = c.status;
    StartMasterReset();
    ToTypePage();
    Choose(com::Variant::I4(c.type));
    Press(kNext);
    if (c.type == 11) Press(kNext);
    ASSERT_EQ(ActiveName(), L"AbortOnError");
    wchar_t expected[64];
    std::swprintf(expected, 64, L"Device error 0x%08X", static_cast<unsigned>(c.status));
    EXPECT_EQ(LabelText(kMessageLabel), expected);
    EXPECT_EQ(WritesOf(L"rb_restart").size(), 1u);
  }
  // Taken with a warning: written, as every writer judges it, and the reset goes on.
  device_.writeStatus[L"rb_restart"] = kTakenWithWarningBit;
  StartMasterReset();
  ToTypePage();
  Choose(com::Variant::I4(3));
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"SendingResetRequest");
  EXPECT_EQ(WritesOf(L"rb_restart").size(), 1u);
}

TEST_F(ResetMethodTest, CancelAfterTheLoopWarningEndsOnTheReturnToNormalPage) {
  StartMasterReset();
  ASSERT_EQ(ActiveName(), L"RemoveLoopWarning");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"MasterResetAck");
  Press(kCancel);
  EXPECT_EQ(ActiveName(), L"ReturnToNormalCal");
  EXPECT_TRUE(device_.Writes().empty());
  // Before the warning was acknowledged nothing is registered: Cancel is plain.
  StartMasterReset();
  Press(kCancel);
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
}

TEST_F(ResetMethodTest, AWriteLockedDeviceStopsBothMethodsOnTheirLockPage) {
  device_.Set(L"rb_write_lock", com::Variant::UI1(2));
  StartMasterReset();
  EXPECT_EQ(ActiveName(), L"DtmMethodMessage");
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"Master_Reset_Write_Lock_label"));
  StartRestart();
  EXPECT_EQ(ActiveName(), L"DtmMethodMessage");
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"Restart_Processor_Write_Lock_label"));
  Pass(31000);
  EXPECT_TRUE(device_.Writes().empty());
}

TEST_F(ResetMethodTest, TheProcessorIsRestartedOnceAfterThirtySecondsWithBothButtonsHeldMeanwhile) {
  StartRestart();
  ASSERT_EQ(ActiveName(), L"RestartProcessorMsg");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"ProcessorResetRequest");
  const std::int64_t shown = static_cast<std::int64_t>(platform::Clock::NowMs());
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"Restart_Processor_Wait_label"));
  Pass(29500);
  EXPECT_TRUE(device_.Writes().empty());
  EXPECT_FALSE(ButtonEnabled(kNext));
  EXPECT_FALSE(ButtonEnabled(kCancel));
  Draw("restart_waiting.png");
  Pass(1000);
  const std::vector<DeviceAccess> writes = WritesOf(L"rb_restart");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].value, L"4");
  EXPECT_GE(writes[0].atMs - shown, 30000);
  EXPECT_LE(writes[0].atMs - shown, 30500);
  EXPECT_EQ(DeviceType(L"rb_restart"), VT_INT);
  EXPECT_EQ(ActiveName(), L"ProcessorResetCompleted");
  Pass(31000);
  EXPECT_EQ(device_.Writes().size(), 1u);
}

TEST_F(ResetMethodTest, AConfiguredDelayNeitherSendsTheRestartEarlyNorTwice) {
  StartRestart();
  dtmvarn::ProcessorResetRequest* page =
      dynamic_cast<dtmvarn::ProcessorResetRequest*>(wizard_->GetPage(L"ProcessorResetRequest"));
  ASSERT_NE(page, nullptr);
  page->_DelayInterval = 2000;
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"ProcessorResetRequest");
  const std::int64_t shown = static_cast<std::int64_t>(platform::Clock::NowMs());
  Pass(2500);
  EXPECT_TRUE(device_.Writes().empty()) << "the configured delay's timer writes nothing";
  EXPECT_FALSE(ButtonEnabled(kNext));
  Pass(28000);
  const std::vector<DeviceAccess> writes = WritesOf(L"rb_restart");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_GE(writes[0].atMs - shown, 30000);
  EXPECT_EQ(ActiveName(), L"ProcessorResetCompleted");
}

TEST_F(ResetMethodTest, ARefusedRestartShowsTheStatusOnTheAbortPageInsteadOfTrappingTheUser) {
  device_.writeStatus[L"rb_restart"] = kRefused;
  StartRestart();
  Press(kNext);
  Pass(30500);
  ASSERT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kMessageLabel), L"Device error 0x80000005");
  EXPECT_TRUE(ButtonEnabled(kNext) || ButtonEnabled(kCancel)) << "the method can be closed";
  EXPECT_EQ(WritesOf(L"rb_restart").size(), 1u);
}

}  // namespace
}  // namespace reset_test
}  // namespace varn_method_test
