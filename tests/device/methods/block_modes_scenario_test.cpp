// The block service-state and block mode change methods run by `dtmframe
// method` against the simulated transmitter (label scenario): the pages and
// messages a user sees, what the device took and in which order, and
// blocks whose mode the device holds or changes late.
#include <string>
#include <vector>

#include "tests/device/methods/MethodPictures.h"
#include "tests/device/methods/MethodScenario.h"

namespace {

using method_scenario::Look;
using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::Waits;
using method_scenario::operator+;

constexpr int kAllOutOfService = 3100;
constexpr int kReturnAllToService = 3200;
constexpr int kChangeStbMode = 1100;
constexpr int kChangeLcdMode = 47;

using method_test::Picture;

// The simulated blocks' tags (the device pads them with blanks).
struct BlockText {
  const char* prefix;
  const wchar_t* outOfService;  // the result text, tag filled in
};
constexpr BlockText kBlocks[] = {
    {"rb", L"The resource block RESOURCE BLOCK VARN is Out of Service."},
    {"tb1", L"The sensor transducer block SENSOR TRANSDUCER is Out of Service."},
    {"tb2", L"The LCD transducer block LCD TRANSDUCER is Out of Service."},
    {"tb3", L"The advanced diagnostics block ADV DIAGNOSTICS is Out of Service."},
};

class BlockModesScenarioTest : public method_scenario::MethodScenarioTest {
 protected:
  // Next on the start page, then each block: its page, 2500 ms, its result page.
  static std::vector<std::string> ThroughAllBlocks() {
    std::vector<std::string> steps = {"--look", "start", "--press", "Next"};
    for (const BlockText& block : kBlocks) {
      steps = steps + std::vector<std::string>{"--look", std::string(block.prefix) + " page", "--wait", "2500",
                                               "--look", std::string(block.prefix) + " result", "--press", "Next"};
    }
    return steps + std::vector<std::string>{"--look", "end"};
  }
};

TEST_F(BlockModesScenarioTest, AllBlocksGoOutOfServiceOneAfterTheOther) {
  const Scenario row{"all out of service",
                     kAllOutOfService,
                     {},
                     {"--look", "start", "--png", Picture("all_oos_start.png"), "--press", "Next", "--look", "rb page",
                      "--png", Picture("all_oos_block_page.png"), "--wait", "2500", "--look", "rb result", "--png",
                      Picture("all_oos_result_page.png"), "--press", "Next", "--wait", "2500", "--look", "tb1 result",
                      "--press", "Next", "--wait", "2500", "--look", "tb2 result", "--press", "Next", "--wait", "2500",
                      "--look", "tb3 result", "--press", "Next", "--look", "end"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 7u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "DtmMethodMessage");
  EXPECT_EQ(run.looks[1].page, "ResourceBlkOutOfService");
  EXPECT_EQ(run.looks[1].message,
            L"Putting the resource block RESOURCE BLOCK VARN in the new mode. Please wait...");
  EXPECT_FALSE(run.looks[1].nextEnabled);
  EXPECT_FALSE(run.looks[1].cancelEnabled);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kBlocks[i].prefix);
    // The last block's result page completes the method.
    EXPECT_EQ(run.looks[2 + i].page, i < 3 ? "DtmMethodMessage" : "BlockServiceDone");
    EXPECT_EQ(run.looks[2 + i].message, kBlocks[i].outOfService);
    EXPECT_TRUE(run.looks[2 + i].nextEnabled);
  }
  EXPECT_EQ(run.looks[6].page, "DtmMethodMessage");
  // It names each block in the mode it left it in.
  EXPECT_EQ(run.looks[6].message,
            L"The method is complete. The method leaves the resource block in Out of Service mode. The method leaves "
            L"the sensor transducer block in Out of Service mode. The method leaves the LCD transducer block in Out "
            L"of Service mode. The method leaves the advanced diagnostics block in Out of Service mode. Press Finish "
            L"to close it.");

  // The four targets, in order, each followed by reads of that block's actual mode (the write lock, which
  // the change reads back with the block, aside) before anything else is written.
  const std::vector<std::string> writes = run.AllWrites();
  EXPECT_EQ(writes, (std::vector<std::string>{"rb_mode_blk_target=128", "tb1_mode_blk_target=128",
                                              "tb2_mode_blk_target=128", "tb3_mode_blk_target=128"}));
  for (std::size_t i = 0; i < run.services.size(); ++i) {
    if (!run.services[i].write) continue;
    const std::wstring prefix = run.services[i].item.substr(0, run.services[i].item.find(L'_'));
    std::size_t next = i + 1;
    while (next < run.services.size() && !run.services[next].write && run.services[next].item == L"rb_write_lock")
      ++next;
    ASSERT_LT(next, run.services.size());
    EXPECT_FALSE(run.services[next].write);
    EXPECT_TRUE(Outcome::Covers(run.services[next], prefix + L"_mode_blk_actual"))
        << platform::Narrow(run.services[next].item);
  }
}

// A block held in its mode: each of the page's 30 polls is a read of the
// device (a mode is never answered from the DTM's value cache).
TEST_F(BlockModesScenarioTest, AHeldBlockIsReportedAndTheMethodGoesOn) {
  struct Case {
    Scenario row;
    std::wstring lcdMessage;  // the text on the LCD block's result page
    // The writes of the LCD and the advanced diagnostics blocks' targets: a target the device holds
    // already is not written.
    std::size_t lcdWrites;
    std::size_t diagnosticsWrites;
  };
  const Case cases[] = {
      {{"lcd held", kAllOutOfService, {"--sim-mode-hold", "tb2"}, ThroughAllBlocks()},
       L"The LCD transducer block LCD TRANSDUCER could not be put Out of Service. The block still reports Auto mode.",
       1, 1},
      {{"lcd held out of service", kReturnAllToService, {"--sim", "tb2_mode_blk_actual=128", "--sim-mode-hold", "tb2"},
        ThroughAllBlocks()},
       L"The LCD transducer block LCD TRANSDUCER could not be put in Auto mode. The block still reports Out of Service "
       L"mode.",
       1, 1},  // the advanced diagnostics block is Out of Service as the row before left it
      {{"already in auto", kReturnAllToService, {}, ThroughAllBlocks()},
       L"The LCD transducer block LCD TRANSDUCER is in Auto mode.", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.name);
    const Outcome run = Run(c.row);
    ASSERT_EQ(run.code, 0) << run.Transcript();
    ASSERT_EQ(run.looks.size(), 10u) << run.Transcript();
    const Look& lcd = run.looks[6];  // start, rb page, rb result, tb1 page, tb1 result, tb2 page, tb2 result
    EXPECT_EQ(lcd.name, "tb2 result");
    EXPECT_EQ(lcd.page, "DtmMethodMessage");
    EXPECT_EQ(lcd.message, c.lcdMessage);
    // The polls are the reads after the write (the one before it notes the mode found): the change's
    // read-back of the block, then the page's 30.
    int polls = 0;
    bool written = false;
    for (const method_scenario::Service& s : run.services) {
      if (s.write && Outcome::Covers(s, L"tb2_mode_blk_target")) written = true;
      if (s.write && Outcome::Covers(s, L"tb3_mode_blk_target")) break;
      polls += written && !s.write && Outcome::Covers(s, L"tb2_mode_blk_actual");
    }
    EXPECT_EQ(polls, c.lcdWrites == 0 ? 0 : 31);
    // Written once whatever it does, where it does not hold the mode; then the method goes on to the
    // advanced diagnostics block.
    EXPECT_EQ(run.Writes(L"tb2_mode_blk_target").size(), c.lcdWrites);
    EXPECT_EQ(run.looks[7].page.rfind("ADBBlk", 0), 0u) << run.looks[7].page;
    EXPECT_EQ(run.Writes(L"tb3_mode_blk_target").size(), c.diagnosticsWrites) << run.Transcript();
  }
}

TEST_F(BlockModesScenarioTest, WithTheWriteLockNoTagIsReadAndNothingWritten) {
  const Outcome run = Run({"write lock", kAllOutOfService, {"--sim", "rb_write_lock=2"}, {"--look", "start"}});
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 1u);
  EXPECT_EQ(run.looks[0].message, L"The device is write locked: the block modes cannot be changed. Turn the write lock off and run the method again.");
  EXPECT_TRUE(run.AllWrites().empty());
  EXPECT_EQ(run.ReadCount(L"rb_block_tag"), 0);
}

TEST_F(BlockModesScenarioTest, TheSensorTransducerBlockIsToggledAndPolledOnTheClock) {
  struct Case {
    Scenario row;
    std::string write;
    std::vector<std::string> pages;  // at each --look
    std::vector<long> pollTimes;     // ms after the write, as the device saw them
  };
  const Case cases[] = {
      // The first read after the write is the change's read-back of the block; the page polls after it.
      {{"into out of service", kChangeStbMode, {"--sim-mode-after", "tb1=3"},
        std::vector<std::string>{"--look", "confirm", "--press", "Next", "--look", "wait"} + Waits(12000, 500) +
            std::vector<std::string>{"--look", "end"}},
       "tb1_mode_blk_target=128",
       {"WriteTargetItem", "PutOOSMode", "DtmMethodMessage"},
       {0, 2000, 7000, 12000}},
      {{"held out of service", kChangeStbMode, {"--sim", "tb1_mode_blk_actual=128", "--sim-mode-hold", "tb1"},
        std::vector<std::string>{"--look", "confirm", "--press", "Next", "--look", "wait"} + Waits(27500, 500) +
            std::vector<std::string>{"--look", "end"}},
       "tb1_mode_blk_target=8",
       {"WriteTargetItem", "PutAutoModeSTB", "DtmMethodMessage"},
       // the read-back, six polls, then the final read right after the sixth
       {0, 2000, 7000, 12000, 17000, 22000, 27000, 27000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.name);
    const Outcome run = Run(c.row);
    ASSERT_EQ(run.code, 0) << run.Transcript();
    ASSERT_EQ(run.looks.size(), c.pages.size()) << run.Transcript();
    for (std::size_t i = 0; i < c.pages.size(); ++i) EXPECT_EQ(run.looks[i].page, c.pages[i]) << i;
    EXPECT_FALSE(run.looks[1].nextEnabled);
    EXPECT_TRUE(run.looks[1].cancelEnabled);
    ASSERT_EQ(run.AllWrites(), std::vector<std::string>{c.write});
    double writtenAt = 0;
    for (const auto& s : run.services)
      if (s.write) writtenAt = s.seconds;
    std::vector<long> polls;
    for (long t : run.ReadTimes(L"tb1_mode_blk_actual", writtenAt))
      if (t >= 0) polls.push_back(t);
    ASSERT_EQ(polls.size(), c.pollTimes.size()) << ::testing::PrintToString(polls);
    for (std::size_t i = 0; i < polls.size(); ++i) {
      EXPECT_GE(polls[i], c.pollTimes[i]) << i;
      // The clock also runs with real time, which a loaded machine stretches; a
      // second's slack still tells the 5 s cadence from any other.
      EXPECT_LE(polls[i], c.pollTimes[i] + 1000) << i;
    }
  }
}

TEST_F(BlockModesScenarioTest, TheResourceBlockOutOfServiceStopsTheLcdMethod) {
  const Outcome run =
      Run({"rb out of service", kChangeLcdMode, {"--sim", "rb_mode_blk_actual=128"}, {"--look", "start"}});
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 1u);
  EXPECT_EQ(run.looks[0].page, "AbortOnError");
  EXPECT_EQ(run.looks[0].message,
            L"The resource block is not in Auto mode: put it in Auto mode first, then run the method again.");
  EXPECT_TRUE(run.AllWrites().empty());
}

TEST_F(BlockModesScenarioTest, AnUnknownBlockIsAUsageErrorThatListsTheBlocks) {
  for (const char* option : {"--sim-mode-hold", "--sim-mode-after"}) {
    SCOPED_TRACE(option);
    const std::string value = std::string(option) == "--sim-mode-hold" ? "tb9" : "tb9=3";
    const Outcome run = Run({"unknown block", kChangeLcdMode, {option, value}, {}});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("no block tb9; the blocks are rb tb1 tb2 tb3 ai1"), std::string::npos) << run.err;
  }
  const Outcome bad = Run({"bad count", kChangeLcdMode, {"--sim-mode-after", "tb2=many"}, {}});
  EXPECT_EQ(bad.code, 2);
}

}  // namespace
