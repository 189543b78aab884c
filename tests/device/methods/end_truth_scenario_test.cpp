// What the last page of a method says against what the device keeps, for
// the block service-state methods (3100, 3200), the sensor configuration
// (5000), the RTD 2-wire offset (4030), the block mode changes (1100, 47, 48,
// 49), the SPM set-up (10200), the hot backup (10000), the put-back of the
// sensor drift alert (10400), and the transducer block that never goes Out of
// Service in the sensor trim (10100), the hot backup and the drift alert:
// each way out that keeps something or
// fails - a refused write, a refused put-back, a block that never follows, a
// Cancel - run by `dtmframe method` against the simulated transmitter, the
// device read back in a new frame. The last page names every change that
// stays and every value not put back, says no block returned to a mode it
// never left, and never calls the method complete after a step that did not
// take effect.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/device/methods/MethodScenario.h"

namespace end_truth_scenario_test {
namespace {

using method_scenario::ExitRow;
using method_scenario::Look;
using method_scenario::Outcome;
using method_scenario::Waits;
using method_scenario::operator+;
using Steps = std::vector<std::string>;

using method_scenario::kCancelled;
using method_scenario::kComplete;
using method_scenario::kIncomplete;
using method_scenario::kStopped;
constexpr wchar_t kNotTakenBack[] = L"The device did not take back the value found for:";
using method_scenario::kReturnedToAuto;
constexpr wchar_t kStaysInAuto[] = L"The transducer block stays in Auto mode.";
constexpr wchar_t kStaysOutOfService[] =
    L"The method did not change the mode of the sensor transducer block: it stays in Out of Service mode.";

// One way out: the exit row (the last --look, named "end", is the method's
// last page), texts that looks named on the way show, and texts they must
// not show.
struct Row {
  ExitRow exit;
  std::vector<std::pair<std::string, std::wstring>> texts = {};
  std::vector<std::pair<std::string, std::wstring>> absent = {};
  // Also run with every block following a new target 300 ms late (rows
  // whose way out waits for a block's mode).
  bool late = true;
  // Texts exactly one look of the run shows (a failure told once, not again on the way out).
  std::vector<std::wstring> once = {};
};

class EndTruthTest : public method_scenario::ExitTableTest {
 protected:
  void CheckRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      for (bool delayed : {false, true}) {
        if (delayed && !row.late) continue;
        ExitRow exit = row.exit;
        if (delayed) exit.scenario.device = exit.scenario.device + method_scenario::ModeDelayOptions();
        SCOPED_TRACE(exit.scenario.name + (delayed ? ", blocks 300 ms late" : ""));
        const Outcome run = CheckExit(exit);
        ASSERT_FALSE(run.looks.empty()) << run.Transcript();
        const Look& last = run.looks.back();
        EXPECT_EQ(last.name, "end") << run.Transcript();
        // A way out that keeps something or fails never ends as complete.
        EXPECT_EQ(last.message.find(kComplete), std::wstring::npos) << run.Transcript();
        for (const auto& [name, text] : row.absent) {
          for (const Look& look : run.looks) {
            if (look.name != name) continue;
            EXPECT_EQ(look.message.find(text), std::wstring::npos)
                << name << " says \"" << platform::Narrow(text) << "\"\n" << run.Transcript();
          }
        }
        method_scenario::ExpectLooksShow(run, row.texts);
        for (const std::wstring& text : row.once) {
          const auto shown = std::count_if(run.looks.begin(), run.looks.end(), [&text](const Look& look) {
            return look.message.find(text) != std::wstring::npos;
          });
          EXPECT_EQ(shown, 1) << "\"" << platform::Narrow(text) << "\"\n" << run.Transcript();
        }
      }
    }
  }
};

// ---- block service-state methods ----

constexpr int kAllOutOfService = 3100;
constexpr int kReturnAllToService = 3200;

// Next on the start page, then `blocks` block pages, each 2500 ms to its
// result page; Next on each result page but the last, which `look` names.
Steps ThroughBlocks(int blocks, const std::string& look = "result") {
  Steps steps = {"--press", "Next"};
  for (int i = 0; i < blocks; ++i) {
    steps = steps + Steps{"--wait", "2500"};
    if (i + 1 < blocks) steps = steps + Steps{"--press", "Next"};
  }
  return steps + Steps{"--look", look};
}
const Steps kAllBlocksToEnd = ThroughBlocks(4, "last block") + Steps{"--press", "Next", "--end", "end"};
const Steps kCancelToEnd = {"--press", "Cancel", "--look", "cancel", "--end", "end"};

using method_scenario::AllOutOfService;

TEST_F(EndTruthTest, ABlockServiceMethodSaysWhichBlockDidNotGoAndWhatItKeeps) {
  const std::wstring refused = L"The device refused the new mode: the block's target mode stays";
  CheckRows({
      // The resource block refuses Out of Service: it stays in Auto, the others go.
      {{{"all out of service, the resource block refused", kAllOutOfService,
         {"--sim-refuse", "rb_mode_blk_target"}, kAllBlocksToEnd},
        {"rb_mode_blk_target"},
        {{"tb1_mode_blk_target", "= Out of Service"}, {"tb2_mode_blk_target", "= Out of Service"},
         {"tb3_mode_blk_target", "= Out of Service"}},
        L"The resource block RESOURCE BLOCK VARN could not be put Out of Service. " + refused + L" Auto."},
       {{"end", kIncomplete}}},
      // The LCD block's actual mode follows the resource block Out of Service;
      // its target, which the device refused, stays Auto.
      {{{"all out of service, the LCD block refused", kAllOutOfService, {"--sim-refuse", "tb2_mode_blk_target"},
         ThroughBlocks(3) + Steps{"--press", "Next", "--wait", "2500", "--press", "Next", "--end", "end"}},
        {"tb2_mode_blk_target"},
        {{"rb_mode_blk_target", "= Out of Service"}, {"tb1_mode_blk_target", "= Out of Service"},
         {"tb3_mode_blk_target", "= Out of Service"}},
        L"The LCD transducer block LCD TRANSDUCER could not be put Out of Service. " + refused + L" Auto."},
       {{"result", L"could not be put Out of Service"}}},
      // A resource block that never follows its new target (in this run).
      {{{"all out of service, the resource block held in Auto", kAllOutOfService,
         {"--sim-mode-hold", "rb"}, kAllBlocksToEnd},
        {},
        {{"rb_mode_blk_target", "= Out of Service"}, {"tb1_mode_blk_target", "= Out of Service"}},
        L"could not be put Out of Service. The block still reports Auto mode."},
       {},
       {},
       false},
      // The sensor transducer block refuses Auto on a device found all Out of Service.
      {{{"to service, the sensor transducer block refused", kReturnAllToService,
         AllOutOfService() + Steps{"--sim-refuse", "tb1_mode_blk_target"}, kAllBlocksToEnd},
        {"tb1_mode_blk_target"},
        {{"rb_mode_blk_target", "= Auto"}, {"tb2_mode_blk_target", "= Auto"}, {"tb3_mode_blk_target", "= Auto"}},
        L"could not be put in Auto mode. " + refused + L" Out of Service."},
       {{"end", kIncomplete}}},
      // Cancel after the LCD block refused: every block is as found, and no put-back failed.
      {{{"to service, the LCD block refused, then cancel", kReturnAllToService,
         AllOutOfService() + Steps{"--sim-refuse", "tb2_mode_blk_target"}, ThroughBlocks(3) + kCancelToEnd},
        {"rb_mode_blk_target", "tb1_mode_blk_target", "tb2_mode_blk_target", "tb3_mode_blk_target"},
        {},
        L"Each block the method had changed was set back to the mode it was found in."},
       {{"end", kCancelled}},
       {{"end", L"Not every block"}, {"end", kNotTakenBack}}},
      // An LCD block found in Manual: the device takes no Manual target back, and the block is left in Auto.
      {{{"out of service, the LCD block found in Manual, cancel", kAllOutOfService,
         {"--sim", "tb2_mode_blk_target=16"}, ThroughBlocks(3) + kCancelToEnd},
        {"rb_mode_blk_target", "tb1_mode_blk_target"},
        {{"tb2_mode_blk_target", "= Auto"}},
        std::wstring(kNotTakenBack) + L" the target mode of the LCD transducer block."},
       {{"cancel", kNotTakenBack},
        {"end", L"The device does not take back the mode the LCD transducer block was found in (Manual): the block "
                L"is in Auto mode, not in the mode it was found in."}}},
  });
}

// ---- block mode change methods ----

TEST_F(EndTruthTest, ABlockModeChangeTheDeviceRefusesNamesTheModeTheBlockKeeps) {
  std::vector<Row> rows;
  for (const auto& [function, block] : {std::pair{1100, "tb1"}, std::pair{47, "tb2"}, std::pair{48, "tb3"},
                                        std::pair{49, "rb"}}) {
    const std::string target = block + std::string("_mode_blk_target");
    rows.push_back({{{std::to_string(function) + ": out of service refused", function, {"--sim-refuse", target},
                      {"--press", "Next", "--look", "abort", "--end", "end"}},
                     {target},
                     {},
                     std::wstring(kStopped) + L" The device refused the new mode: the block's target mode stays Auto."},
                    {},
                    {},
                    false});
  }
  // The sensor transducer block asked back to Auto never gets there: its target is Auto, it reports Out of Service.
  rows.push_back({{{"1100: held Out of Service", 1100,
                    {"--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128", "--sim-mode-hold", "tb1"},
                    Steps{"--press", "Next"} + Waits(30000, 1000) + Steps{"--look", "not in auto", "--end", "end"}},
                   {},
                   {{"tb1_mode_blk_target", "= Auto"}},
                   L"but the block had not followed it when the method last read its mode: it was still in Out of "
                   L"Service mode."},
                  {{"end", kIncomplete}},
                  {},
                  false});
  CheckRows(rows);
}

// ---- sensor configuration ----

constexpr int kConfigureSensors = 5000;

const std::vector<std::string> kSensor1 = {"tb1_sensor_type_1", "tb1_sensor_connection_1", "tb1_mode_blk_target"};
const std::vector<std::string> kCoefficients1 = {"tb1_sensor_config_1_r0_coeff", "tb1_sensor_config_1_a0_coeff",
                                                 "tb1_sensor_config_1_b0_coeff", "tb1_sensor_config_1_c0_coeff"};

// Sensor 1 chosen, the block taken Out of Service, the type chosen.
Steps SensorOneOfType(const std::string& type) {
  return Steps{"--press", "2207", "--press", "Next", "--press", "Next"} + Waits(1000, 200) +
         Steps{"--set", "tb1_sensor_type_1=" + type, "--press", "Next"};
}
Steps Connection(const std::string& code) { return {"--set", "tb1_sensor_connection_1=" + code, "--press", "Next"}; }
// A Pt 100 on 2 wires, the options passed by, Yes to the units of AI block 1: its warning.
Steps ToTheAIWarning() {
  return SensorOneOfType("129") + Connection("2") +
         Steps{"--press", "3021", "--press", "Next", "--press", "3000", "--press", "Next"} + Waits(5500, 500);
}
// Abort page or Cancel, then the way on as proposed to the last page.
const Steps kAbortToEnd = {"--look", "abort", "--end", "end"};

TEST_F(EndTruthTest, TheSensorConfigurationPutsBackOnlyWhatTheDeviceNoLongerHolds) {
  std::vector<Row> rows;
  // A write the device refuses leaves the value found: nothing is said to be not taken back.
  for (const auto& [item, steps] :
       {std::pair{std::string("tb1_sensor_type_1"), SensorOneOfType("129")},
        std::pair{std::string("tb1_sensor_connection_1"), SensorOneOfType("129") + Connection("2")},
        std::pair{std::string("tb1_sensor_config_1_r0_coeff"),
                  SensorOneOfType("32768") + Connection("4") +
                      Steps{"--press", "3012", "--press", "Next", "--set", "tb1_sensor_config_1_r0_coeff=200",
                            "--press", "Next"}}}) {
    rows.push_back({{{"refused " + item, kConfigureSensors, {"--sim-refuse", item}, steps + kAbortToEnd},
                     kSensor1 + kCoefficients1,
                     {},
                     std::wstring(kStopped) + L" No configuration value the method wrote was kept."},
                    {{"abort", L"could not be read from or written to the device"}},
                    {{"end", kNotTakenBack}},
                    false});
  }
  // A type found that the device does not take back: the type written stays, and the last page no longer
  // says that nothing written was kept.
  rows.push_back({{{"sensor type found outside the device's list, cancel", kConfigureSensors,
                    {"--sim", "tb1_sensor_type_1=999"},
                    SensorOneOfType("129") + Steps{"--press", "Cancel", "--end", "end"}},
                   {"tb1_sensor_connection_1", "tb1_mode_blk_target", "tb1_mode_blk_actual"},
                   {{"tb1_sensor_type_1", "a=0.003916"}},
                   std::wstring(kNotTakenBack) + L" Sensor type 1."},
                  {{"end", L"the device keeps only those it did not take back"}},
                  {{"end", L"No configuration value the method wrote was kept."}},
                  false});
  CheckRows(rows);
}

TEST_F(EndTruthTest, TheSensorConfigurationsCancelLeavesTheBlockAsFoundAndSaysSo) {
  const Steps foundOutOfService = {"--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128"};
  CheckRows({
      // Before a sensor is chosen the block never left Auto.
      {{{"cancel on the sensor choice", kConfigureSensors, {}, {"--press", "Cancel", "--end", "end"}},
        kSensor1,
        {},
        std::wstring(kCancelled) + L" The method wrote no configuration value to the device. " + kStaysInAuto},
       {},
       {{"end", kReturnedToAuto}}},
      // Found Out of Service, the block is proposed and left Out of Service.
      {{{"found out of service: cancel on the sensor choice", kConfigureSensors, foundOutOfService,
         {"--press", "Cancel", "--end", "end"}},
        kSensor1,
        {},
        kStaysOutOfService}},
      {{{"found out of service: cancel on the connection", kConfigureSensors, foundOutOfService,
         Steps{"--press", "2207", "--press", "Next", "--set", "tb1_sensor_type_1=129", "--press", "Next",
               "--press", "Cancel", "--end", "end"}},
        kSensor1,
        {},
        kStaysOutOfService}},
  });
}

TEST_F(EndTruthTest, AnAIBlockThatNeverGoesOutOfServiceKeepsItsUnitsAndThePagesSaySo) {
  CheckRows({{{{"AI block 1 held in Auto", kConfigureSensors, {"--sim-mode-hold", "ai1"},
                ToTheAIWarning() + Steps{"--press", "Next"} + Waits(65000, 5000) +
                    Steps{"--look", "not out of service", "--press", "Next", "--press", "Next"} + Waits(5500, 500) +
                    Steps{"--look", "back", "--end", "end"}},
               {"ai1_mode_blk_target", "ai1_xd_scale_units_index", "tb1_mode_blk_target"},
               {{"tb1_sensor_type_1", "a=0.003916"}, {"tb1_sensor_connection_1", "2-wire"}},
               L"AI block \"AI 1300\" did not go to Out of Service mode: its units are not changed."},
              {{"not out of service", L"its units are not changed"},
               {"back", L"AI block \"AI 1300\" is in Auto mode. Its units are not changed."},
               {"end", kIncomplete}},
              {{"back", L"have been changed"}},
              false}});
}

// ---- RTD 2-wire offset ----

constexpr int kRtd2WireOffset = 4030;

TEST_F(EndTruthTest, TheOffsetMethodsCancelLeavesTheBlockAsFoundAndSaysSo) {
  CheckRows({
      {{{"found out of service: cancel on the choice", kRtd2WireOffset,
         {"--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128"}, {"--press", "Cancel", "--end", "end"}},
        {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_user_2w_offset1"},
        {},
        kStaysOutOfService}},
      {{{"cancel before the block is taken out of service", kRtd2WireOffset, {},
         {"--press", "Cancel", "--end", "end"}},
        {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_user_2w_offset1"},
        {},
        kStaysInAuto},
       {},
       {{"end", kReturnedToAuto}}},
  });
}

// A block whose Out of Service the device refuses: the method says so once,
// and its way out (the return to Auto refused as well) ends the method.
TEST_F(EndTruthTest, ABlockThatDidNotGoOutOfServiceIsToldOnce) {
  // Each page on the way looked at, up to the last (a Finish page ends the walk: --end only looks at it):
  // the refusal's page, then the return to Auto, which finds the block in Auto, writes nothing and moves
  // on by itself.
  const Steps looks = {"--press", "Next", "--look", "1", "--press", "Next", "--look", "2",
                       "--wait", "2500", "--end", "end"};
  const std::vector<std::string> found = {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_user_2w_offset1",
                                          "tb1_minmax_track_enable"};
  Row offset{{{"the offset method, the mode refused", kRtd2WireOffset, {"--sim-refuse", "tb1_mode_blk_target"}, looks},
              found,
              {},
              kStopped},
             {},
             {{"end", kReturnedToAuto}}};
  offset.once = {L"The block did not go to Out of Service mode."};
  Row tracking = offset;
  tracking.exit.scenario.name = "the min/max tracking, the mode refused";
  tracking.exit.scenario.functionId = 4025;
  tracking.exit.scenario.steps = Steps{"--press", "Next"} + looks;
  CheckRows({offset, tracking});
}

// ---- SPM set-up ----

constexpr int kSpmSetup = 10200;

// SPM on, channel 1 watching the OUT of a block whose user command lets the parameter page follow.
const Steps kSpmDevice = {"--sim", "tb3_spm_active=255", "--sim", "tb3_spm1_block_type=257", "--sim",
                          "tb3_spm1_param_index=8", "--sim", "tb3_spm1_block_tag=FOUNDTAG", "--sim",
                          "tb3_spm1_user_command=3"};
// Through the progress page, channel 1, the sensor transducer block chosen (the first write).
const Steps kSpmToBlockChosen =
    Waits(23000, 1000) + Steps{"--press", "3044", "--press", "Next", "--press", "Next", "--look", "block chosen"};
const std::vector<std::string> kSpmChannel1 = {"tb3_spm_active", "tb3_spm1_block_type", "tb3_spm1_param_index",
                                               "tb3_spm1_block_tag"};

TEST_F(EndTruthTest, TheSpmSetUpNamesOnItsLastPageWhatTheDeviceDidNotTakeBack) {
  CheckRows({
      // A block type the device has but takes from no one: it is not taken back, and the last page says so.
      {{{"block type found outside the device's table, cancel", kSpmSetup,
         {"--sim", "tb3_spm_active=255", "--sim", "tb3_spm1_block_type=999", "--sim", "tb3_spm1_param_index=8",
          "--sim", "tb3_spm1_block_tag=FOUNDTAG", "--sim", "tb3_spm1_user_command=3"},
         kSpmToBlockChosen + Steps{"--press", "Cancel", "--look", "put back", "--end", "end"}},
        {"tb3_spm_active", "tb3_spm1_param_index", "tb3_spm1_block_tag"},
        {{"tb3_spm1_block_type", "Transducer block"}},
        std::wstring(kNotTakenBack) + L" Block Type."},
       {{"put back", kNotTakenBack}},
       {},
       false},
      // The device refuses to switch monitoring off: nothing was changed, and nothing is said to be not taken back.
      {{{"monitoring off refused", kSpmSetup, kSpmDevice + Steps{"--sim-refuse", "tb3_spm_active"},
         kSpmToBlockChosen + Steps{"--look", "abort", "--press", "Next", "--look", "put back", "--end", "end"}},
        kSpmChannel1,
        {},
        kStopped},
       {{"put back", L"put back as it was found"}},
       {{"put back", L"could not be put back"}, {"end", kNotTakenBack}},
       false},
  });
}

// ---- a transducer block that never goes Out of Service ----

// It never left Auto: whichever way the method ends, no page says it returned there.
TEST_F(EndTruthTest, ATransducerBlockThatNeverGoesOutOfServiceIsNotSaidToHaveReturnedToAuto) {
  std::vector<Row> rows;
  for (const auto& [function, toOutOfService] :
       {std::pair{10100, Steps{"--press", "Next"}}, std::pair{10000, Steps{"--press", "Next"}},
        std::pair{10400, Steps{"--press", "Next", "--press", "Next"}}}) {
    rows.push_back({{{std::to_string(function) + ": held in Auto", function,
                      {"--sim", "ai2_channel_enum_AI=13", "--sim-mode-hold", "tb1"},
                      toOutOfService + Waits(15000, 1000) + Steps{"--look", "abort", "--end", "end"}},
                     {"tb1_mode_blk_target", "tb1_mode_blk_actual"},
                     {},
                     kStopped},
                    {{"abort", L"The block did not go to Out of Service mode."}},
                    {{"end", kReturnedToAuto}},
                    false});
  }
  CheckRows(rows);
}

// ---- hot backup ----

constexpr int kHotBackup = 10000;
// AI block 2 on the hot-backup channel; hot backup off, sensor 1 its default as found.
const Steps kHotBackupDevice = {"--sim", "ai2_channel_enum_AI=13"};
const std::vector<std::string> kHotBackupFound = {"tb1_feature_enable", "tb1_default_sensor", "tb1_mode_blk_target",
                                                  "ai2_mode_blk_target", "ai2_xd_scale_units_index"};
// The transducer block Out of Service, hot backup on with sensor 2, Yes to the units: AI block 2's warning.
Steps HotBackupToAIWarning() {
  return Steps{"--press", "Next"} + Waits(1000, 200) +
         Steps{"--press", "Next", "--press", "2208", "--press", "Next", "--press", "Next", "--wait", "2100", "--look",
               "warning"};
}

// The configuration written stays; the units the user asked for are not changed, and the method is not complete.
TEST_F(EndTruthTest, AHotBackupAIBlockThatNeverGoesOutOfServiceKeepsItsUnitsAndTheLastPageSaysSo) {
  CheckRows({{{{"AI block 2 held in Auto", kHotBackup, kHotBackupDevice + Steps{"--sim-mode-hold", "ai2"},
                HotBackupToAIWarning() + Steps{"--press", "Next"} + Waits(30000, 2000) +
                    Steps{"--look", "not out of service", "--press", "Next", "--press", "Next"} + Waits(5100, 5100) +
                    Steps{"--look", "back", "--end", "end"}},
               {"ai2_mode_blk_target", "ai2_xd_scale_units_index", "tb1_mode_blk_target"},
               {{"tb1_feature_enable", "= Enabled"}, {"tb1_default_sensor", "= Sensor 2"}},
               L"AI block \"AI 1400\" did not go to Out of Service mode: its units are not changed."},
              {{"not out of service", L"its units are not changed"},
               {"back", L"AI block \"AI 1400\" is in Auto mode. Its units are not changed."},
               {"end", kIncomplete},
               {"end", L"Hot backup stays on, with sensor 2 as the default sensor."}},
              {{"back", L"have been changed"}},
              false}});
}

// The put-back page names what it put back, and no more; a Cancel's mode choice says the block returned to
// Auto only when it had left it.
TEST_F(EndTruthTest, AHotBackupCancelSaysWhatWentBackAndWhereTheBlockWas) {
  const Steps hotBackupOn = Steps{"--press", "Next"} + Waits(1000, 200) + Steps{"--press", "Next"};
  CheckRows({
      {{{"cancel on the default sensor", kHotBackup, kHotBackupDevice,
         hotBackupOn + Steps{"--press", "Cancel", "--look", "put back", "--end", "end"}},
        kHotBackupFound,
        {},
        kCancelled},
       {{"put back", L"the hot backup setting and the default sensor are put back."}},
       {{"put back", L"units"}}},
      {{{"cancel on the AI block's units", kHotBackup, kHotBackupDevice,
         HotBackupToAIWarning() +
             Steps{"--press", "Next", "--wait", "5100", "--press", "Next", "--press", "Cancel", "--look", "put back",
                   "--end", "end"}},
        kHotBackupFound,
        {},
        kCancelled},
       {{"put back", L"and AI block \"AI 1400\" is back in the mode it was found in, its units unchanged."}}},
      // Found Out of Service, left in Auto: the block returned to Auto.
      {{{"found out of service, Auto chosen", kHotBackup,
         kHotBackupDevice + Steps{"--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128"},
         {"--press", "Cancel", "--press", "3023", "--press", "Next", "--look", "outcome", "--end", "end"}},
        {"tb1_feature_enable", "tb1_default_sensor"},
        {{"tb1_mode_blk_target", "= Auto"}},
        L"The transducer block has returned to Auto mode."},
       {},
       {{"end", kStaysInAuto}}},
  });
}

// ---- put-backs of the hot backup and the drift alert ----

TEST_F(EndTruthTest, TheHotBackupCancelledBeforeAnyWriteSaysTheBlockStaysInAuto) {
  CheckRows({{{{"hot backup: cancel on the first page", 10000, {"--sim", "ai2_channel_enum_AI=13"},
                {"--press", "Cancel", "--end", "end"}},
               {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_feature_enable"},
               {},
               kStaysInAuto},
              {},
              {{"end", kReturnedToAuto}}}});
}

TEST_F(EndTruthTest, TheDriftAlertsLastPageNamesTheThresholdTheDeviceDidNotTakeBack) {
  CheckRows({{{{"drift alert: a threshold found outside the device's range, cancel", 10400,
                {"--sim", "tb1_drift_alert_thresh=150"},
                {"--press", "Next", "--press", "Next", "--wait", "1000", "--set", "tb1_drift_alert=2", "--press", "Next",
                 "--set", "tb1_drift_alert_thresh=5", "--press", "Next", "--press", "Cancel", "--look", "put back",
                 "--end", "end"}},
               {"tb1_drift_alert", "tb1_mode_blk_target"},
               {{"tb1_drift_alert_thresh", "= 5.00"}},
               std::wstring(kNotTakenBack) + L" Drift alert thresh."},
              {{"put back", kNotTakenBack}, {"end", kCancelled}},
              {},
              false}});
}

}  // namespace
}  // namespace end_truth_scenario_test
