// The block service-state methods (use cases "All_Out_Of_Service" and
// "Return_All_To_Service") against a device model: the four blocks written
// and confirmed in order with the padded tags shown trimmed, a block that
// never gets there, one that gets there on the last read, one already there,
// the write lock, an unreadable tag and language texts that are not the
// expected format.
#include <log4cxx/appenderskeleton.h>
#include <log4cxx/spi/loggingevent.h>

#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/blockservice/PutAllOutOfServiceWizard.h"
#include "device/methods/blockservice/ReturnAllToServiceWizard.h"
#include "platform/log.h"
#include "platform/text/checked_format.h"
#include "platform/win/clock.h"
#include "tests/device/methodpages/VarnMethodFixture.h"
#include "tests/support/DtmLogCapture.h"

// Its own namespace: the sources of a batched build share one translation
// unit, and the other method tests name their buttons the same.
namespace varn_method_test::block_service_test {
namespace {

using std::chrono::milliseconds;

constexpr int kNext = DtmLib::DtmMethodPage::kOkButtonId;
constexpr int kCancel = DtmLib::DtmMethodPage::kCancelButtonId;
constexpr int kLabel = 2028;

struct Block {
  const wchar_t* prefix;
  const wchar_t* tag;  // as the device pads it
  const wchar_t* trimmed;
};
constexpr Block kBlocks[] = {{L"rb", L"RB-TT101        ", L"RB-TT101"},
                             {L"tb1", L"STB-TT101   \t ", L"STB-TT101"},
                             {L"tb2", L"LCD TT101       ", L"LCD TT101"},
                             {L"tb3", L"ADB-TT101", L"ADB-TT101"}};

// One direction of the method: its pages and keys per block, in order.
struct Step {
  const wchar_t* page;
  const wchar_t* activationKey;
  const wchar_t* reachedPage;
  const wchar_t* reachedKey;
  const wchar_t* missedPage;
  const wchar_t* missedKey;
};
constexpr Step kOutOfService[] = {
    {L"ResourceBlkOutOfService", L"resource_blk_msg_label1", L"ResourceBlkIsOutOfService", L"resource_label1",
     L"ResourceBlkIsNotOfService", L"resource_blk_not_out_label1"},
    {L"TransducerBlkOutOfService", L"transducer_mode_label1", L"TransducerBlkIsOutOfService", L"transducer_label1",
     L"TransducerBlkIsNotOfService", L"transducer_label_not_out_label1"},
    {L"LCDBlkOutOfService", L"lcd_mode_label1", L"LCDBlkIsOutOfService", L"lcd_out_of_service_label1",
     L"LCDBlkIsNotOfService", L"lcd_not_out_label1"},
    {L"ADBBlkOutOfService", L"adb_mode_label1", L"ADBBlkIsOutOfService", L"adb_out_of_service_label1",
     L"ADBBlkIsNotOfService", L"adb_not_out_label1"},
};
constexpr Step kInService[] = {
    {L"ResourceBlkInService", L"resource_blk_msg_label1", L"ResourceBlkIsInService", L"resource_in_label1",
     L"ResourceBlkIsNotInService", L"resource_blk_not_in_service_label1"},
    {L"TransducerBlkInService", L"transducer_mode_label1", L"TransducerBlkIsInService", L"transducer_in_service_label1",
     L"TransducerBlkIsNotInService", L"transducer_not_in_auto_label1"},
    {L"LCDBlkInService", L"lcd_mode_label1", L"LCDBlkIsInService", L"lcd_in_service_label1", L"LCDBlkIsNotInService",
     L"lcd_not_in_label1"},
    {L"ADBBlkInService", L"adb_mode_label1", L"ADBBlkIsInService", L"adb_in_service_label1", L"ADBBlkIsNotInService",
     L"adb_not_in_label1"},
};

// Lines the platform's checked formatter writes when it refuses a format.
class PlatformWarnings : public log4cxx::AppenderSkeleton {
 public:
  void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
    lines.push_back(event->getRenderedMessage());
  }
  void close() override {}
  bool requiresLayout() const override { return false; }
  std::vector<std::string> lines;
};

class BlockServiceTest : public VarnMethodTest {
 protected:
  void SetUp() override {
    VarnMethodTest::SetUp();
    device_.Set(L"rb_write_lock", com::Variant::UI1(1));
    for (const Block& block : kBlocks) {
      device_.Set(std::wstring(block.prefix) + L"_block_tag", com::Variant::Str(block.tag));
      AllIn(8);
    }
  }
  void AllIn(BYTE mode) {
    for (const Block& block : kBlocks) {
      device_.Set(std::wstring(block.prefix) + L"_mode_blk_target", com::Variant::UI1(mode));
      device_.Set(std::wstring(block.prefix) + L"_mode_blk_actual", com::Variant::UI1(mode));
    }
  }
  void StartOutOfService() { Open(L"All_Out_Of_Service", RUNTIME_CLASS(dtmvarn::PutAllOutOfServiceWizard)); }
  void StartInService() { Open(L"Return_All_To_Service", RUNTIME_CLASS(dtmvarn::ReturnAllToServiceWizard)); }
  std::wstring WithTag(const std::wstring& key, const std::wstring& tag) {
    return platform::text::CheckedFormat(Text(key), {platform::text::FormatArg(tag)});
  }
  // On a block page: its message, both buttons off until the write 2000 ms later.
  void ExpectBlockPage(const Step& step, const Block& block) {
    ASSERT_EQ(ActiveName(), step.page);
    EXPECT_EQ(LabelText(kLabel), WithTag(step.activationKey, block.trimmed));
    EXPECT_FALSE(ButtonEnabled(kNext));
    EXPECT_FALSE(ButtonEnabled(kCancel));
  }
  int Reads(const wchar_t* prefix) { return device_.Reads(std::wstring(prefix) + L"_mode_blk_actual"); }
  // Real time (drawing, pumping) barely moves the clock: times are those of the steps.
  platform::ScopedClockRate slow_{0.001};
};

TEST_F(BlockServiceTest, AllBlocksGoOutOfServiceInOrderEachNamedByItsTrimmedTag) {
  StartOutOfService();
  ASSERT_EQ(ActiveName(), L"OutOfServiceMsg");
  EXPECT_EQ(LabelText(kLabel), Text(L"All_Out_Of_Service_Start_label"));
  EXPECT_EQ(wizard_->GetWizardVariable(L"blocktag").GetStringValue(), kBlocks[0].tag);
  Press(kNext);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ExpectBlockPage(kOutOfService[i], kBlocks[i]);
    if (i == 0) Draw("block_service_block_page.png");
    const std::size_t before = device_.accesses.size();
    LetTimePass(milliseconds(1900));
    EXPECT_EQ(device_.accesses.size(), before) << "nothing before the page's 2000 ms";
    LetTimePass(milliseconds(200));
    ASSERT_EQ(ActiveName(), kOutOfService[i].reachedPage);
    EXPECT_EQ(LabelText(kLabel), WithTag(kOutOfService[i].reachedKey, kBlocks[i].trimmed));
    if (i == 0) Draw("block_service_result_page.png");
    // The mode found (kept to put back on Cancel), the write, one read that sees it, and the next block's tag.
    std::vector<std::wstring> expected = {L"read " + std::wstring(kBlocks[i].prefix) + L"_mode_blk_target",
                                          L"write " + std::wstring(kBlocks[i].prefix) + L"_mode_blk_target=128",
                                          L"read " + std::wstring(kBlocks[i].prefix) + L"_mode_blk_actual"};
    if (i < 3) expected.push_back(L"read " + std::wstring(kBlocks[i + 1].prefix) + L"_block_tag");
    const std::vector<std::wstring> log = device_.Log();
    EXPECT_EQ(std::vector<std::wstring>(log.begin() + static_cast<std::ptrdiff_t>(before), log.end()), expected);
    Press(kNext);
  }
  EXPECT_EQ(ActiveName(), L"MethodCompletePage");
  // The last block's pages leave the tag they were given.
  EXPECT_EQ(wizard_->GetWizardVariable(L"blocktag").GetStringValue(), kBlocks[3].tag);
  for (const Block& block : kBlocks) EXPECT_EQ(device_.Text(std::wstring(block.prefix) + L"_mode_blk_actual"), L"128");
}

TEST_F(BlockServiceTest, ABlockThatNeverGetsThereIsReadThirtyTimesAndTheMethodGoesOn) {
  DtmLogCapture log;
  device_.stuckBlocks = {L"tb2"};
  // Every read of the sensor transducer block's mode fails (its page judges the item's status).
  device_.readStatus[L"tb1_mode_blk_actual"] = DtmLib::Status::Make(0x80000005u);
  StartOutOfService();
  Press(kNext);
  LetTimePass(milliseconds(2100));
  ASSERT_EQ(ActiveName(), L"ResourceBlkIsOutOfService");
  Press(kNext);
  LetTimePass(milliseconds(2100));
  ASSERT_EQ(ActiveName(), L"TransducerBlkIsNotOfService");
  EXPECT_EQ(LabelText(kLabel), WithTag(L"transducer_label_not_out_label1", kBlocks[1].trimmed));
  EXPECT_EQ(Reads(L"tb1"), 30);
  EXPECT_EQ(log.At("DEBUG", "Reading of tb1_mode_blk_actual failed on TransducerBlkOutOfService::tb1_mode_blk_actual "
                            "statusCode = 2147483653")
                .size(),
            30u);
  Press(kNext);
  LetTimePass(milliseconds(2100));
  ASSERT_EQ(ActiveName(), L"LCDBlkIsNotOfService");
  // The mode the block still reports is named; for the block whose reads all failed none is.
  EXPECT_EQ(LabelText(kLabel),
            WithTag(L"lcd_not_out_label1", kBlocks[2].trimmed) + L" " +
                platform::text::CheckedFormat(Text(L"Block_Mode_Not_Reached_label"), {std::wstring(L"Auto")}));
  EXPECT_EQ(Reads(L"tb2"), 30);
  EXPECT_TRUE(log.At("DEBUG", "Reading of tb2_mode_blk_actual").empty()) << "good reads are not logged";
  Press(kNext);
  ExpectBlockPage(kOutOfService[3], kBlocks[3]);
}

// A target-mode write that fails is judged by the one rule: one the device
// refused leaves the block as it was and says so, without reading its mode;
// one no answer confirmed may have set the mode, so the block's mode says
// what happened, as after a written one.
TEST_F(BlockServiceTest, AFailedTargetWriteIsRefusedOnlyWhenTheDeviceKeptItsTarget) {
  struct Case {
    const char* name;
    DtmLib::StatusCode status;
    bool taken;  // the device takes the write, its answer is lost
    const wchar_t* page;
    std::wstring reason;  // after the page's own text
    int reads;            // of the block's actual mode
  };
  const std::wstring kAuto = L"Auto";
  const Case cases[] = {
      {"refused", DtmLib::Status::kDeviceErrorFirst, false, L"ResourceBlkIsNotOfService",
       L" " + platform::text::CheckedFormat(Text(L"Block_Mode_Refused_label"), {kAuto}), 0},
      {"unanswered, taken", DtmLib::Status::kTimeout, true, L"ResourceBlkIsOutOfService", L"", 1},
      {"unanswered, not taken", DtmLib::Status::kTimeout, false, L"ResourceBlkIsNotOfService",
       L" " + platform::text::CheckedFormat(Text(L"Block_Mode_Not_Reached_label"), {kAuto}), 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AllIn(8);
    device_.accesses.clear();
    device_.writeStatus.clear();
    (c.taken ? device_.takenUnanswered : device_.writeStatus)[L"rb_mode_blk_target"] = c.status;
    StartOutOfService();
    Press(kNext);
    LetTimePass(milliseconds(2100));
    ASSERT_EQ(ActiveName(), c.page);
    const bool reached = std::wstring(c.page) == kOutOfService[0].reachedPage;
    EXPECT_EQ(LabelText(kLabel),
              WithTag(reached ? kOutOfService[0].reachedKey : kOutOfService[0].missedKey, kBlocks[0].trimmed) +
                  c.reason);
    EXPECT_EQ(Reads(L"rb"), c.reads);
  }
  device_.writeStatus.clear();
}

TEST_F(BlockServiceTest, TheTargetSeenOnTheLastReadCountsAsReached) {
  struct Case {
    int readsBefore;
    const wchar_t* page;
    int reads;
  };
  const Case cases[] = {{29, L"LCDBlkIsInService", 30}, {30, L"LCDBlkIsNotInService", 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.readsBefore);
    AllIn(128);
    device_.accesses.clear();
    device_.followAfterReads = {{L"tb2", c.readsBefore}};
    StartInService();
    ASSERT_EQ(ActiveName(), L"InServiceMsg");
    for (int i = 0; i < 3; ++i) {
      Press(kNext);
      LetTimePass(milliseconds(2100));
    }
    EXPECT_EQ(ActiveName(), c.page);
    EXPECT_EQ(Reads(L"tb2"), c.reads);
  }
}

TEST_F(BlockServiceTest, ABlockAlreadyThereIsStillWrittenAndReachedAfterOneRead) {
  StartInService();  // every block in Auto already
  Press(kNext);
  ExpectBlockPage(kInService[0], kBlocks[0]);
  LetTimePass(milliseconds(2100));
  EXPECT_EQ(ActiveName(), L"ResourceBlkIsInService");
  EXPECT_EQ(LabelText(kLabel), WithTag(L"resource_in_label1", kBlocks[0].trimmed));
  EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{L"rb_mode_blk_target=8"});
  EXPECT_EQ(Reads(L"rb"), 1);
  EXPECT_EQ(wizard_->GetWizardVariable(L"blocktag").GetStringValue(), kBlocks[1].tag);
}

TEST_F(BlockServiceTest, WithTheWriteLockNoTagIsReadAndNothingWritten) {
  device_.Set(L"rb_write_lock", com::Variant::UI1(2));
  for (bool outOfService : {true, false}) {
    SCOPED_TRACE(outOfService);
    device_.accesses.clear();
    outOfService ? StartOutOfService() : StartInService();
    EXPECT_EQ(ActiveName(), L"DtmMethodMessage");
    EXPECT_EQ(LabelText(kLabel), Text(L"Block_Mode_Write_Lock_label"));
    EXPECT_EQ(device_.Log(), std::vector<std::wstring>{L"read rb_write_lock"});
  }
}

TEST_F(BlockServiceTest, UnreadableTagsAreLoggedAndShownEmpty) {
  DtmLogCapture log;
  device_.readStatus[L"rb_block_tag"] = DtmLib::Status::kGeneralFailure;
  device_.readStatus[L"tb1_block_tag"] = DtmLib::Status::kGeneralFailure;
  StartOutOfService();
  EXPECT_EQ(log.At("ERROR", "PutAllOutOfServiceWizard::OnInitDialog rb_tag_desc ReadItem Failed").size(), 1u);
  Press(kNext);
  EXPECT_EQ(LabelText(kLabel), WithTag(L"resource_blk_msg_label1", L""));
  LetTimePass(milliseconds(2100));
  EXPECT_EQ(LabelText(kLabel), WithTag(L"resource_label1", L""));
  EXPECT_EQ(log.At("ERROR", "ResourceBlkInService::OnInitDialog rb_tag_desc ReadItem Failed").size(), 1u);
  Press(kNext);
  EXPECT_EQ(LabelText(kLabel), WithTag(L"transducer_mode_label1", L""));
}

TEST_F(BlockServiceTest, TextsThatAreNotTheExpectedFormatAreShownAsWritten) {
  struct Case {
    const wchar_t* text;
    bool refused;  // the formatter logs a refusal
  };
  const Case cases[] = {
      {L"The resource block is being changed.", false},  // no field: the tag is dropped
      {L"Block %d of 4 is being changed.", true},
      {L"Block %s is %s.", true},
      {L"Done: 100%", true},
  };
  auto warnings = std::make_shared<PlatformWarnings>();
  const log4cxx::LevelPtr level = platform::PlatformLogger()->getLevel();
  platform::PlatformLogger()->setLevel(log4cxx::Level::getDebug());
  platform::PlatformLogger()->addAppender(warnings);
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.text));
    dtm_->strings[L"resource_blk_msg_label1"] = c.text;
    warnings->lines.clear();
    StartOutOfService();
    Press(kNext);
    EXPECT_EQ(ActiveName(), L"ResourceBlkOutOfService");
    EXPECT_EQ(LabelText(kLabel), c.text);
    EXPECT_EQ(!warnings->lines.empty(), c.refused);
  }
  platform::PlatformLogger()->removeAppender(warnings);
  platform::PlatformLogger()->setLevel(level);
}

}  // namespace
}  // namespace varn_method_test::block_service_test
