// Every method left at every page: `dtmframe method` against the simulated
// transmitter walks the method as a user who presses Next (and enters what
// a page asks for), k pages far for every k until the method ends; then the
// user presses Cancel and follows the abort path to the method's last page.
// The same with blocks that follow a new mode 300 ms late, and with the
// method left open at page k and given up by dtmframe. The device is read
// back in a new process and held against the last page's text: every item
// of the method's table that reads back other than found (a change that
// stays, a value not put back) is named on that page by one of the table's
// words; a page that says a block returned to Auto follows a run in which a
// block left Auto; and no such last page says the method is complete.
//
// Cost: the first way (blocks on time) runs at every page; the other two at
// the first page of each last page the first showed, and the give-up also
// where Cancel is disabled. DTM_FULL_SWEEP=1 in the environment runs every
// way at every page.
#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/device/methods/MethodScenario.h"

namespace cancel_sweep_scenario_test {
namespace {

using method_scenario::Look;
using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::operator+;
using Steps = std::vector<std::string>;

// An item of a method and the words of which its last page uses one when the
// item reads back other than found; the word kValue stands for the item's
// value as read back (an enumeration's text: "Out of Service").
constexpr wchar_t kValue[] = L"=";
struct Named {
  std::string item;
  std::vector<std::wstring> words;
};

std::vector<Named> operator+(std::vector<Named> a, const std::vector<Named>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Method {
  std::string name;
  int id = 0;
  Steps device;                                      // the transmitter's set-up
  std::vector<method_scenario::WalkInput> inputs;    // what the user enters on the way
  std::vector<Named> items;                          // read back as found, or named by the last page
  Steps late = method_scenario::ModeDelayOptions();  // the blocks that follow a new mode late
};

enum class Way { kCancel, kCancelLate, kGiveUp };

const char* WayName(Way way) {
  switch (way) {
    case Way::kCancel:
      return "cancel";
    case Way::kCancelLate:
      return "cancel, blocks late";
    case Way::kGiveUp:
      return "given up";
  }
  return "";
}

constexpr int kMostPages = 40;

std::wstring Lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
  return text;
}
bool Says(const std::wstring& text, const std::wstring& words) {
  return Lower(text).find(Lower(words)) != std::wstring::npos;
}

// The value in a line of `dtmframe read`: "  item (Label) = Out of Service  (status ...)".
std::wstring ValueOf(const std::string& line) {
  const std::size_t from = line.find(" = ");
  if (from == std::string::npos) return L"";
  const std::size_t to = line.find("  (status", from);
  return platform::Widen(line.substr(from + 3, to == std::string::npos ? std::string::npos : to - from - 3));
}

// The options of a set-up that act on one command only (they do not change the device found).
Steps Lasting(const Steps& device) {
  Steps lasting;
  for (std::size_t i = 0; i < device.size(); ++i) {
    const std::string& option = device[i];
    if (option.rfind("--sim-mode-", 0) == 0 || option == "--sim-refuse" || option == "--sim-baseline-hold") {
      ++i;
      continue;
    }
    lasting.push_back(option);
  }
  return lasting;
}

// True when the run read a block's actual mode other than Auto: the block left Auto (or was found so).
// A whole mode record reads "0xTTAAPPNN" (target, actual, permitted, normal).
bool ABlockLeftAuto(const Outcome& run) {
  for (const method_scenario::Service& service : run.services) {
    if (service.write) continue;
    const std::string item = platform::Narrow(service.item);
    if (item.size() > 9 && item.compare(item.size() - 9, 9, "_mode_blk") == 0 && service.value.size() == 10 &&
        service.value.compare(4, 2, "08") != 0)
      return true;
    if (item.size() > 16 && item.compare(item.size() - 16, 16, "_mode_blk_actual") == 0 && service.value != "8")
      return true;
  }
  return false;
}

// Whether every variant runs at every page (DTM_FULL_SWEEP=1, FullSweep), or
// only the first runs at every page and the others at the pages that show a
// last page of their own (the continuous integration's share of the sweep).
using method_scenario::FullSweep;

class CancelSweepTest : public method_scenario::WalkTest {
 protected:
  // The whole way to the method's end: which pages there are and whether each lets the user cancel.
  std::vector<Look> Pages(const Method& method, const Steps& device) {
    Steps steps = {"--look", "0"};
    for (int k = 1; k <= kMostPages; ++k) steps = steps + Steps{"--next-page", "1", "--look", std::to_string(k)};
    const Outcome walk =
        RunWalk(Scenario{method.name + ": the way to its end", method.id, device, steps}, method.inputs);
    EXPECT_EQ(walk.code, 0) << walk.Transcript();
    std::vector<Look> pages;
    for (const Look& look : walk.looks) {
      if (look.page == "(none)" || look.finish) break;
      pages.push_back(look);
    }
    EXPECT_LT(pages.size(), walk.looks.size()) << "the method does not end within " << kMostPages << " pages\n"
                                               << walk.Transcript();
    return pages;
  }

  // The method left at page k of `pages` (the way to its end with blocks on
  // time) for each k that `pick` picks: each row's last page and the device
  // read back checked. Answers the last page of each row, by k.
  std::map<int, std::wstring> Sweep(const Method& method, Way way, const std::vector<Look>& pages,
                                    const std::function<bool(int, const Look&)>& pick) {
    std::map<int, std::wstring> lastPages;
    const Steps device = way == Way::kCancelLate ? method.device + method.late : method.device;
    std::vector<std::string> items;
    for (const Named& named : method.items) items.push_back(named.item);
    const Steps setUp = Steps{"--sim-reset"} + Lasting(method.device);
    const std::vector<std::string> found = ReadLines(items, setUp);
    for (int k = 0; k < static_cast<int>(pages.size()); ++k) {
      if (way != Way::kGiveUp && !pages[k].cancelEnabled) continue;
      if (!pick(k, pages[k])) continue;
      const std::string row =
          method.name + ", " + WayName(way) + " on page " + std::to_string(k) + " (" + pages[k].page + ")";
      SCOPED_TRACE(row);
      ReadLines(items, setUp);
      const Steps leave = way == Way::kGiveUp ? Steps{"--give-up", "end"} : Steps{"--cancel-to-end", "end"};
      const Outcome run = RunWalk(
          Scenario{row, method.id, device, Steps{"--next-page", std::to_string(k), "--look", "at"} + leave},
          method.inputs);
      const std::vector<std::string> back = ReadLines(items);
      if (!run.looks.empty()) lastPages[k] = run.looks.back().message;
      Check(method, run, found, back);
    }
    return lastPages;
  }

  static void Check(const Method& method, const Outcome& run, const std::vector<std::string>& found,
                    const std::vector<std::string>& back) {
    EXPECT_EQ(run.code, 0) << run.Transcript();
    if (run.looks.size() < 2 || run.looks.back().name.rfind("end", 0) != 0) {
      ADD_FAILURE() << "the run did not reach its last page\n" << run.Transcript();
      return;
    }
    // A method the give-up could not cancel went on to its end as the user would have: it completes;
    // a page whose Cancel the row found disabled was left as it was (dtmframe gave the method up).
    if (run.looks.back().name != "end") return;
    const std::wstring& text = run.looks.back().message;
    for (std::size_t i = 0; i < method.items.size(); ++i) {
      if (back[i] == found[i]) continue;
      const Named& named = method.items[i];
      const bool said = std::any_of(named.words.begin(), named.words.end(), [&](const std::wstring& word) {
        return Says(text, word == kValue ? ValueOf(back[i]) : word);
      });
      EXPECT_TRUE(said) << named.item << " reads back other than found (found:" << found[i] << ", now:" << back[i]
                        << ") and the last page does not say so: \"" << platform::Narrow(text) << "\"\n"
                        << run.Transcript();
    }
    EXPECT_FALSE(Says(text, L"is complete")) << "a method left in the middle ends \"" << platform::Narrow(text)
                                             << "\"\n"
                                             << run.Transcript();
    // (Case as written: "returned to automatic control" is about the loop.)
    if (text.find(L"returned to Auto") != std::wstring::npos || text.find(L"back in Auto") != std::wstring::npos) {
      EXPECT_TRUE(ABlockLeftAuto(run)) << "the last page says a block returned to Auto, but none left Auto: \""
                                       << platform::Narrow(text) << "\"\n"
                                       << run.Transcript();
    }
  }

  // Blocks on time at every page; blocks late and the give-up at every page
  // for a full sweep, else at the first page of each last page the first
  // variant showed (and the give-up also where Cancel is disabled, which
  // only it leaves). The pages are those of the way to the end with blocks
  // on time (blocks late only take longer on the same pages).
  void SweepAll(const Method& method) {
    // The device as found, also for the way to the end.
    std::vector<std::string> items;
    for (const Named& named : method.items) items.push_back(named.item);
    ReadLines(items, Steps{"--sim-reset"} + Lasting(method.device));
    const std::vector<Look> pages = Pages(method, method.device);
    const auto every = [](int, const Look&) { return true; };
    const std::map<int, std::wstring> lastPages = Sweep(method, Way::kCancel, pages, every);
    std::set<int> distinct;
    std::set<std::wstring> seen;
    for (const auto& [k, text] : lastPages)
      if (seen.insert(text).second) distinct.insert(k);
    const bool full = FullSweep();
    Sweep(method, Way::kCancelLate, pages, [&](int k, const Look&) { return full || distinct.count(k) > 0; });
    Sweep(method, Way::kGiveUp, pages,
          [&](int k, const Look& page) { return full || distinct.count(k) > 0 || !page.cancelEnabled; });
  }
};

// ---- the methods ----

const Named kRestart = {"rb_restart", {L"reset"}};

TEST_F(CancelSweepTest, MasterReset) {
  SweepAll({"master reset to defaults",
            1048,
            {"--sim", "rb_alert_key=42"},
            {{"SelectMRType", -1, {"--set", "rb_restart=3"}}},
            {kRestart, {"rb_alert_key", {L"reset", L"default"}}}});
  // The type with a confirmation page of its own.
  SweepAll({"master reset in full", 1048, {}, {{"SelectMRType", -1, {"--set", "rb_restart=11"}}}, {kRestart}});
}

TEST_F(CancelSweepTest, ProcessorRestart) {
  SweepAll({"processor restart", 1049, {}, {}, {kRestart}});
}

const Named kSimulation = {"rb_simulate_enable_disable", {L"simulation"}};

TEST_F(CancelSweepTest, Simulation) {
  SweepAll({"simulation on", 1200, {"--sim", "rb_block_err_3=1", "--sim", "rb_simulate_enable_disable=1"}, {},
            {kSimulation}});
  SweepAll({"simulation off", 1205, {"--sim", "rb_block_err_3=1", "--sim", "rb_simulate_enable_disable=2"}, {},
            {kSimulation}});
}

// ---- block modes ----

const Named kRbMode = {"rb_mode_blk_target", {L"resource block"}};
const Named kRbActual = {"rb_mode_blk_actual", {L"resource block"}};
const Named kTb1Mode = {"tb1_mode_blk_target", {L"transducer block"}};
const Named kTb1Actual = {"tb1_mode_blk_actual", {L"transducer block"}};
const Named kTb2Mode = {"tb2_mode_blk_target", {L"LCD", L"display"}};
const Named kTb2Actual = {"tb2_mode_blk_actual", {L"LCD", L"display"}};
const Named kTb3Mode = {"tb3_mode_blk_target", {L"diagnostics block"}};
const Named kTb3Actual = {"tb3_mode_blk_actual", {L"diagnostics block"}};
const std::vector<Named> kAllModes = {kRbMode, kRbActual, kTb1Mode, kTb1Actual,
                                      kTb2Mode, kTb2Actual, kTb3Mode, kTb3Actual};

// Every block Out of Service (target and actual).
Steps AllOutOfService() {
  Steps steps;
  for (const char* block : {"rb", "tb1", "tb2", "tb3"})
    steps = steps + Steps{"--sim", block + std::string("_mode_blk_target=128"), "--sim",
                          block + std::string("_mode_blk_actual=128")};
  return steps;
}

TEST_F(CancelSweepTest, BlockService) {
  SweepAll({"all out of service", 3100, {}, {}, kAllModes});
  SweepAll({"return all to service", 3200, AllOutOfService(), {}, kAllModes});
}

// A method that changes one block's mode names the mode the block stays in.
std::vector<Named> ModeOf(const std::string& block) {
  return {{block + "_mode_blk_target", {kValue}}, {block + "_mode_blk_actual", {kValue}}};
}

TEST_F(CancelSweepTest, BlockModeChange) {
  SweepAll({"sensor transducer block mode", 1100, {}, {}, ModeOf("tb1")});
  SweepAll({"LCD block mode", 47, {}, {}, ModeOf("tb2")});
  SweepAll({"advanced diagnostics block mode", 48, {}, {}, ModeOf("tb3")});
  SweepAll({"resource block mode", 49, {}, {}, ModeOf("rb")});
}

// ---- min/max tracking ----

const Named kSensor2Upper = {"tb1_float_Sensor2_Upper", {L"trend scale"}};

TEST_F(CancelSweepTest, MinMaxResets) {
  // The tracked minima the resets clear; the start sets the trend scale of sensor 2, which is not used.
  const std::vector<Named> items = {{"tb1_float_min_1", {L"reset"}},
                                    {"tb1_float_min_2", {L"reset"}},
                                    {"tb1_float_min_diff", {L"reset"}},
                                    {"tb1_float_min_sv", {L"reset"}},
                                    kSensor2Upper};
  for (const int function : {3010, 3000, 4035, 4040, 4043}) {
    SweepAll({"min/max reset " + std::to_string(function),
              function,
              {"--sim", "tb1_sensor_type_2=65534", "--sim", "tb1_float_Sensor2_Upper=0"},
              {},
              items});
  }
}

TEST_F(CancelSweepTest, MinMaxTracking) {
  const Method method{"min/max tracking",
                      4025,
                      {"--sim", "tb1_minmax_track_enable=1"},
                      {{"ConfigureMinMaxTrackingValue", -1, {"--set", "tb1_minmax_track_enable=0"}}},
                      std::vector<Named>{{"tb1_minmax_track_enable", {L"tracking"}}} + ModeOf("tb1")};
  SweepAll(method);
  // A block found out of service is not taken out (nor returned).
  Method outOfService = method;
  outOfService.name += ", the block found out of service";
  outOfService.device = outOfService.device + Steps{"--sim", "tb1_mode_blk_target=128", "--sim",
                                                    "tb1_mode_blk_actual=128"};
  SweepAll(outOfService);
}

// ---- display ----

TEST_F(CancelSweepTest, Display) {
  // The entry's items, each with its label (a value the device did not take back is named by it).
  std::vector<Named> entry;
  for (const auto& [item, label] : {std::pair{"tb2_blk_type_3", L"Blk type 3"}, {"tb2_param_index_3", L"Param index 3"},
                                    {"tb2_blk_tag_3", L"Blk tag 3"}, {"tb2_units_type_3", L"Units type 3"},
                                    {"tb2_custom_tag_3", L"Custom tag 3"}, {"tb2_custom_units_3", L"Custom units 3"}})
    entry.push_back({item, {L"display", label}});
  SweepAll({"display 3",
            10300,
            {},
            {{"SelectTheDisplayToBeConfigured", -1, {"--press", "3032"}},
             {"SelectBlockTagToBeDisplayed", -1, {"--press", "3050"}},
             {"EnterCustomTag", -1, {"--set", "tb2_custom_tag_3=TT3"}},
             {"SelectCustomUnitsType", -1, {"--set", "tb2_units_type_3=2"}},
             {"EnterCustomUnits", -1, {"--set", "tb2_custom_units_3=degF"}}},
            std::vector<Named>{{"tb2_display_param_sel", {L"display"}}} + entry});
  // An entry found on, switched off.
  SweepAll({"display 1 switched off",
            10300,
            {},
            {{"TheDisplayAlreadyConfigured", -1, {"--press", "3137"}}},
            {{"tb2_display_param_sel", {L"display"}}, {"tb2_blk_type_1", {L"display"}}}});
  // A parameter found that the device does not take back.
  SweepAll({"display 3, its parameter found out of the list",
            10300,
            {"--sim", "tb2_param_index_3=5"},
            {{"SelectTheDisplayToBeConfigured", -1, {"--press", "3032"}},
             {"SelectBlockTagToBeDisplayed", -1, {"--press", "3050"}},
             {"CustomUnitsAndTags", -1, {"--press", "3138"}}},
            std::vector<Named>{{"tb2_display_param_sel", {L"display"}}} + entry});
}

// ---- thermocouple ----

// A licensed type K thermocouple as sensor N, its diagnostic running, a
// loop resistance of 9.75 ohms and a baseline of 10.25 ohms.
Steps RunningDiagnostic(const std::string& n) {
  return {"--sim", "tb1_sensor_type_" + n + "=108",
          "--sim", "tb1_tc_resistance_snsr1_tc_status=32",
          "--sim", "tb1_tc_resistance_snsr" + n + "_active=2",
          "--sim", "tb1_tc_resistance_snsr" + n + "_tc_resistance=9.75",
          "--sim", "tb1_tc_resistance_snsr" + n + "_baseline_value=10.25"};
}

TEST_F(CancelSweepTest, BaselineResets) {
  for (const std::string n : {"1", "2"}) {
    SweepAll({"baseline reset of sensor " + n,
              n == "1" ? 3150 : 3170,
              RunningDiagnostic(n),
              {},
              {{"tb1_tc_resistance_snsr" + n + "_active", {L"diagnostic"}},
               {"tb1_tc_resistance_snsr" + n + "_baseline_value", {L"baseline"}}}});
  }
}

TEST_F(CancelSweepTest, ThermocoupleDiagnostic) {
  SweepAll({"thermocouple diagnostic of sensor 1",
            4000,
            {"--sim", "tb1_sensor_type_1=108", "--sim", "tb1_tc_resistance_snsr1_tc_status=32", "--sim",
             "tb1_tc_resistance_snsr1_active=1", "--sim", "tb1_tc_resistance_snsr1_tc_resistance=11.5", "--sim",
             "tb1_tc_resistance_snsr1_trigger_level=4800", "--sim", "tb1_tc_resistance_snsr1_baseline_value=10.25"},
            {{"ConfigureThremocoupleOption", 1, {"--press", "Exit"}},
             {"ConfigureThremocoupleValue", -1, {"--set", "tb1_tc_resistance_snsr1_active=2"}}},
            std::vector<Named>{{"tb1_tc_resistance_snsr1_active", {L"diagnostic"}},
                               {"tb1_tc_resistance_snsr1_trigger", {L"trigger"}},
                               {"tb1_tc_resistance_snsr1_trigger_level", {L"trigger"}},
                               {"tb1_tc_resistance_snsr1_baseline_value", {L"baseline"}}} +
                ModeOf("tb1")});
}

// ---- calibration and offsets ----

// Sensor 2 not used, with a trend scale whose upper value the start of a method sets to 1.0.
const Steps kUnusedSensor2 = {"--sim", "tb1_sensor_type_2=65534", "--sim", "tb1_float_Sensor2_Upper=0"};

TEST_F(CancelSweepTest, FactoryRestore) {
  // Sensor 2 not used: the start sets its trend scale, which stays.
  SweepAll({"factory restore of sensor 1",
            3160,
            Steps{"--sim", "tb1_sensor_cal_method_1=104", "--sim", "tb1_sensor_cal_who_vis_1=FOUND PERSON", "--sim",
                  "tb1_sensor_cal_loc_vis_1=FOUND PLACE"} +
                kUnusedSensor2,
            {{"EnterCalibratationPersonFactory", -1, {"--set", "tb1_sensor_cal_who_vis_1=J. SMITH"}},
             {"EnterCalLocFactory", -1, {"--set", "tb1_sensor_cal_loc_vis_1=LAB 2"}}},
            std::vector<Named>{{"tb1_sensor_cal_method_1", {L"factory calibration"}},
                               {"tb1_sensor_cal_who_vis_1", {L"person"}},
                               {"tb1_sensor_cal_loc_vis_1", {L"location", L"place"}},
                               kSensor2Upper} +
                ModeOf("tb1")});
}

TEST_F(CancelSweepTest, SensorTrim) {
  Method method{"lower trim of sensor 1",
            10100,
            {"--sim", "tb1_sensor_cal_method_1=104", "--sim", "tb1_cal_unit_1=1002", "--sim", "tb1_sensor_type_2=128"},
            method_scenario::kLowerTrimWalk,
            std::vector<Named>{{"tb1_cal_point_lo_1", {L"trim"}},
                               {"tb1_sensor_cal_method_1", {L"trim"}},
                               {"tb1_cal_unit_1", {L"units"}},
                               {"tb1_sensor_cal_date_1", {L"date", L"record"}},
                               {"tb1_sensor_cal_who_vis_1", {L"person", L"record"}},
                               {"tb1_sensor_cal_loc_vis_1", {L"location", L"record"}},
                               {"tb1_calibrator_mode", {L"calibrator"}}} +
                ModeOf("tb1")};
  SweepAll(method);
  // Writes the device refuses on the way out: trim units found that it does
  // not take back, and the active calibrator (found on) that it does not
  // switch off. The block goes back to Auto all the same.
  Method unitsFound = method;
  unitsFound.name += ", its trim units found out of the list";
  unitsFound.device = unitsFound.device + Steps{"--sim", "tb1_cal_unit_1=1010"};
  SweepAll(unitsFound);
  Method calibratorOn = method;
  calibratorOn.name += ", the calibrator found on and refused off";
  calibratorOn.device =
      calibratorOn.device + Steps{"--sim", "tb1_calibrator_mode=2", "--sim-refuse", "tb1_calibrator_mode"};
  SweepAll(calibratorOn);
}

TEST_F(CancelSweepTest, TwoWireOffset) {
  // Sensor 2 not used: the start sets its trend scale, which stays.
  Method method{"2-wire offset of sensor 1",
                4030,
                kUnusedSensor2,
                {{"SetRTD2WireOffsetValue", -1, {"--set", "local_offsetValue=12.5"}},
                 {"SetRTD2WireOffset", 1, {"--press", "Exit"}}},
                std::vector<Named>{{"tb1_user_2w_offset1", {L"offset"}}, {"tb1_user_2w_offset2", {L"offset"}}, kSensor2Upper} +
                    ModeOf("tb1")};
  SweepAll(method);
  // An offset found beyond the limits cannot be written back on the abort path.
  method.name += ", its offset found out of range";
  method.device = method.device + Steps{"--sim", "tb1_user_2w_offset1=150"};
  SweepAll(method);
}

// ---- sensor configuration ----

TEST_F(CancelSweepTest, SensorConfiguration) {
  Method method{"sensor 1 as a 2-wire RTD",
                5000,
                {},
                {{"SelectSensorTypeOne", -1, {"--set", "tb1_sensor_type_1=129"}},
                 {"SelectSensorConnectionOne", -1, {"--set", "tb1_sensor_connection_1=2"}},
                 {"EnterValForSnsrDamping", -1, {"--set", "actualvalue=2"}},
                 {"SelectNewUnitsForSensorOne", -1, {"--set", "ai1_xd_scale_units_index=1002"}}},
                std::vector<Named>{{"tb1_sensor_type_1", {L"type"}},
                                   {"tb1_sensor_connection_1", {L"connection"}},
                                   {"tb1_primary_value_damping1", {L"damping"}},
                                   {"tb1_transient_filter", {L"filter"}},
                                   {"tb1_user_2w_offset1", {L"offset"}},
                                   {"ai1_xd_scale_units_index", {L"units"}},
                                   {"ai1_mode_blk_target", {L"AI block"}},
                                   {"ai1_mode_blk_actual", {L"AI block"}}} +
                    ModeOf("tb1")};
  method.late = method.late + Steps{"--sim-mode-delay", "ai1=300"};
  SweepAll(method);
  // A type found that the device does not take back on the way out.
  method.name += ", its type found out of the list";
  method.device = method.device + Steps{"--sim", "tb1_sensor_type_1=999"};
  SweepAll(method);
}

// ---- diagnostics ----

TEST_F(CancelSweepTest, HotBackup) {
  Method method{"hot backup on sensor 2",
                10000,
                {"--sim", "ai2_channel_enum_AI=13"},
                {{"SelectSensorHotbackup", -1, {"--press", "2208"}},
                 {"SelectNewUnitsForHotBackupTwo", -1, {"--set", "ai2_xd_scale_units_index=1002"}}},
                std::vector<Named>{{"tb1_feature_enable", {L"hot backup"}},
                                   {"tb1_default_sensor", {L"hot backup", L"default sensor"}},
                                   {"ai2_xd_scale_units_index", {L"units"}},
                                   {"ai2_mode_blk_target", {L"AI block"}},
                                   {"ai2_mode_blk_actual", {L"AI block"}}} +
                    ModeOf("tb1")};
  method.late = method.late + Steps{"--sim-mode-delay", "ai2=300"};
  SweepAll(method);
  // Found on, switched off.
  SweepAll({"hot backup switched off", 10000, {"--sim", "tb1_feature_enable=1"},
            {}, method.items, method.late});
  // A default sensor found that the device does not take back on the way out.
  method.name += ", its default sensor found out of the list";
  method.device = method.device + Steps{"--sim", "tb1_default_sensor=9"};
  SweepAll(method);
}

TEST_F(CancelSweepTest, DriftAlert) {
  const std::vector<Named> items = std::vector<Named>{{"tb1_drift_alert", {L"drift alert"}},
                                                      {"tb1_drift_alert_thresh", {L"threshold", L"thresh"}},
                                                      {"tb1_drift_alert_damping", {L"damping"}}} +
                                   ModeOf("tb1");
  const std::vector<method_scenario::WalkInput> alert = {
      {"ChooseSensorDriftAlert", -1, {"--set", "tb1_drift_alert=2"}},
      {"EnterSensorDriftAlert", -1, {"--set", "tb1_drift_alert_thresh=5"}},
      {"EnterDriftAlertDamping", -1, {"--set", "tb1_drift_alert_damping=2"}}};
  SweepAll({"sensor drift alert", 10400, {}, alert, items});
  // A threshold found beyond the device's limits cannot go back.
  SweepAll({"sensor drift alert, its threshold found out of range", 10400,
            {"--sim", "tb1_drift_alert_thresh=150"}, alert, items});
  // A mode without threshold and damping.
  SweepAll({"sensor drift alert switched off", 10400, {"--sim", "tb1_drift_alert=2"},
            {{"ChooseSensorDriftAlert", -1, {"--set", "tb1_drift_alert=1"}}}, items});
}

TEST_F(CancelSweepTest, ProcessMonitoring) {
  Method method{"statistical process monitor 1",
            10200,
            {"--sim", "tb3_spm_active=255", "--sim", "tb3_spm1_block_type=257", "--sim", "tb3_spm1_param_index=8",
             "--sim", "tb3_spm1_block_tag=FOUNDTAG", "--sim", "tb3_spm1_user_command=3"},
            {{"EnterMonitoringCycleForSPM", -1, {"--set", "tb3_spm_monitoring_cycle=60"}},
             {"EnterThresholdMeanForSPM", -1, {"--set", "tb3_spm1_mean_lim=5"}},
             {"EnterLowDynamicsForSPM", -1, {"--set", "tb3_spm1_low_dynamics_lim=-4"}},
             {"EnterThresholdHighVariationForSPM1", -1, {"--set", "tb3_spm1_high_variation_lim=3"}}},
            std::vector<Named>{{"tb3_spm_active", {L"monitoring"}},
                               {"tb3_spm1_block_type", {L"configuration", L"block"}},
                               {"tb3_spm1_param_index", {L"configuration", L"parameter"}},
                               {"tb3_spm1_block_tag", {L"configuration", L"block"}},
                               {"tb3_spm_monitoring_cycle", {L"cycle", L"configuration"}},
                               {"tb3_spm1_user_command", {L"learn"}},
                               {"tb3_spm1_mean_lim", {L"threshold", L"limit"}},
                               {"tb3_spm1_low_dynamics_lim", {L"threshold", L"limit"}},
                               {"tb3_spm1_high_variation_lim", {L"threshold", L"limit"}}} +
                ModeOf("tb1")};
  SweepAll(method);
  // A parameter found that the device does not take back.
  method.name += ", its parameter found out of the list";
  method.device = method.device + Steps{"--sim", "tb3_spm1_param_index=5"};
  SweepAll(method);
}

}  // namespace
}  // namespace cancel_sweep_scenario_test
