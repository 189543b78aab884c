// The last page of the master reset and processor restart (1048, 1049), the
// simulation methods (1200, 1205), the min/max methods (3000, 3010, 4025,
// 4035, 4040, 4043), the display configuration (10300), and of every method
// whose start sets the trend scale of a sensor not used, on every way out
// that keeps something or fails: a Cancel after a change the user
// confirmed, a write the device refuses, a put-back it refuses, a block
// that never follows its target mode. Each row runs `dtmframe method`
// against a new simulated transmitter, once with blocks that follow at once
// and once 300 ms late, and reads the device back in a new process: what
// was found reads back as found, what stays reads back as the row says,
// and the method's last page says exactly that - every change that stays,
// every value not put back, never a block returned to a mode it never left,
// never "complete" after a failed step.
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/device/methods/MethodScenario.h"

namespace end_page_scenario_test {
namespace {

using method_scenario::ExitTableRow;
using method_scenario::Kept;
using method_scenario::Waits;
using method_scenario::operator+;
using Steps = std::vector<std::string>;

constexpr wchar_t kStopped[] = L"The method stopped before it was complete. Press Finish to close it.";

class EndPageTest : public method_scenario::ExitTableTest {};

// The abort page, then the way on to the last page.
Steps ErrorToEnd() { return {"--look", "error", "--end", "end"}; }
// Cancel, then the way on to the last page.
Steps CancelToEnd() { return {"--press", "Cancel", "--end", "end"}; }

// ---- master reset and processor restart ----

constexpr int kMasterReset = 1048;
constexpr int kRestartProcessor = 1049;

// A static value of the resource block that a reset to defaults puts back (initially 1).
const Steps kAlertKey = {"--sim", "rb_alert_key=42"};
// Through the warning and the acknowledgement to the type page, its read answered, then the type chosen.
Steps ResetType(const std::string& type) {
  return {"--press", "Next", "--press", "Next", "--wait", "1000", "--set", "rb_restart=" + type, "--press", "Next"};
}
// The reset type 11 and its own confirmation.
Steps ConfirmedResetType() { return ResetType("11") + Steps{"--look", "confirm", "--press", "Next"}; }

std::wstring ResetStays(const std::wstring& type) {
  return L"The device has had the reset \"" + type +
         L"\", which cannot be undone. The loop may be returned to automatic control.";
}

TEST_F(EndPageTest, TheMasterResetEndsNamingTheResetTheDeviceHadOrSayingItStopped) {
  const std::vector<ExitTableRow> rows = {
      // A reset sent cannot be undone: Cancel on the page that says so ends where Next does, naming it.
      {{{"defaults sent, then Cancel", kMasterReset, kAlertKey, ResetType("3") + CancelToEnd()},
        {"rb_restart"},
        {{"rb_alert_key", "= 1 "}},
        ResetStays(L"Restart with defaults")}},
      {{{"defaults sent, then Next", kMasterReset, kAlertKey,
         ResetType("3") + Steps{"--press", "Next", "--look", "end"}},
        {"rb_restart"},
        {{"rb_alert_key", "= 1 "}},
        ResetStays(L"Restart with defaults")}},
      {{{"full reset confirmed, then Cancel", kMasterReset, kAlertKey, ConfirmedResetType() + CancelToEnd()},
        {"rb_restart", "rb_alert_key"},
        {},
        ResetStays(L"Restart with full reset")},
       {{"confirm", L"needs a confirmation of its own"}}},
      // "Run" resets nothing: the last page does not say the device had a reset.
      {{{"Run sent, then Next", kMasterReset, kAlertKey, ResetType("1") + Steps{"--press", "Next", "--look", "end"}},
        {"rb_restart", "rb_alert_key"},
        {},
        L"The device had no reset: \"Run\" is its normal operation and restarts nothing. The loop may be returned "
        L"to automatic control."}},
      // A reset the device refuses: nothing changed, and the method did not complete.
      {{{"defaults refused", kMasterReset, kAlertKey + Steps{"--sim-refuse", "rb_restart"},
         ResetType("3") + ErrorToEnd()},
        {"rb_restart", "rb_alert_key"},
        {},
        kStopped},
       {{"error", L"The device did not accept the value"}}},
      {{{"full reset refused", kMasterReset, kAlertKey + Steps{"--sim-refuse", "rb_restart"},
         ConfirmedResetType() + ErrorToEnd()},
        {"rb_restart", "rb_alert_key"},
        {},
        kStopped},
       {{"error", L"The device did not accept the value"}}},
      // The restart is written after the page's 30 s; a refused one ends as stopped.
      {{{"processor restart refused", kRestartProcessor, kAlertKey + Steps{"--sim-refuse", "rb_restart"},
         Steps{"--press", "Next", "--wait", "31000"} + ErrorToEnd()},
        {"rb_restart", "rb_alert_key"},
        {},
        kStopped},
       {{"error", L"The device did not accept the value"}}},
  };
  CheckExits(rows);
}

// ---- simulation ----

constexpr int kSimulationEnableDisable = 1200;
constexpr int kSimulationDisable = 1205;

TEST_F(EndPageTest, ARefusedSimulationSwitchEndsAsStoppedWithTheSimulationAsFound) {
  const Steps refused = {"--sim", "rb_block_err_3=1", "--sim-refuse", "rb_simulate_enable_disable"};
  const std::wstring notWritten = L"The method was stopped: a value could not be read from or written to the device.";
  std::vector<ExitTableRow> rows;
  for (const auto& [name, function, state] :
       {std::tuple{"enabling refused", kSimulationEnableDisable, "1"},
        std::tuple{"disabling refused", kSimulationEnableDisable, "2"},
        std::tuple{"disabling alerts' simulation refused", kSimulationDisable, "2"}}) {
    rows.push_back({{{name, function, refused + Steps{"--sim", std::string("rb_simulate_enable_disable=") + state},
                      Steps{"--press", "Next"} + ErrorToEnd()},
                     {"rb_simulate_enable_disable"},
                     {},
                     kStopped},
                    {{"error", notWritten}}});
  }
  CheckExits(rows);
}

// ---- min/max ----

constexpr int kConfigureMinMax = 4025;

// Sensor 2 not used, with a trend scale whose upper value the start sets to 1.0.
const Steps kUnusedSensor2 = {"--sim", "tb1_sensor_type_2=65534", "--sim", "tb1_float_Sensor2_Upper=0"};

TEST_F(EndPageTest, TheMinMaxResetsNameTheTrendScaleTheStartSetAndStopOnARefusedReset) {
  // The tracked minima the resets clear, each read back as found.
  const std::vector<std::string> minima = {"tb1_float_min_1", "tb1_float_min_2", "tb1_float_min_diff",
                                           "tb1_float_min_sv"};
  std::vector<ExitTableRow> rows;
  for (const int function : {3010, 3000, 4035, 4040, 4043}) {
    const std::string name = "reset " + std::to_string(function);
    // The start's refresh stays whatever the user does next.
    rows.push_back({{{name + ", sensor 2 not used: cancel on the question", function, kUnusedSensor2, CancelToEnd()},
                     minima + std::vector<std::string>{"tb1_float_Sensor1_Upper"},
                     {{"tb1_float_Sensor2_Upper", "= 1.00"}},
                     L"The method was cancelled. Sensor 2 is not used: the upper value of its trend scale was set to "
                     L"1.0 and stays so. Press Finish to close it."}});
    rows.push_back({{{name + ": the reset refused", function, {"--sim-refuse", "tb1_minmax_track_reset"},
                      Steps{"--press", "Next"} + ErrorToEnd()},
                     minima,
                     {},
                     kStopped},
                    {{"error", L"The device did not accept the value"}}});
  }
  // The refresh the device refuses stops the method before its first page: nothing changed.
  rows.push_back({{{"reset 3000: the trend scale refused", 3000,
                    kUnusedSensor2 + Steps{"--sim-refuse", "tb1_float_Sensor2_Upper"}, ErrorToEnd()},
                   minima + std::vector<std::string>{"tb1_float_Sensor2_Upper"},
                   {},
                   kStopped},
                  {{"error", L"The device did not accept the value"}}});
  // A sensor not used whose trend scale has the value already: nothing to say.
  rows.push_back({{{"reset 3000, sensor 2 not used with its scale at 1: cancel on the question", 3000,
                    {"--sim", "tb1_sensor_type_2=65534", "--sim", "tb1_float_Sensor2_Upper=1"}, CancelToEnd()},
                   minima + std::vector<std::string>{"tb1_float_Sensor2_Upper"},
                   {},
                   L"The method was cancelled. Press Finish to close it."}});
  CheckExits(rows);
}

// Every method whose start sets the trend scale of a sensor not used names
// it on its last page, cancelled on its first page as much as the min/max
// methods: the drift alert, the sensor trim, the baseline resets, the factory
// restore, the thermocouple diagnostic and the 2-wire offset. Where the
// scale's lower value is above 1.0 the DTM's check refuses the upper value
// before anything is written: the method stops with the scale as found, and
// its last page names the rule.
TEST_F(EndPageTest, EveryMethodThatSetsTheTrendScaleAtItsStartNamesIt) {
  // The thermocouple diagnostic licensed (its methods' first page has a Cancel).
  const Steps licensed = {"--sim", "tb1_tc_resistance_snsr1_tc_status=32"};
  std::vector<ExitTableRow> rows;
  for (const auto& [function, device] : {std::pair{10400, Steps{}}, std::pair{10100, Steps{}},
                                         std::pair{3150, licensed}, std::pair{3160, Steps{}},
                                         std::pair{3170, licensed}, std::pair{4000, licensed},
                                         std::pair{4030, Steps{}}, std::pair{kConfigureMinMax, Steps{}}}) {
    rows.push_back({{{std::to_string(function) + ", sensor 2 not used: cancel on the first page", function,
                      kUnusedSensor2 + device, CancelToEnd()},
                     {"tb1_float_Sensor1_Upper", "tb1_mode_blk_target", "tb1_mode_blk_actual"},
                     {{"tb1_float_Sensor2_Upper", "= 1.00"}},
                     L"Sensor 2 is not used: the upper value of its trend scale was set to 1.0 and stays so."}});
    rows.push_back({{{std::to_string(function) + ", sensor 2 not used, its scale's lower value above 1.0", function,
                      kUnusedSensor2 + device + Steps{"--sim", "tb1_float_Sensor2_Lower=5"}, ErrorToEnd()},
                     {"tb1_float_Sensor1_Upper", "tb1_float_Sensor2_Upper", "tb1_float_Sensor2_Lower",
                      "tb1_mode_blk_target", "tb1_mode_blk_actual"},
                     {},
                     L"Sensor 2 is not used, but the upper value of its trend scale was not set to 1.0: The upper "
                     L"trend limit must not be below the lower trend limit."},
                    {{"error", L"The DTM refused the change before anything was written"}}});
  }
  CheckExits(rows);
}

TEST_F(EndPageTest, TheMinMaxTrackingEndsAsStoppedAndReturnsOnlyABlockItTookOut) {
  const std::vector<std::string> found = {"tb1_minmax_track_enable", "tb1_mode_blk_target", "tb1_mode_blk_actual"};
  const Steps outOfService = {"--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128"};
  const Steps refused = {"--sim", "tb1_minmax_track_enable=1", "--sim-refuse", "tb1_minmax_track_enable"};
  const Steps toValue = {"--press", "Next", "--press", "Next", "--wait", "3000", "--look", "value"};
  const std::wstring kStoppedStaysAuto =
      L"The method stopped before it was complete. The method did not change the mode of the sensor transducer "
      L"block: it stays in Auto mode. Press Finish to close it.";
  const std::wstring kStoppedStaysOutOfService =
      L"The method stopped before it was complete. The method did not change the mode of the sensor transducer "
      L"block: it stays in Out of Service mode. Press Finish to close it.";
  const std::vector<ExitTableRow> rows = {
      // Taken out of service, then the tracking refused: the block goes back as found, as the end says.
      {{{"found in Auto, the tracking refused", kConfigureMinMax, refused,
         toValue + Steps{"--set", "tb1_minmax_track_enable=0", "--press", "Next"} + ErrorToEnd()},
        found,
        {},
        L"The method stopped before it was complete. The block the method had taken Out of Service was returned "
        L"to Auto mode. Press Finish to close it."},
       {{"error", L"The device did not accept the value"}}},
      // Found out of service: the method never changed the mode, and says that it stays so.
      {{{"found out of service, the tracking refused", kConfigureMinMax, refused + outOfService,
         Steps{"--press", "Next", "--wait", "1000", "--set", "tb1_minmax_track_enable=0", "--press", "Next"} +
             ErrorToEnd()},
        found,
        {},
        kStoppedStaysOutOfService}},
      // The block never leaves Auto: it did not go Out of Service, so it cannot have returned to Auto; it stays there.
      {{{"the block never follows", kConfigureMinMax, {"--sim-mode-hold", "tb1"},
         Steps{"--press", "Next", "--press", "Next", "--look", "not out of service"} + Steps{"--end", "end"}},
        found,
        {},
        kStoppedStaysAuto},
       {{"not out of service", L"The block did not go to Out of Service mode."}}},
      {{{"the mode refused", kConfigureMinMax, {"--sim-refuse", "tb1_mode_blk_target"},
         Steps{"--press", "Next", "--press", "Next", "--end", "end"}},
        found,
        {},
        kStoppedStaysAuto}},
  };
  CheckExits(rows);
}

// ---- display ----

constexpr int kConfigureDisplay = 10300;

const std::vector<std::string> kDisplay3 = {"tb2_display_param_sel", "tb2_blk_type_3",     "tb2_param_index_3",
                                            "tb2_blk_tag_3",         "tb2_units_type_3",   "tb2_custom_tag_3",
                                            "tb2_custom_units_3"};
// Through the progress page to display `radio`.
Steps DisplayChosen(const std::string& radio) {
  return Waits(23000, 1000) + Steps{"--press", radio, "--press", "Next"};
}
// Display 3 (off) set to the PV of AI block 1: the question of custom texts.
Steps Display3ToCustom() {
  return DisplayChosen("3032") + Steps{"--press", "3050", "--press", "Next", "--press", "Next", "--look", "custom"};
}
// A write refused on the way: the method stopped, as every method's last page says such a run.
constexpr wchar_t kDisplayPutBack[] =
    L"The method stopped before it was complete. The display entry is as it was found: its block, parameter, tag "
    L"and units are put back. Press Finish to close it.";

TEST_F(EndPageTest, TheDisplayEndsNamingWhatStaysAndWhatTheDeviceDidNotTakeBack) {
  const std::vector<ExitTableRow> rows = {
      // A parameter index the device would not take: the user's index stays, and the last page names it.
      {{{"the parameter found not put back", kConfigureDisplay, {"--sim", "tb2_param_index_3=5"},
         Display3ToCustom() + CancelToEnd()},
        {"tb2_display_param_sel", "tb2_blk_type_3", "tb2_blk_tag_3", "tb2_units_type_3", "tb2_custom_tag_3",
         "tb2_custom_units_3"},
        {{"tb2_param_index_3", "= PV"}},
        L"The device did not take back the value found for: Param index 3. Check these values."}},
      // The entry the device refuses to switch on goes back as found, as its last page says.
      {{{"the entry's switch refused", kConfigureDisplay, {"--sim-refuse", "tb2_display_param_sel"},
         Display3ToCustom() + Steps{"--press", "3138", "--press", "Next"} + ErrorToEnd()},
        kDisplay3,
        {},
        kDisplayPutBack},
       {{"error", L"The device did not accept the value"}}},
      // Switching an entry off is the user's whole change: it stays, as the last page says.
      {{{"display 1 switched off", kConfigureDisplay, {},
         DisplayChosen("3044") + Steps{"--press", "3137", "--press", "Next", "--look", "end"}},
        {"tb2_blk_type_1", "tb2_blk_tag_1"},
        {{"tb2_display_param_sel", "= 2 "}},
        L"The display's configuration has been removed."}},
      {{{"display 1's switch-off refused", kConfigureDisplay, {"--sim-refuse", "tb2_display_param_sel"},
         DisplayChosen("3044") + Steps{"--press", "3137", "--press", "Next", "--look", "end"}},
        {"tb2_display_param_sel", "tb2_blk_type_1"},
        {},
        L"The device did not accept the value"}},
  };
  CheckExits(rows);
}

}  // namespace
}  // namespace end_page_scenario_test
