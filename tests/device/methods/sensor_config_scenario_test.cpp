// The sensor configuration method (function 5000) run by `dtmframe method`
// against the simulated transmitter whose blocks follow a new mode only after
// a delay, given up on the way or fed entries the device would refuse; the
// device is read back afterwards with `dtmframe read` in a new command.
#include <map>
#include <string>
#include <vector>

#include "tests/device/methods/MethodScenario.h"

namespace sensor_config_scenario_test {
namespace {

using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::Waits;
using method_scenario::operator+;
using Steps = std::vector<std::string>;

constexpr int kConfigureSensors = 5000;

// The transducer block follows a new target 600 ms late, AI block 1 3 s late.
const Steps kDelays = {"--sim-mode-delay", "tb1=600", "--sim-mode-delay", "ai1=3000"};

// Every item the method may write for sensor 1 and its AI block, the mode of
// the transducer block, and the type and connection of sensor 2.
const std::vector<std::string> kWrittenItems = {
    "tb1_sensor_type_1",         "tb1_sensor_connection_1",       "tb1_sensor_config_1_r0_coeff",
    "tb1_sensor_config_1_a0_coeff", "tb1_sensor_config_1_b0_coeff", "tb1_sensor_config_1_c0_coeff",
    "tb1_primary_value_damping1", "tb1_transient_filter",          "tb1_user_2w_offset1",
    "ai1_xd_scale_units_index",  "ai1_mode_blk_target",           "tb1_mode_blk_target",
    "tb1_sensor_cal_method_1",   "tb1_sensor_type_2",             "tb1_sensor_connection_2"};

// Sensor 1 chosen, the block taken Out of Service, the type chosen.
Steps SensorOneOfType(const std::string& type) {
  return Steps{"--press", "2207", "--press", "Next", "--press", "Next"} + Waits(1000, 200) +
         Steps{"--set", "tb1_sensor_type_1=" + type, "--press", "Next"};
}
Steps Connection(const std::string& code) { return {"--set", "tb1_sensor_connection_1=" + code, "--press", "Next"}; }
// A Pt 100 (0.003916) on 2 wires: the configuration is written and the options are offered.
Steps ToTheOptions() { return SensorOneOfType("129") + Connection("2"); }
// A user-defined sensor on 4 wires, on the choice of the coefficients' form.
Steps ToTheCoefficients() { return SensorOneOfType("32768") + Connection("4"); }
Steps Entry(const std::string& item, const std::string& value) { return {"--set", item + "=" + value, "--press", "Next"}; }

// The pages after the configuration was written, in the order a user meets
// them: the options chosen, the damping page (whose entry starts from the
// damping the device holds), the damping 2 confirmed, the transient filter
// confirmed as shown, the 2-wire offset 1.5 confirmed, Yes to the units of
// the AI block, its warning, its wait for Out of Service, its units page, the
// units degF confirmed.
Steps ToTheDamping() { return ToTheOptions() + Steps{"--press", "3020", "--press", "Next"}; }
Steps DampingConfirmed() { return ToTheDamping() + Entry("actualvalue", "2"); }
Steps FilterConfirmed() { return DampingConfirmed() + Steps{"--press", "Next"}; }
Steps OffsetConfirmed() { return FilterConfirmed() + Entry("tb1_user_2w_offset1", "1.5"); }
Steps ToTheAIWarning() { return OffsetConfirmed() + Steps{"--press", "3000", "--press", "Next"} + Waits(5500, 500); }
Steps ToTheAIWait() { return ToTheAIWarning() + Steps{"--press", "Next"}; }
Steps ToTheAIUnits() { return ToTheAIWait() + Waits(5500, 500) + Steps{"--press", "Next"}; }
Steps AIUnitsConfirmed() { return ToTheAIUnits() + Entry("ai1_xd_scale_units_index", "1002"); }

// The user leaves by `press` (Cancel, or Next on the abort page after an
// error), takes the mode proposed for the transducer block (the mode it was
// found in), sees the outcome and the end.
Steps LeaveToTheEnd(const std::string& press) {
  return Steps{"--look", "left", "--press", press, "--look", "abort choice", "--press", "Next"} + Waits(6000, 1000) +
         Steps{"--look", "outcome", "--press", "Next", "--look", "end", "--press", "Finish"};
}

class SensorConfigScenarioTest : public method_scenario::MethodScenarioTest {
 protected:
  // The line `dtmframe read` prints for each item.
  std::map<std::string, std::string> Lines(const std::vector<std::string>& items) {
    const std::string out = ReadBack(items);
    std::map<std::string, std::string> lines;
    for (const std::string& item : items) {
      const std::size_t at = out.find("  " + item + " ");
      lines[item] = at == std::string::npos ? "(no line)" : out.substr(at, out.find('\n', at) - at);
    }
    return lines;
  }
  // A new transmitter set up by `device` (the rows of a test share one project).
  std::map<std::string, std::string> Found(const Steps& device, const std::vector<std::string>& items) {
    std::vector<std::string> args = {"read", project_, "--sim-reset"};
    args.insert(args.end(), device.begin(), device.end());
    args.insert(args.end(), items.begin(), items.end());
    const frame_test::CommandResult setUp = frame_test::RunCommand(args);
    EXPECT_EQ(setUp.code, 0) << setUp.out << setUp.err;
    return Lines(items);
  }
};

// The last page of a method given up: how it ended, then each value written
// that stays ("label = value"), or that none does, then the transducer block
// left in Auto by the way out.
constexpr wchar_t kCancelled[] = L"The method was cancelled.";
constexpr wchar_t kStopped[] = L"The method stopped before it was complete.";
constexpr wchar_t kBackInAuto[] = L"The transducer block has returned to Auto mode.";
// The AI block the method took Out of Service for its units, back in the mode it was found in.
constexpr wchar_t kAIReturned[] = L"The method returned AI block 1 to Auto mode, the mode it was found in.";
// A block found Out of Service that no page of the method moved.
constexpr wchar_t kOutOfService[] =
    L"The method did not change the mode of the sensor transducer block: it stays in Out of Service mode.";
// `ai`: where the AI block the method took Out of Service is left, when it did ("" none).
std::wstring Ending(const std::wstring& how, const std::vector<std::wstring>& kept,
                   const std::wstring& mode = kBackInAuto, const std::wstring& ai = L"") {
  std::wstring text = how;
  if (kept.empty()) {
    text += L" No configuration value the method wrote was kept.";
  } else {
    text += L" The device keeps what was written and confirmed: ";
    for (std::size_t i = 0; i < kept.size(); ++i) text += (i == 0 ? L"" : L", ") + kept[i];
    text += L".";
  }
  if (!ai.empty()) text += L" " + ai;
  return text + L" " + mode + L" Press Finish to close it.";
}

// Every way out of the method after its first write: Cancel on each page, an
// invalid damping and then Cancel, a write the device refuses; each with the
// transducer block and AI block 1 following a new mode late, and at once.
// Every item the method wrote reads back (in a new process) as found, except
// what the row keeps - a configuration written in full (type, connection,
// coefficients) and each option and units the user confirmed with Next -
// whose lines show the value kept; the last page says how the method ended
// and names what stays, never that the method is complete.
struct ExitRow {
  std::string name;
  Steps device;       // beyond the simulated transmitter's set-up
  Steps steps;        // up to the page the user leaves
  std::string page;   // that page
  std::string press;  // the button that leaves it: Cancel, or Next on the abort page
  std::map<std::string, std::string> kept;  // item -> text its line shows after the run
  std::wstring last;                        // the last page's text
  std::wstring modeOutcome = kBackInAuto;   // the outcome of the block's mode proposed on the way out
};

std::vector<ExitRow> ExitRows() {
  const std::map<std::string, std::string> configured = {{"tb1_sensor_type_1", "a=0.003916"},
                                                         {"tb1_sensor_connection_1", "2-wire"}};
  const std::vector<std::wstring> configuredText = {L"Sensor type 1 = Pt 100 a=0.003916",
                                                    L"Sensor connection 1 = 2-wire"};
  std::map<std::string, std::string> damped = configured;
  damped.insert({"tb1_primary_value_damping1", "= 2.00"});
  std::vector<std::wstring> dampedText = configuredText;
  dampedText.push_back(L"Primary value damping1 = 2.00 s");
  std::vector<std::wstring> filteredText = dampedText;
  filteredText.push_back(L"Transient filter = Enabled");  // as shown, as found
  std::map<std::string, std::string> offset = damped;
  offset.insert({"tb1_user_2w_offset1", "= 1.50"});
  std::vector<std::wstring> offsetText = filteredText;
  offsetText.push_back(L"User 2w offset1 = 1.50 Ohm");
  std::map<std::string, std::string> units = offset;
  units.insert({"ai1_xd_scale_units_index", "degF"});
  std::vector<std::wstring> unitsText = offsetText;
  unitsText.push_back(L"AI 1 units = degF");
  const Steps cvdCoefficients = ToTheCoefficients() + Steps{"--press", "3012", "--press", "Next"} +
                                Entry("tb1_sensor_config_1_r0_coeff", "200") +
                                Entry("tb1_sensor_config_1_a0_coeff", "0.004") +
                                Entry("tb1_sensor_config_1_b0_coeff", "-6e-07") +
                                Entry("tb1_sensor_config_1_c0_coeff", "-5e-12");
  return {
      {"type written", {}, SensorOneOfType("129"), "SelectSensorConnectionOne", "Cancel", {}, Ending(kCancelled, {})},
      {"user-defined type and connection written", {}, ToTheCoefficients(), "SelectCoefficientsType", "Cancel", {},
       Ending(kCancelled, {})},
      {"R0 written", {},
       ToTheCoefficients() + Steps{"--press", "3012", "--press", "Next"} +
           Entry("tb1_sensor_config_1_r0_coeff", "200"),
       "EnterAValueOne", "Cancel", {}, Ending(kCancelled, {})},
      {"R0, A, B and C written", {}, cvdCoefficients, "NewValueOfABCPage", "Cancel", {}, Ending(kCancelled, {})},
      {"R0 written in the alpha form", {},
       ToTheCoefficients() + Steps{"--press", "Next", "--press", "Next"} +
           Entry("tb1_sensor_config_1_r0_coeff", "200") + Entry("alpha", "0.0039") + Entry("delta", "1.5") +
           Entry("beta", "0.1"),
       "ABCandAlphaBetaDeltaValuePage", "Cancel", {}, Ending(kCancelled, {})},
      {"configuration written", {}, ToTheOptions(), "AdvancedSensorOption", "Cancel", configured,
       Ending(kCancelled, configuredText)},
      // The coefficients are part of the configuration written.
      {"user-defined configuration written", {}, cvdCoefficients + Steps{"--press", "Next"}, "AdvancedSensorOption",
       "Cancel",
       {{"tb1_sensor_type_1", "Callendar-Van Dusen"},
        {"tb1_sensor_connection_1", "4-wire"},
        {"tb1_sensor_config_1_r0_coeff", "= 200 "},
        {"tb1_sensor_config_1_a0_coeff", "= 0.00400000019 "},
        {"tb1_sensor_config_1_b0_coeff", "= -6.00000021e-07 "},
        {"tb1_sensor_config_1_c0_coeff", "= -4.99999998e-12 "}},
       // The coefficients as the device holds them (single precision), in their display format.
       Ending(kCancelled, {L"Sensor type 1 = Callendar-Van Dusen RTD", L"Sensor connection 1 = 4-wire",
                           L"Sensor config 1 r0 coeff = 200", L"Sensor config 1 a0 coeff = 0.00400000019",
                           L"Sensor config 1 b0 coeff = -6.00000021e-07",
                           L"Sensor config 1 c0 coeff = -4.99999998e-12"})},
      // A user-trimmed sensor returns to its factory trim with the new configuration: that stays too.
      {"factory trim restored",
       {"--sim", "tb1_sensor_cal_method_1=104"},
       ToTheOptions() + Waits(3000, 1000),
       "ReturningSensorTrimToFactory",
       "Cancel",
       {{"tb1_sensor_type_1", "a=0.003916"}, {"tb1_sensor_connection_1", "2-wire"},
        {"tb1_sensor_cal_method_1", "Factory trim"}},
       Ending(kCancelled, {L"Sensor type 1 = Pt 100 a=0.003916", L"Sensor connection 1 = 2-wire",
                           L"Sensor cal method 1 = Factory trim standard"})},
      {"damping shown", {}, ToTheDamping(), "EnterValForSnsrDamping", "Cancel", configured,
       Ending(kCancelled, configuredText)},
      // The refused damping was never written.
      {"invalid damping, then Cancel", {}, ToTheDamping() + Entry("actualvalue", "50"), "DtmMethodMessage", "Cancel",
       configured, Ending(kCancelled, configuredText)},
      {"damping confirmed", {}, DampingConfirmed(), "SelectTransientFilter", "Cancel", damped,
       Ending(kCancelled, dampedText)},
      {"transient filter confirmed", {}, FilterConfirmed(), "Enter2WireOffsetValOne", "Cancel", damped,
       Ending(kCancelled, filteredText)},
      {"2-wire offset confirmed", {}, OffsetConfirmed(), "SetUnitsForSensors", "Cancel", offset,
       Ending(kCancelled, offsetText)},
      {"AI block 1 found for its units", {}, ToTheAIWarning(), "PutAIBlockOOS", "Cancel", offset,
       Ending(kCancelled, offsetText)},
      {"AI block 1 going Out of Service", {}, ToTheAIWait(), "AIBlockModeChangeWait", "Cancel", offset,
       Ending(kCancelled, offsetText, kBackInAuto, kAIReturned)},
      {"AI block 1 Out of Service for its units", {}, ToTheAIUnits(), "SelectNewUnitsForSensorOne", "Cancel", offset,
       Ending(kCancelled, offsetText, kBackInAuto, kAIReturned)},
      {"AI block 1 units confirmed", {}, AIUnitsConfirmed(), "ReturnBlockToAuto", "Cancel", units,
       Ending(kCancelled, unitsText, kBackInAuto, kAIReturned)},
      {"AI block 1 returning to Auto", {}, AIUnitsConfirmed() + Steps{"--press", "Next"}, "AIBlockModeChangeAutoWait",
       "Cancel", units, Ending(kCancelled, unitsText, kBackInAuto, kAIReturned)},
      // No to the units: the block's own return to Auto is still to come.
      {"transducer block returning to Auto", {}, OffsetConfirmed() + Steps{"--press", "3001", "--press", "Next"},
       "ReturningDeviceToAutoMode", "Cancel", offset, Ending(kCancelled, offsetText)},
      // A block the user left Out of Service stays so.
      {"AI block 1 found Out of Service",
       {"--sim", "ai1_mode_blk_target=128", "--sim", "ai1_mode_blk_actual=128"},
       ToTheOptions() + Steps{"--press", "3021", "--press", "Next", "--press", "3000", "--press", "Next"} +
           Waits(5500, 500) + Steps{"--press", "Next"} + Waits(5500, 500) + Steps{"--press", "Next"},
       "SelectNewUnitsForSensorOne", "Cancel", configured,
       Ending(kCancelled, configuredText, kBackInAuto,
              L"The method did not change the mode of AI block 1: it stays in Out of Service mode.")},
      // A block found Out of Service: the first round configures sensor 1 and
      // ends; the second is given up after sensor 2's type was written. The
      // first round's configuration stays, and the block is left Out of
      // Service, the mode it was found in, as the way out proposes.
      {"second round after sensor 1 was configured",
       {"--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128"},
       Steps{"--press", "2207", "--press", "Next", "--set", "tb1_sensor_type_1=129", "--press", "Next"} +
           Connection("2") +
           Steps{"--press", "3021", "--press", "Next", "--press", "3001", "--press", "Next", "--press", "2208",
                 "--press", "Next", "--set", "tb1_sensor_type_2=129", "--press", "Next"},
       "SelectSensorConnectionTwo", "Cancel",
       {{"tb1_sensor_type_1", "a=0.003916"}, {"tb1_sensor_connection_1", "2-wire"},
        {"tb1_mode_blk_target", "Out of Service"}},
       Ending(kCancelled, configuredText, kOutOfService), kOutOfService},
      // The device refuses the damping: the method stops on its abort page.
      {"damping refused", {"--sim-refuse", "tb1_primary_value_damping1"}, ToTheDamping() + Entry("actualvalue", "2"),
       "AbortOnError", "Next", configured, Ending(kStopped, configuredText)},
  };
}

class SensorConfigExitTest : public SensorConfigScenarioTest {
 protected:
  // Every row of the table against a transmitter whose blocks follow a new mode as `modes` says.
  void CheckEveryRow(const Steps& modes) {
    for (const ExitRow& row : ExitRows()) {
      SCOPED_TRACE(row.name);
      const Steps device = modes + row.device;
      const std::map<std::string, std::string> found = Found(device, kWrittenItems);
      const Outcome run = Run({row.name, kConfigureSensors, device, row.steps + LeaveToTheEnd(row.press)});
      ASSERT_EQ(run.code, 0) << run.Transcript();
      ASSERT_EQ(run.looks.size(), 4u) << run.Transcript();
      EXPECT_EQ(run.looks[0].page, row.page) << run.Transcript();
      EXPECT_EQ(run.looks[1].page, "AbortSendConfigSnsr") << run.Transcript();
      EXPECT_EQ(run.looks[2].message, row.modeOutcome) << run.Transcript();
      EXPECT_EQ(run.looks[3].message, row.last) << run.Transcript();
      EXPECT_TRUE(run.looks[3].nextEnabled) << run.Transcript();
      const std::map<std::string, std::string> after = Lines(kWrittenItems);
      for (const std::string& item : kWrittenItems) {
        const auto kept = row.kept.find(item);
        if (kept == row.kept.end()) {
          EXPECT_EQ(after.at(item), found.at(item)) << run.Transcript();
        } else {
          EXPECT_NE(after.at(item).find(kept->second), std::string::npos) << after.at(item);
        }
      }
    }
  }
};

TEST_F(SensorConfigExitTest, EveryWayOutKeepsOnlyWhatTheUserConfirmedAndSaysSoWhenTheBlocksFollowLate) {
  CheckEveryRow(kDelays);
}

TEST_F(SensorConfigExitTest, EveryWayOutKeepsOnlyWhatTheUserConfirmedAndSaysSoWhenTheBlocksFollowAtOnce) {
  CheckEveryRow({});
}

// The device refuses the connection the user chose: the method ends on its
// abort page, and the type it wrote is put back; the connection, which the
// device still holds as found, is not written again, and no value is said to
// be not taken back.
TEST_F(SensorConfigScenarioTest, OnlyAValueTheDeviceNoLongerHoldsIsPutBack) {
  const Steps device = kDelays + Steps{"--sim-refuse", "tb1_sensor_connection_1"};
  const std::vector<std::string> items = {"tb1_sensor_type_1", "tb1_sensor_connection_1", "tb1_mode_blk_target"};
  const std::map<std::string, std::string> found = Found(device, items);
  const Outcome run =
      Run({"connection refused", kConfigureSensors, device,
           SensorOneOfType("129") + Connection("2") +
               Steps{"--look", "abort", "--press", "Next", "--look", "abort choice", "--press", "Next"} +
               Waits(6000, 1000) +
               Steps{"--look", "outcome", "--press", "Next", "--look", "end", "--press", "Finish"}});
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_GE(run.looks.size(), 2u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "AbortOnError") << run.Transcript();
  EXPECT_EQ(run.looks[1].page, "AbortSendConfigSnsr") << run.Transcript();
  EXPECT_EQ(run.Writes(L"tb1_sensor_type_1"), (std::vector<std::string>{"129", "128"})) << run.Transcript();
  // The refused write is the only one: the device holds the connection found.
  EXPECT_EQ(run.Writes(L"tb1_sensor_connection_1").size(), 1u) << run.Transcript();
  EXPECT_FALSE(run.Logged("not put back")) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 4u) << run.Transcript();
  EXPECT_EQ(run.looks[2].message, kBackInAuto) << run.Transcript();
  EXPECT_EQ(run.looks[3].message,
            L"The method stopped before it was complete. No configuration value the method wrote was kept. The "
            L"transducer block has returned to Auto mode. Press Finish to close it.")
      << run.Transcript();
  EXPECT_EQ(Lines(items), found) << run.Transcript();
}

// The values one step writes are one change: where the device refuses one of
// them, it keeps none - both sensors' damping configured the same, the four
// coefficients of the Callendar-Van Dusen summary -, the method stops (exit 1)
// and every value of the step reads back, in a new process, as found.
TEST_F(SensorConfigScenarioTest, AStepsValuesAreTakenAllOrNone) {
  struct Row {
    std::string name;
    std::string refused;
    Steps steps;
    std::vector<std::string> items;  // the values of the step
    std::vector<std::string> sent;   // those the step sends (the others the device holds already), in order
  };
  // Both sensors, the block Out of Service, a Pt 100 (0.003916) on 3 wires, the damping 2 s.
  const Steps bothDamped = Steps{"--press", "2209", "--press", "Next", "--press", "Next"} + Waits(1000, 200) +
                           Steps{"--set", "tb1_sensor_type_1=129", "--press", "Next"} +
                           Steps{"--set", "tb1_sensor_connection_1=3", "--press", "Next"} +
                           Steps{"--press", "3020", "--press", "Next"} + Entry("actualvalue", "2");
  // A user-defined sensor whose alpha form gives A, B and C; the summary's Next writes them with R0.
  const Steps cvdSummary = ToTheCoefficients() + Steps{"--press", "Next", "--press", "Next"} +
                           Entry("tb1_sensor_config_1_r0_coeff", "100") + Entry("alpha", "0.004") +
                           Entry("delta", "1.5") + Entry("beta", "0.1") + Steps{"--press", "Next"};
  const Row rows[] = {
      {"both sensors' damping", "tb1_primary_value_damping2", bothDamped,
       {"tb1_primary_value_damping1", "tb1_primary_value_damping2"},
       {"tb1_primary_value_damping1", "tb1_primary_value_damping2"}},
      {"the coefficients of the summary", "tb1_sensor_config_1_c0_coeff", cvdSummary,
       {"tb1_sensor_config_1_r0_coeff", "tb1_sensor_config_1_a0_coeff", "tb1_sensor_config_1_b0_coeff",
        "tb1_sensor_config_1_c0_coeff"},
       {"tb1_sensor_config_1_a0_coeff", "tb1_sensor_config_1_b0_coeff", "tb1_sensor_config_1_c0_coeff"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Steps device = kDelays + Steps{"--sim-refuse", row.refused};
    const std::map<std::string, std::string> found = Found(device, row.items);
    const Outcome run = Run({row.name, kConfigureSensors, device, row.steps + Steps{"--look", "stopped"}});
    ASSERT_EQ(run.looks.size(), 1u) << run.Transcript();
    EXPECT_EQ(run.looks[0].page, "AbortOnError") << run.Transcript();
    EXPECT_EQ(run.exitCode, 1) << run.Transcript();
    EXPECT_EQ(Lines(row.items), found) << run.Transcript();
    // One request: the step's writes follow one another on the bus, one transaction (20 ms) apart (a request
    // each leaves the DTM's own work between them).
    std::vector<double> times;
    for (const std::string& item : row.sent)
      for (const method_scenario::Service& service : run.services)
        if (service.write && service.item == platform::Widen(item)) {
          times.push_back(service.seconds);
          break;
        }
    ASSERT_EQ(times.size(), row.sent.size()) << run.Transcript();
    for (std::size_t i = 1; i < times.size(); ++i) {
      EXPECT_NEAR(times[i] - times[i - 1], 0.020, 0.0015) << row.sent[i] << "\n" << run.Transcript();
    }
  }
}

// The 2-wire offset outside the item's range (0 to 100 ohms) is refused on
// its page with the item's own message and never sent; a valid one is then
// written and the method goes on.
TEST_F(SensorConfigScenarioTest, AnOffsetOutsideItsRangeIsRefusedOnItsPage) {
  for (const std::string refused : {"150", "-5"}) {
    SCOPED_TRACE(refused);
    const Outcome run =
        Run({"offset " + refused, kConfigureSensors, kDelays + Steps{"--sim-reset"},
             ToTheOptions() + Steps{"--press", "3020", "--press", "Next", "--press", "Next", "--press", "Next"} +
                 Entry("tb1_user_2w_offset1", refused) + Steps{"--look", "refused"} +
                 Entry("tb1_user_2w_offset1", "1.5") +
                 Steps{"--look", "accepted", "--press", "3001", "--press", "Next"} + Waits(2000, 500) +
                 Steps{"--look", "end", "--press", "Finish"}});
    ASSERT_EQ(run.code, 0) << run.Transcript();
    ASSERT_EQ(run.looks.size(), 3u) << run.Transcript();
    EXPECT_EQ(run.looks[0].page, "Enter2WireOffsetValOne") << run.Transcript();
    EXPECT_NE(run.out.find("Enter a 2-wire offset from 0 to 100 ohms."), std::string::npos) << run.Transcript();
    EXPECT_EQ(run.looks[1].page, "SetUnitsForSensors") << run.Transcript();
    EXPECT_EQ(run.Writes(L"tb1_user_2w_offset1"), std::vector<std::string>{"1.5"}) << run.Transcript();
    EXPECT_NE(Lines({"tb1_user_2w_offset1"}).at("tb1_user_2w_offset1").find("= 1.50"), std::string::npos);
  }
}

// Alpha and delta that give an A or a B beyond what the device keeps: no beta
// can mend that, so the beta page names alpha and delta and leads back to
// alpha; corrected, the coefficients are written.
TEST_F(SensorConfigScenarioTest, AlphaAndDeltaBeyondRangeLeadBackToAlpha) {
  const Outcome run =
      Run({"alpha form out of range", kConfigureSensors, kDelays + Steps{"--sim-reset"},
           ToTheCoefficients() + Steps{"--press", "Next", "--press", "Next"} +
               Entry("tb1_sensor_config_1_r0_coeff", "100") + Entry("alpha", "1e38") + Entry("delta", "1e38") +
               Entry("beta", "0.1") + Steps{"--look", "refused"} + Entry("alpha", "0.004") +
               Entry("delta", "1.5") + Entry("beta", "0.1") + Steps{"--look", "summary", "--press", "Next"} +
               Steps{"--look", "written", "--press", "3021", "--press", "Next", "--press", "3001", "--press",
                     "Next"} +
               Waits(2000, 500) + Steps{"--press", "Finish"}});
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 3u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "EnterAlphaValue") << run.Transcript();
  EXPECT_NE(run.out.find("Please enter valid data for alpha or delta"), std::string::npos) << run.Transcript();
  EXPECT_EQ(run.looks[1].page, "ABCandAlphaBetaDeltaValuePage") << run.Transcript();
  EXPECT_EQ(run.looks[2].page, "AdvancedSensorOption") << run.Transcript();
  // A = alpha (1 + delta / 100) = 0.00406.
  EXPECT_NE(Lines({"tb1_sensor_config_1_a0_coeff"}).at("tb1_sensor_config_1_a0_coeff").find("0.00406"),
            std::string::npos);
}

// A thermocouple chosen for a sensor on 3 wires: its connection list (2-wire
// and NONE) starts at 2-wire, which Next alone writes.
TEST_F(SensorConfigScenarioTest, AThermocoupleStartsItsConnectionListAtTwoWire) {
  const Outcome run =
      Run({"thermocouple", kConfigureSensors, kDelays + Steps{"--sim-reset"},
           SensorOneOfType("108") + Steps{"--look", "connection", "--press", "Next",
                                          "--look", "options", "--press", "3021", "--press", "Next", "--press",
                                          "3001", "--press", "Next"} +
               Waits(2000, 500) + Steps{"--press", "Finish"}});
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 2u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "SelectSensorConnectionOne") << run.Transcript();
  EXPECT_EQ(run.looks[1].page, "AdvancedSensorOption") << run.Transcript();
  const std::vector<std::string> connections = run.Writes(L"tb1_sensor_connection_1");
  EXPECT_FALSE(connections.empty()) << run.Transcript();
  for (const std::string& written : connections) EXPECT_EQ(written, "2") << run.Transcript();
  const std::map<std::string, std::string> lines = Lines({"tb1_sensor_type_1", "tb1_sensor_connection_1"});
  EXPECT_NE(lines.at("tb1_sensor_type_1").find("Type K"), std::string::npos) << lines.at("tb1_sensor_type_1");
  EXPECT_NE(lines.at("tb1_sensor_connection_1").find("2-wire"), std::string::npos)
      << lines.at("tb1_sensor_connection_1");
}

}  // namespace
}  // namespace sensor_config_scenario_test
