// Every way out after the first write of the methods that take a block out
// of service with the shared mode pages - the factory calibration restore
// (3160), the min/max tracking set-up (4025) - and of the block mode change
// methods (1100, 47, 48, 49), run by `dtmframe method` against a new
// simulated transmitter, with blocks that follow their target at once and
// 300 ms late: the device read back in a new process is as found, but for
// what a step the user completed leaves (each row names it), and the page
// the method ends on says that it was cancelled or stopped - never that it
// is complete - and what was put back or stays.
#include <string>
#include <vector>

#include "tests/device/methods/MethodScenario.h"

namespace mode_wizard_exits_scenario_test {
namespace {

using method_scenario::ExitRow;
using method_scenario::Kept;
using method_scenario::Outcome;
using method_scenario::operator+;
using Steps = std::vector<std::string>;

constexpr int kFactoryRestore = 3160;
constexpr int kMinMaxTracking = 4025;

const Steps kOnTime = {};
const Steps kLate = {"--sim-mode-delay", "tb1=300"};

// The end page's texts.
using method_scenario::kCancelled;
using method_scenario::kStopped;
constexpr wchar_t kReturnedToAuto[] = L"The block the method had taken Out of Service was returned to Auto mode.";

class ModeWizardExitsTest : public method_scenario::ExitScenarioTest {
 protected:
  void CheckAll(const std::vector<ExitRow>& rows) {
    for (const ExitRow& row : rows) {
      SCOPED_TRACE(row.scenario.name);
      const Outcome run = CheckExit(row);
      ASSERT_FALSE(run.looks.empty()) << run.Transcript();
      // Whatever the way out, the method does not end as complete.
      EXPECT_EQ(run.looks.back().message.find(L"The method is complete"), std::wstring::npos) << run.Transcript();
    }
  }
};

// ---- factory calibration restore ----

// A user trim on sensor 1 recorded by someone else; the block's mode follows as `block` says.
Steps RestoreDevice(const Steps& block) {
  return block + Steps{"--sim", "tb1_sensor_cal_method_1=104", "--sim", "tb1_sensor_cal_who_vis_1=FOUND PERSON",
                       "--sim", "tb1_sensor_cal_loc_vis_1=FOUND PLACE"};
}
const std::vector<std::string> kRestoreItems = {"tb1_mode_blk_target", "tb1_mode_blk_actual",
                                                "tb1_sensor_cal_method_1", "tb1_sensor_cal_who_vis_1",
                                                "tb1_sensor_cal_loc_vis_1"};
const std::vector<std::string> kRecordItems = {"tb1_mode_blk_target", "tb1_mode_blk_actual",
                                               "tb1_sensor_cal_loc_vis_1"};

// The block taken out of service: the sensor choice.
const Steps kToChoice = {"--look", "start", "--press", "Next", "--look", "sensor choice"};
// Sensor 1 restored: its progress (six writes 200 ms apart, each taking its bus time), then the person.
const Steps kChoiceToPerson = {"--press", "Next", "--wait", "3000", "--look", "restored", "--press", "Next",
                               "--look", "person"};
const Steps kPersonToLocation = {"--set", "tb1_sensor_cal_who_vis_1=J. SMITH", "--press", "Next", "--look",
                                 "location"};
// Cancel: the mode choice (`choice` pressed), its outcome, the end.
Steps CancelChoosing(const std::string& choice) {
  return {"--press",     "Cancel", "--look",  "mode choice", "--press", choice, "--press", "Next", "--look",
          "outcome",     "--press", "Next",   "--look",      "end"};
}
const std::string kAutoChoice = "3023";
const std::string kOutOfServiceChoice = "3024";

std::vector<ExitRow> FactoryRestoreRows(const Steps& block) {
  const Steps device = RestoreDevice(block);
  const Kept factoryTrim{"tb1_sensor_cal_method_1", "= Factory trim"};
  return {
      {{"cancel on the sensor choice", kFactoryRestore, device, kToChoice + CancelChoosing(kAutoChoice)},
       kRestoreItems,
       {},
       std::wstring(kCancelled) + L" The transducer block has returned to Auto mode."},
      // The factory trim is written from the first tick of the progress on: it stays, as the end says.
      {{"cancel while the factory trim is written", kFactoryRestore, device,
        kToChoice + Steps{"--press", "Next", "--wait", "500", "--look", "restoring"} + CancelChoosing(kAutoChoice)},
       {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_sensor_cal_who_vis_1", "tb1_sensor_cal_loc_vis_1"},
       {factoryTrim},
       L"Sensor 1 was returned to its factory calibration, which it keeps. The transducer block has returned to "
       L"Auto mode."},
      {{"cancel on the person", kFactoryRestore, device, kToChoice + kChoiceToPerson + CancelChoosing(kAutoChoice)},
       {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_sensor_cal_who_vis_1", "tb1_sensor_cal_loc_vis_1"},
       {factoryTrim},
       std::wstring(kCancelled) + L" Sensor 1 was returned to its factory calibration, which it keeps."},
      {{"cancel on the location", kFactoryRestore, device,
        kToChoice + kChoiceToPerson + kPersonToLocation + CancelChoosing(kAutoChoice)},
       kRecordItems,
       {factoryTrim, {"tb1_sensor_cal_who_vis_1", "= J. SMITH"}},
       L"The name of the person entered for the restore stays recorded. The transducer block has returned to Auto "
       L"mode."},
      // The user leaves the block Out of Service: it stays, as chosen.
      {{"cancel on the location, the block left out of service", kFactoryRestore, device,
        kToChoice + kChoiceToPerson + kPersonToLocation + CancelChoosing(kOutOfServiceChoice)},
       {"tb1_sensor_cal_loc_vis_1"},
       {factoryTrim, {"tb1_mode_blk_target", "= Out of Service"}, {"tb1_mode_blk_actual", "= Out of Service"}},
       L"The transducer block is in Out of Service mode."},
      // Found out of service: the first write is the restore's; the block stays as found.
      {{"found out of service: cancel on the person", kFactoryRestore,
        device + Steps{"--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128"},
        Steps{"--look", "sensor choice"} + kChoiceToPerson + CancelChoosing(kOutOfServiceChoice)},
       {"tb1_mode_blk_target", "tb1_mode_blk_actual", "tb1_sensor_cal_who_vis_1"},
       {factoryTrim},
       std::wstring(kCancelled) + L" Sensor 1 was returned to its factory calibration, which it keeps."},
  };
}

TEST_F(ModeWizardExitsTest, EveryCancelOfTheFactoryRestoreSaysWhatItPutBackAndWhatStays) {
  CheckAll(FactoryRestoreRows(kOnTime));
}

// A block that follows 300 ms late is waited for: the same ways out.
TEST_F(ModeWizardExitsTest, EveryCancelOfTheFactoryRestoreOfABlockThatFollowsLate) {
  CheckAll(FactoryRestoreRows(kLate));
}

// A block that never goes out of service ends on the abort page, and the
// method ends as stopped (Next) or cancelled (Cancel) with the block as found;
// it never left Auto, so it is not said to have returned there.
TEST_F(ModeWizardExitsTest, TheFactoryRestoreOfABlockThatNeverFollowsEndsOnItsAbortPage) {
  const Steps held = RestoreDevice({"--sim-mode-hold", "tb1"});
  const std::wstring abortText = L"The block did not go to Out of Service mode.";
  const std::vector<ExitRow> rows = {
      {{"next on the abort page", kFactoryRestore, held,
        {"--press", "Next", "--look", "abort", "--press", "Next", "--look", "mode choice", "--press", "Next",
         "--look", "outcome", "--press", "Next", "--look", "end"}},
       kRestoreItems,
       {},
       std::wstring(kStopped) + L" The transducer block stays in Auto mode. Press Finish to close it."},
      {{"cancel on the abort page", kFactoryRestore, held,
        Steps{"--press", "Next", "--look", "abort"} + CancelChoosing(kAutoChoice)},
       kRestoreItems,
       {},
       std::wstring(kStopped) +
           L" The block did not go to Out of Service mode. The method cannot continue. You then cancelled its way "
           L"out. Where each block is left: The transducer block stays in Auto mode. Press Finish to close it."},
  };
  for (const ExitRow& row : rows) {
    SCOPED_TRACE(row.scenario.name);
    const Outcome run = CheckExit(row);
    ASSERT_GE(run.looks.size(), 2u) << run.Transcript();
    EXPECT_EQ(run.looks[0].page, "DtmMethodMessage") << run.Transcript();
    EXPECT_NE(run.looks[0].message.find(abortText), std::wstring::npos) << run.Transcript();
    EXPECT_TRUE(run.Writes(L"tb1_sensor_cal_method_1").empty()) << run.Transcript();
  }
}

// ---- min/max tracking ----

const std::vector<std::string> kMinMaxItems = {"tb1_mode_blk_target", "tb1_mode_blk_actual",
                                               "tb1_minmax_track_enable"};
// Past the start (the block's mode read) and the out-of-service page: the value page.
const Steps kToValue = {"--press", "Next", "--look", "out of service", "--press", "Next", "--wait", "500",
                        "--look", "value"};
const Steps kCancelToEnd = {"--press", "Cancel", "--look", "return", "--wait", "1100", "--look", "end"};

std::vector<ExitRow> MinMaxRows(const Steps& block) {
  return {
      {{"cancel on the value page", kMinMaxTracking, block, kToValue + kCancelToEnd},
       kMinMaxItems,
       {},
       std::wstring(kCancelled) + L" " + kReturnedToAuto},
      // A value chosen but not confirmed is not written.
      {{"cancel on the value page after a choice", kMinMaxTracking, block,
        kToValue + Steps{"--set", "tb1_minmax_track_enable=0"} + kCancelToEnd},
       kMinMaxItems,
       {},
       std::wstring(kCancelled) + L" " + kReturnedToAuto},
  };
}

TEST_F(ModeWizardExitsTest, EveryCancelOfTheMinMaxTrackingReturnsTheBlockToAutoAndSaysSo) {
  CheckAll(MinMaxRows(kOnTime));
}

TEST_F(ModeWizardExitsTest, EveryCancelOfTheMinMaxTrackingOfABlockThatFollowsLate) {
  CheckAll(MinMaxRows(kLate));
}

TEST_F(ModeWizardExitsTest, TheMinMaxTrackingOfABlockThatNeverFollowsEndsOnItsAbortPage) {
  const Steps held = {"--sim-mode-hold", "tb1"};
  const Steps toAbort = {"--press", "Next", "--press", "Next", "--look", "abort"};
  // The block never left Auto: the last page says it stays there.
  const std::wstring kTransducerStaysAuto =
      L"The method did not change the mode of the sensor transducer block: it stays in Auto mode.";
  const std::vector<ExitRow> rows = {
      {{"next on the abort page", kMinMaxTracking, held,
        toAbort + Steps{"--press", "Next", "--look", "return", "--wait", "1100", "--look", "end"}},
       kMinMaxItems,
       {},
       std::wstring(kStopped) + L" " + kTransducerStaysAuto + L" Press Finish to close it."},
      {{"cancel on the abort page", kMinMaxTracking, held, toAbort + kCancelToEnd},
       kMinMaxItems,
       {},
       std::wstring(kStopped) +
           L" The block did not go to Out of Service mode. The method cannot continue. You then cancelled its way "
           L"out. Where each block is left: " + kTransducerStaysAuto + L" Press Finish to close it."},
  };
  for (const ExitRow& row : rows) {
    SCOPED_TRACE(row.scenario.name);
    const Outcome run = CheckExit(row);
    ASSERT_GE(run.looks.size(), 1u) << run.Transcript();
    EXPECT_EQ(run.looks[0].page, "AbortMessage") << run.Transcript();
    EXPECT_TRUE(run.Writes(L"tb1_minmax_track_enable").empty()) << run.Transcript();
  }
}

// ---- block mode changes ----

struct ModeMethod {
  const char* name;
  int functionId;
  std::string block;  // item prefix
};
const ModeMethod kModeMethods[] = {
    {"sensor transducer block", 1100, "tb1"},
    {"LCD block", 47, "tb2"},
    {"advanced diagnostics block", 48, "tb3"},
    {"resource block", 49, "rb"},
};

constexpr wchar_t kStaysOutOfService[] =
    L"The block's target mode was set to Out of Service as you confirmed: the block stays Out of Service.";
constexpr wchar_t kStaysAuto[] = L"The block's target mode was set to Auto as you confirmed and stays Auto.";
// The block had not followed its new target when the method read its mode at the Cancel.
constexpr wchar_t kNotFollowedOutOfService[] =
    L"The block's target mode was set to Out of Service as you confirmed, but the block had not followed it when "
    L"the method last read its mode: it was still in Auto mode.";
constexpr wchar_t kNotFollowedAuto[] =
    L"The block's target mode was set to Auto as you confirmed, but the block had not followed it when the method "
    L"last read its mode: it was still in Out of Service mode.";

// The sentence that follows a "not followed" one when the Cancel put the block's target back as found.
std::wstring PutBack(const wchar_t* mode) {
  return std::wstring(L" Its target mode was put back to ") + mode + L", as found.";
}

// Cancel on the wait page of each method, both ways, the block following
// at once (it is still polled for) or `delay` milliseconds late: the last
// page says where the block is as the method reads it at the Cancel (a
// block that follows late has not followed yet). The device keeps the
// target the user confirmed once the block followed it; a block that had
// not followed gets its target back as found, and the device reads back as
// found.
std::vector<ExitRow> ModeRows(const char* delay) {
  std::vector<ExitRow> rows;
  for (const ModeMethod& m : kModeMethods) {
    const std::string target = m.block + "_mode_blk_target";
    const std::string actual = m.block + "_mode_blk_actual";
    const Steps late = delay != nullptr ? Steps{"--sim-mode-delay", m.block + "=" + delay} : Steps{};
    const std::string name = std::string(m.name) + (delay != nullptr ? " " + std::string(delay) + " ms late" : "");
    const Steps cancelOnWait = {"--look", "confirm", "--press", "Next", "--look", "wait", "--press", "Cancel",
                                "--look", "end"};
    if (delay == nullptr) {
      rows.push_back({{name + ": out of service, cancel on the wait page", m.functionId, late, cancelOnWait},
                      {},
                      {{target, "= Out of Service"}, {actual, "= Out of Service"}},
                      std::wstring(kCancelled) + L" " + kStaysOutOfService});
      rows.push_back({{name + ": to Auto, cancel on the wait page", m.functionId,
                       late + Steps{"--sim", target + "=128", "--sim", actual + "=128"}, cancelOnWait},
                      {},
                      {{target, "= Auto"}, {actual, "= Auto"}},
                      std::wstring(kCancelled) + L" " + kStaysAuto});
      continue;
    }
    rows.push_back({{name + ": out of service, cancel on the wait page", m.functionId, late, cancelOnWait},
                    {},
                    {{target, "= Auto"}, {actual, "= Auto"}},
                    std::wstring(kCancelled) + L" " + kNotFollowedOutOfService + PutBack(L"Auto")});
    rows.push_back({{name + ": to Auto, cancel on the wait page", m.functionId,
                     late + Steps{"--sim", target + "=128", "--sim", actual + "=128"}, cancelOnWait},
                    {},
                    {{target, "= Out of Service"}, {actual, "= Out of Service"}},
                    std::wstring(kCancelled) + L" " + kNotFollowedAuto + PutBack(L"Out of Service")});
  }
  return rows;
}

TEST_F(ModeWizardExitsTest, ACancelOnTheWaitPageKeepsAModeTheBlockFollowedAndPutsBackOneItDidNot) {
  std::vector<ExitRow> rows = ModeRows(nullptr);
  const std::vector<ExitRow> late = ModeRows("300");
  rows.insert(rows.end(), late.begin(), late.end());
  // The sensor transducer block that does not reach Auto: the page that says so, then Cancel.
  rows.push_back({{"sensor transducer block held: cancel when it did not reach Auto", 1100,
                   {"--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128", "--sim-mode-hold", "tb1"},
                   Steps{"--press", "Next"} + method_scenario::Waits(28000, 1000) +
                       Steps{"--look", "not in auto", "--press", "Cancel", "--look", "end"}},
                  {},
                  {{"tb1_mode_blk_target", "= Auto"}},
                  std::wstring(kCancelled) + L" " + kNotFollowedAuto});
  // The block that never follows: the wait page polled it, then the user cancelled.
  for (const ModeMethod& m : kModeMethods) {
    rows.push_back({{std::string(m.name) + " held: cancel while it does not follow", m.functionId,
                     {"--sim-mode-hold", m.block}, {"--press", "Next", "--wait", "3000", "--press", "Cancel", "--wait",
                                                    "6000", "--look", "end"}},
                    {},
                    {{m.block + "_mode_blk_target", "= Auto"}},
                    std::wstring(kCancelled) + L" " + kNotFollowedOutOfService + PutBack(L"Auto")});
  }
  CheckAll(rows);
}

}  // namespace
}  // namespace mode_wizard_exits_scenario_test
