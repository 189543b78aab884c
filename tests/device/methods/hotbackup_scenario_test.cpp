// The hot backup method (function 10000) run by `dtmframe method` against the
// simulated transmitter (label scenario): the user's way through the pages,
// what the device took and in which order, an AI block that reaches Out of
// Service late, and a Cancel with the AI block out of service that puts the
// device back before the transducer block's mode is asked for.
#include <string>
#include <vector>

#include "tests/device/methods/MethodPictures.h"
#include "tests/device/methods/MethodScenario.h"

namespace hotbackup_scenario_test {
namespace {

using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::operator+;

constexpr int kHotBackup = 10000;

using method_test::Picture;

class HotBackupScenarioTest : public method_scenario::MethodScenarioTest {
 protected:
  // Out of service, hot backup on, sensor 2, Yes to the units, the search.
  static std::vector<std::string> ToTheAIWarning() {
    return {"--look",  "start", "--press", "Next", "--wait", "1000", "--look", "question",
            "--press", "Next",  "--press", "2208", "--press", "Next", "--press", "Next",
            "--wait",  "2100",  "--look",  "warning"};
  }
};

TEST_F(HotBackupScenarioTest, SwitchingOnWithSensorTwoChangesTheUnitsOfAIBlockTwoAndReturnsBothBlocksToAuto) {
  const Scenario row{
      "hot backup on",
      kHotBackup,
      {"--sim", "ai2_channel_enum_AI=13"},
      ToTheAIWarning() + std::vector<std::string>{"--png", Picture("hot_backup_ai_warning.png"), "--press", "Next",
                                                  "--look", "waiting", "--png", Picture("hot_backup_ai_waiting.png"),
                                                  "--wait", "5100", "--look", "out of service", "--png",
                                                  Picture("hot_backup_ai_out_of_service.png"), "--press", "Next",
                                                  "--set", "ai2_xd_scale_units_index=1002", "--png",
                                                  Picture("hot_backup_units.png"), "--press", "Next", "--look",
                                                  "back to auto", "--press", "Next", "--wait", "5100", "--look",
                                                  "auto", "--press", "Next", "--wait", "2100", "--look", "end"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 8u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "ChangeToOutofServiceModeHotBackup");
  EXPECT_EQ(run.looks[1].page, "HotBackupDisabled");
  EXPECT_EQ(run.looks[2].page, "PutAIBlockOOSHotBackup");
  // The tag as the device holds it, without the blanks it is padded with.
  const std::wstring& warning = run.looks[2].message;
  const std::size_t open = warning.find(L'"');
  const std::size_t close = warning.find(L'"', open + 1);
  ASSERT_NE(close, std::wstring::npos) << platform::Narrow(warning);
  const std::wstring tag = warning.substr(open + 1, close - open - 1);
  EXPECT_FALSE(tag.empty());
  EXPECT_NE(tag.front(), L' ');
  EXPECT_NE(tag.back(), L' ');
  EXPECT_EQ(run.looks[3].page, "AIBlockModeChangeWaitHotBackup");
  EXPECT_NE(run.looks[3].message.find(L"\"" + tag + L"\""), std::wstring::npos);
  EXPECT_FALSE(run.looks[3].nextEnabled);
  EXPECT_NE(run.looks[4].message.find(L"\"" + tag + L"\" is in Out of Service"), std::wstring::npos)
      << platform::Narrow(run.looks[4].message);
  EXPECT_EQ(run.looks[5].page, "ReturnBlockToAutoHotBackup");
  EXPECT_NE(run.looks[6].message.find(L"returned to Auto"), std::wstring::npos);
  EXPECT_EQ(run.looks[7].message, L"The method is complete. Press Finish to close it.");

  EXPECT_EQ(run.AllWrites(),
            (std::vector<std::string>{"tb1_mode_blk_target=128", "tb1_feature_enable=1", "tb1_default_sensor=2",
                                      "ai2_mode_blk_target=128", "ai2_xd_scale_units_index=1002",
                                      "ai2_mode_blk_target=8", "tb1_mode_blk_target=8"}))
      << run.Transcript();
  // AI block 1 was looked at, AI blocks 3 and 4 not.
  EXPECT_EQ(run.ReadCount(L"ai3_channel_enum_AI"), 0);
  EXPECT_EQ(run.ReadCount(L"ai4_channel_enum_AI"), 0);
  // No page of the method failed a device access.
  EXPECT_FALSE(run.Logged("ReadItem Failed"));
  EXPECT_FALSE(run.Logged("WriteItem Failed"));
}

TEST_F(HotBackupScenarioTest, AnAIBlockThatReachesOutOfServiceOnTheTwelfthTickStillGetsItsUnits) {
  // The first tick 5 s after the wait page shows, then one every 2 s: the
  // twelfth comes 27 s after it; the block follows its target after 26 s.
  std::vector<std::string> ticks = {"--wait", "5000"};
  for (int tick = 2; tick <= 12; ++tick) ticks = ticks + std::vector<std::string>{"--wait", "2000"};
  const Scenario row{"late block",
                     kHotBackup,
                     {"--sim", "ai2_channel_enum_AI=13", "--sim-mode-delay", "ai2=26000"},
                     ToTheAIWarning() + std::vector<std::string>{"--press", "Next"} + ticks +
                         std::vector<std::string>{"--look", "twelfth", "--press", "Next", "--look", "units"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 5u) << run.Transcript();
  EXPECT_NE(run.looks[3].message.find(L"is in Out of Service"), std::wstring::npos)
      << platform::Narrow(run.looks[3].message);
  EXPECT_TRUE(run.looks[3].nextEnabled);
  EXPECT_EQ(run.looks[4].page, "SelectNewUnitsForHotBackupTwo");
}

// Cancel with the AI block out of service: its target goes back to the mode
// it was found in, and hot backup and the default sensor go back as found,
// while the transducer block is still out of service; only then does the
// abort method ask about the transducer block.
TEST_F(HotBackupScenarioTest, CancelOnTheUnitsPagePutsTheDeviceBackBeforeTheTransducerBlockIsAskedFor) {
  const Scenario row{"cancel on units",
                     kHotBackup,
                     {"--sim", "ai2_channel_enum_AI=13"},
                     ToTheAIWarning() + std::vector<std::string>{"--press", "Next", "--wait", "5100", "--press", "Next",
                                                                 "--look", "units", "--press", "Cancel", "--look",
                                                                 "put back", "--press", "Next", "--look",
                                                                 "transducer block"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 6u) << run.Transcript();
  EXPECT_EQ(run.looks[3].page, "SelectNewUnitsForHotBackupTwo");
  EXPECT_EQ(run.looks[4].page, "HotBackupPutBack");
  EXPECT_NE(run.looks[4].message.find(L"Hot backup is as it was found"), std::wstring::npos) << run.Transcript();
  EXPECT_EQ(run.looks[5].page, "AbortSendConfigSnsr");
  EXPECT_EQ(run.Writes(L"ai2_mode_blk_target"), (std::vector<std::string>{"128", "8"})) << run.Transcript();
  EXPECT_EQ(run.Writes(L"tb1_feature_enable"), (std::vector<std::string>{"1", "0"})) << run.Transcript();
  EXPECT_EQ(run.Writes(L"tb1_default_sensor"), (std::vector<std::string>{"2", "1"})) << run.Transcript();
  // The command ended there: the method host finished the abort path with the choice it proposes (Auto).
  EXPECT_EQ(run.Writes(L"tb1_mode_blk_target"), (std::vector<std::string>{"128", "8"})) << run.Transcript();
  EXPECT_TRUE(run.Writes(L"ai2_xd_scale_units_index").empty());
  // Everything went back before the transducer block returned to Auto.
  const std::vector<std::string> writes = run.AllWrites();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back(), "tb1_mode_blk_target=8") << run.Transcript();
}

}  // namespace
}  // namespace hotbackup_scenario_test
