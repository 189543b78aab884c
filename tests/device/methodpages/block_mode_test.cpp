// The block mode change methods (use cases "Change_STB_Mode",
// "Change_LCD_Mode", "Change_ADB_Mode", "Change_RES_Mode") against a device
// model: the direction chosen at start, the write on Next, the wait pages'
// polls on the clock, the sensor transducer block's limited retries, the
// resource block's check and every failure's abort page.
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/blockmode/ChangeADBModeWizard.h"
#include "device/methods/blockmode/ChangeLCDModeWizard.h"
#include "device/methods/blockmode/ChangeRESModeWizard.h"
#include "device/methods/blockmode/ChangeSTBModeWizard.h"
#include "device/methods/blockmode/PutAutoModeSTB.h"
#include "platform/win/clock.h"
#include "tests/device/methodpages/VarnMethodFixture.h"
#include "tests/support/DtmLogCapture.h"

namespace varn_method_test {
namespace {

using std::chrono::milliseconds;

// Drives the four block mode wizards through the fixture's fake device and checks which page each
// outcome leads to. A test puts the blocks into a mode, opens a method with Start, presses Next
// and moves the clock with Pass. It then compares the active page, its label, the recorded reads
// and writes and, for failures, the log. In these tests 8 is Auto and 128 is out of service. A
// block in Auto is sent out of service, and one out of service is sent to Auto. Poll times are
// checked relative to a clock value taken just before the step that shows the wait page.
constexpr int kModeMessageLabel = 2028;

// The prefix is joined with "_mode_blk_target" or "_mode_blk_actual" to name a block's items, so
// "tb2" gives "tb2_mode_blk_actual".
struct Method {
  const wchar_t* useCase;
  const CRuntimeClass* wizard;
  const wchar_t* prefix;
};
const Method kStb{L"Change_STB_Mode", RUNTIME_CLASS(dtmvarn::ChangeSTBModeWizard), L"tb1"};
const Method kLcd{L"Change_LCD_Mode", RUNTIME_CLASS(dtmvarn::ChangeLCDModeWizard), L"tb2"};
const Method kAdb{L"Change_ADB_Mode", RUNTIME_CLASS(dtmvarn::ChangeADBModeWizard), L"tb3"};
const Method kRes{L"Change_RES_Mode", RUNTIME_CLASS(dtmvarn::ChangeRESModeWizard), L"rb"};

class BlockModeTest : public VarnMethodTest {
 protected:
  void SetUp() override {
    VarnMethodTest::SetUp();
    // With 1 the methods go on past their first read; the value 2 ends them on the lock message
    // instead.
    device_.Set(L"rb_write_lock", com::Variant::UI1(1));
    for (const wchar_t* prefix : {L"rb", L"tb1", L"tb2", L"tb3"}) SetMode(prefix, 8);
  }
  void SetMode(const std::wstring& prefix, BYTE mode) { device_.SetMode(prefix, mode); }
  void Start(const Method& method) {
    // Cleared before the wizard opens, so that the reads made at start are kept and those of an
    // earlier pass of a loop are not counted.
    device_.accesses.clear();
    Open(method.useCase, method.wizard);
  }
  // Clock times (ms after `from`) of the reads of an item.
  std::vector<std::int64_t> ReadTimes(const std::wstring& item, std::int64_t from) const {
    std::vector<std::int64_t> times;
    for (const DeviceAccess& access : device_.accesses)
      if (!access.write && access.item == item) times.push_back(access.atMs - from);
    return times;
  }
  // Each read time lies within the step (at most 150 ms) after the one expected.
  static void ExpectTimes(const std::vector<std::int64_t>& times, const std::vector<std::int64_t>& expected) {
    // The assertion leaves only this helper, not the calling test, and keeps the loop from
    // indexing past the end of `expected`.
    ASSERT_EQ(times.size(), expected.size()) << ::testing::PrintToString(times);
    for (std::size_t i = 0; i < times.size(); ++i) {
      EXPECT_GE(times[i], expected[i]) << i;
      // Each time is measured from the start and not from the previous poll, so small delays may
      // not add up: the fourth poll, due at 17000, must still come by 17150.
      EXPECT_LE(times[i], expected[i] + 150) << i;
    }
  }
  // Real time (drawing, pumping) barely moves the clock: times are those of the steps.
  platform::ScopedClockRate slow_{0.001};
};

TEST_F(BlockModeTest, ABlockInServiceIsTakenOutAndPolledEveryFiveSecondsUntilItIs) {
  device_.stuckBlocks = {L"tb1"};
  Start(kStb);
  ASSERT_EQ(ActiveName(), L"WriteTargetItemOOS");
  EXPECT_EQ(LabelText(kModeMessageLabel), Text(L"Block_To_OOS_Confirm_label"));
  EXPECT_EQ(device_.Log(), (std::vector<std::wstring>{L"read rb_write_lock", L"read rb_mode_blk_actual",
                                                      L"read tb1_mode_blk_actual"}));
  // The resource block's mode and the mode of the method's own block are kept in separate wizard
  // variables.
  EXPECT_EQ(wizard_->GetWizardVariable(L"rb_mode_blk_actual").GetIntValue(), 8);
  EXPECT_EQ(wizard_->GetWizardVariable(L"mode_blk_actual").GetIntValue(), 8);
  Draw("block_mode_confirm.png");
  // The direction is the one read at start, whatever the block does meanwhile.
  SetMode(L"tb1", 128);
  // Drops the start reads, so the lists below hold only what Next and the polls cause.
  device_.accesses.clear();
  const std::int64_t start = static_cast<std::int64_t>(platform::Clock::NowMs());
  Press(kNext);
  EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{L"tb1_mode_blk_target=128"});
  ASSERT_EQ(ActiveName(), L"PutOOSMode");
  EXPECT_EQ(LabelText(kModeMessageLabel), Text(L"Block_Wait_OOS_label"));
  EXPECT_FALSE(ButtonEnabled(kNext));
  EXPECT_TRUE(ButtonEnabled(kCancel));
  Draw("block_mode_wait.png");
  // The actual mode was already set to 128 before Next; without this change the first poll, at
  // 2000 ms, would end the wait.
  device_.Set(L"tb1_mode_blk_actual", com::Variant::UI1(4));  // not there yet
  // Covers the polls at 2000, 7000 and 12000 ms; the 5000 ms passed below reach 17100, just beyond
  // the fourth.
  Pass(12100);
  EXPECT_EQ(ActiveName(), L"PutOOSMode");
  device_.Set(L"tb1_mode_blk_actual", com::Variant::UI1(128));
  Pass(5000);
  EXPECT_EQ(ActiveName(), L"MethodCompletePage");
  ExpectTimes(ReadTimes(L"tb1_mode_blk_actual", start), {2000, 7000, 12000, 17000});
}

TEST_F(BlockModeTest, TheSensorTransducerBlockGetsSixPollsAndAFinalReadThenNotAuto) {
  SetMode(L"tb1", 128);
  // Keeps the actual mode at 128 after the target is written, so no poll can see Auto.
  device_.stuckBlocks = {L"tb1"};
  Start(kStb);
  ASSERT_EQ(ActiveName(), L"WriteTargetItemAuto");
  EXPECT_EQ(LabelText(kModeMessageLabel), Text(L"Block_To_Auto_Confirm_label"));
  device_.accesses.clear();
  const std::int64_t start = static_cast<std::int64_t>(platform::Clock::NowMs());
  Press(kNext);
  EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{L"tb1_mode_blk_target=8"});
  ASSERT_EQ(ActiveName(), L"PutAutoModeSTB");
  // The sixth poll is due at 2000 + 5 * 5000 = 27000 ms. This stops 100 ms short of it, and the
  // next step goes 100 ms beyond.
  Pass(26900);
  EXPECT_EQ(ActiveName(), L"PutAutoModeSTB");
  Pass(200);
  ASSERT_EQ(ActiveName(), L"DeviceNotAutoMode");
  EXPECT_EQ(LabelText(kModeMessageLabel), Text(L"Block_Not_Auto_label"));
  // Six polls, the last followed at once by the final read.
  ExpectTimes(ReadTimes(L"tb1_mode_blk_actual", start), {2000, 7000, 12000, 17000, 22000, 27000, 27000});

  // Shown again in the same run: no retry is left.
  auto* page = dynamic_cast<dtmvarn::PutAutoModeSTB*>(wizard_->GetPage(L"PutAutoModeSTB"));
  ASSERT_NE(page, nullptr);
  // The count lives in the page object, which the wizard hands out again, so showing the page once
  // more does not refill it. With 0 left, the first poll is followed at once by the final read.
  EXPECT_EQ(page->_RetryCount, 0);
  device_.accesses.clear();
  const std::int64_t again = static_cast<std::int64_t>(platform::Clock::NowMs());
  wizard_->ActivatePage(L"PutAutoModeSTB");
  Pass(2100);
  EXPECT_EQ(ActiveName(), L"DeviceNotAutoMode");
  ExpectTimes(ReadTimes(L"tb1_mode_blk_actual", again), {2000, 2000});
}

TEST_F(BlockModeTest, RetriesLeftFromAnEarlierShowingAreAllASecondShowingGets) {
  SetMode(L"tb1", 128);
  device_.stuckBlocks = {L"tb1"};
  Start(kStb);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"PutAutoModeSTB");
  Pass(7100);  // two polls: two retries used
  auto* page = dynamic_cast<dtmvarn::PutAutoModeSTB*>(wizard_->GetPage(L"PutAutoModeSTB"));
  ASSERT_NE(page, nullptr);
  // Two polls took the count from 5 to 3. A poll that finds 0 makes the final read, so 3 left
  // allow four more polls, at 2000, 7000, 12000 and 17000 ms.
  EXPECT_EQ(page->_RetryCount, 3);
  Press(kCancel);
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
  device_.accesses.clear();
  const std::int64_t again = static_cast<std::int64_t>(platform::Clock::NowMs());
  wizard_->ActivatePage(L"PutAutoModeSTB");
  Pass(17100);
  EXPECT_EQ(ActiveName(), L"DeviceNotAutoMode");
  ExpectTimes(ReadTimes(L"tb1_mode_blk_actual", again), {2000, 7000, 12000, 17000, 17000});
}

TEST_F(BlockModeTest, AutoSeenByAPollLeadsToTheNextPage) {
  for (const Method* method : {&kStb, &kLcd, &kAdb, &kRes}) {
    SCOPED_TRACE(platform::Narrow(method->useCase));
    // Has to come before the next line: for the resource block's own method the prefix is "rb" as
    // well, and its 128 must win or the method would start in the other direction.
    SetMode(L"rb", 8);
    SetMode(method->prefix, 128);
    Start(*method);
    ASSERT_EQ(ActiveName(), L"WriteTargetItemAuto");
    Press(kNext);
    EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{std::wstring(method->prefix) + L"_mode_blk_target=8"});
    // Compares addresses, so the loop must go over the constants themselves and not copies of
    // them.
    EXPECT_EQ(ActiveName(), method == &kStb ? L"PutAutoModeSTB" : L"PutAutoMode");
    Pass(2100);
    EXPECT_EQ(ActiveName(), L"MethodCompletePage");
  }
}

TEST_F(BlockModeTest, TheResourceBlockOutOfServiceStopsTheOtherBlocksMethods) {
  SetMode(L"rb", 128);
  for (const Method* method : {&kStb, &kLcd, &kAdb}) {
    SCOPED_TRACE(platform::Narrow(method->useCase));
    Start(*method);
    EXPECT_EQ(ActiveName(), L"AbortOnError");
    EXPECT_EQ(LabelText(kModeMessageLabel), Text(L"ResourceBlockOutofService"));
    EXPECT_EQ(wizard_->GetWizardVariable(L"rb_mode_blk_actual").GetIntValue(), 128);
    EXPECT_TRUE(device_.Writes().empty());
    // The resource block is checked first, and its failure ends the method before the block's own
    // mode is read.
    EXPECT_EQ(device_.Reads(std::wstring(method->prefix) + L"_mode_blk_actual"), 0);
  }
  Start(kRes);
  EXPECT_EQ(ActiveName(), L"WriteTargetItemAuto");
  EXPECT_EQ(wizard_->GetWizardVariable(L"mode_blk_actual").GetIntValue(), 128);
  // The resource block's own method keeps its mode only in mode_blk_actual and leaves the other
  // variable unset.
  EXPECT_EQ(wizard_->GetWizardVariable(L"rb_mode_blk_actual").GetValue().vt(), VT_EMPTY);
  // Manual (or any mode but Auto) stops them as well.
  SetMode(L"rb", 16);
  Start(kLcd);
  EXPECT_EQ(ActiveName(), L"AbortOnError");
  Start(kRes);
  // Mode 16 takes the same direction as Auto here, whereas 128 led to the Auto page above.
  EXPECT_EQ(ActiveName(), L"WriteTargetItemOOS");
}

TEST_F(BlockModeTest, OnlyANegativePollStatusIsAFailure) {
  DtmLogCapture log;
  struct Case {
    DtmLib::StatusCode status;
    const wchar_t* page;
  };
  const Case cases[] = {
      {static_cast<DtmLib::StatusCode>(DtmLib::kStatusWarningBit), L"MethodCompletePage"},
      {DtmLib::Status::Make(0x80000005u), L"AbortOnError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    log.Clear();
    SetMode(L"tb2", 8);
    // The start read fails even on a warning, so a status left from the previous case would abort
    // the method before its wait page.
    device_.readStatus.clear();
    Start(kLcd);
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"PutOOSMode");
    // Set only once the wait page is up, so that it meets the poll and not the start read of the
    // same item.
    device_.readStatus[L"tb2_mode_blk_actual"] = c.status;
    Pass(2100);
    EXPECT_EQ(ActiveName(), c.page);
    // 0x80000005 has the sign bit set and counts as negative; the warning bit alone does not, so
    // that poll's value is still used and completes the method.
    const bool failed = c.status < 0;
    EXPECT_EQ(log.At("ERROR", "PutOOSMode::HandleOKBtnClick ReadItem Failed").size(), failed ? 1u : 0u);
    if (failed) {
      EXPECT_EQ(LabelText(kModeMessageLabel), Text(L"Abort_On_Builtin_Error_Label"));
    }
  }
}

TEST_F(BlockModeTest, FailedStartReadsAndRefusedWritesEndOnTheAbortPage) {
  DtmLogCapture log;
  struct Case {
    const char* name;
    const wchar_t* failedRead;
    const wchar_t* refusedWrite;
    const char* logged;
  };
  const Case cases[] = {
      {"resource block read", L"rb_mode_blk_actual", nullptr, "SelectConfigureSensor::HandleOKBtnClick ReadItem Failed"},
      {"block read", L"tb1_mode_blk_actual", nullptr, "SelectConfigureSensor::HandleOKBtnClick ReadItem Failed"},
      {"warning on a start read", nullptr, nullptr, nullptr},
      {"target write", nullptr, L"tb1_mode_blk_target", "WriteTargetItem::HandleOKBtnClick WriteItem Failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    device_.readStatus.clear();
    device_.writeStatus.clear();
    if (c.failedRead) device_.readStatus[c.failedRead] = DtmLib::Status::kGeneralFailure;
    if (c.refusedWrite) device_.writeStatus[c.refusedWrite] = DtmLib::Status::Make(0x80040011u);
    // The case with neither a failed read nor a refused write is the warning one; its null
    // `logged` also selects the separate checks below.
    if (!c.failedRead && !c.refusedWrite)
      device_.readStatus[L"tb1_mode_blk_actual"] = static_cast<DtmLib::StatusCode>(DtmLib::kStatusWarningBit);
    Start(kStb);
    // Only this case gets past the start, so only here is there a page on which to press Next.
    if (c.refusedWrite) {
      ASSERT_EQ(ActiveName(), L"WriteTargetItemOOS");
      Press(kNext);
    }
    if (c.logged == nullptr) {
      // The start judges its reads as failed with the warning bit too.
      EXPECT_EQ(ActiveName(), L"AbortOnError");
      EXPECT_EQ(log.At("ERROR", "SelectConfigureSensor::HandleOKBtnClick ReadItem Failed").size(), 1u);
      continue;
    }
    EXPECT_EQ(ActiveName(), L"AbortOnError");
    EXPECT_EQ(LabelText(kModeMessageLabel), Text(L"Abort_On_Builtin_Error_Label"));
    EXPECT_EQ(log.At("ERROR", c.logged).size(), 1u);
    const std::vector<std::wstring> writes = device_.Writes();
    // A refused target write is tried once and not repeated; a failed start read leads to no
    // write.
    EXPECT_EQ(writes.size(), c.refusedWrite ? 1u : 0u);
  }
}

TEST_F(BlockModeTest, WithTheWriteLockNoModeIsReadOrWritten) {
  device_.Set(L"rb_write_lock", com::Variant::UI1(2));
  // The resource block's method skips the check of the resource block's mode but not the lock, so
  // it is tried here too.
  for (const Method* method : {&kStb, &kRes}) {
    Start(*method);
    EXPECT_EQ(ActiveName(), L"DtmMethodMessage");
    EXPECT_EQ(LabelText(kModeMessageLabel), Text(L"Block_Mode_Write_Lock_label"));
    EXPECT_EQ(device_.Log(), std::vector<std::wstring>{L"read rb_write_lock"});
  }
}

}  // namespace
}  // namespace varn_method_test
