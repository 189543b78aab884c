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

// Every item the method may write for sensor 1 and its AI block.
const std::vector<std::string> kWrittenItems = {
    "tb1_sensor_type_1",         "tb1_sensor_connection_1",       "tb1_sensor_config_1_r0_coeff",
    "tb1_sensor_config_1_a0_coeff", "tb1_sensor_config_1_b0_coeff", "tb1_sensor_config_1_c0_coeff",
    "tb1_primary_value_damping1", "tb1_transient_filter",          "tb1_user_2w_offset1",
    "ai1_xd_scale_units_index",  "ai1_mode_blk_target",           "tb1_mode_blk_target"};

// Sensor 1 chosen, the block taken Out of Service, the type chosen.
Steps SensorOneOfType(const std::string& type) {
  return Steps{"--press", "2207", "--press", "Next", "--press", "Next"} + Waits(1000, 200) +
         Steps{"--set", "tb1_sensor_type_1=" + type, "--press", "Next"};
}
Steps Connection(const std::string& code) { return {"--set", "tb1_sensor_connection_1=" + code, "--press", "Next"}; }
// A Pt 100 (0.003916) on 2 wires: the configuration is written and the options are offered.
Steps ToTheOptions() { return SensorOneOfType("129") + Connection("2"); }
// The options chosen; the damping page is left with Next alone.
Steps ThroughTheDamping() { return ToTheOptions() + Steps{"--press", "3020", "--press", "Next", "--press", "Next"}; }
// A user-defined sensor on 4 wires, on the choice of the coefficients' form.
Steps ToTheCoefficients() { return SensorOneOfType("32768") + Connection("4"); }
Steps Entry(const std::string& item, const std::string& value) { return {"--set", item + "=" + value, "--press", "Next"}; }

// Cancel, Auto chosen for the transducer block, the outcome, the end.
Steps CancelToTheEnd(const std::string& look) {
  return Steps{"--look", look, "--press", "Cancel", "--look", "abort choice", "--press", "Next"} + Waits(6000, 1000) +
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

// Cancel at each page after the method's first write: every item it wrote
// reads back as found, except what the row keeps - a configuration written
// and confirmed (type, connection, coefficients) and the options the user
// confirmed with Next - whose lines show the value kept.
struct CancelRow {
  std::string name;
  Steps device;  // beyond the delays
  Steps steps;   // up to the page where Cancel is pressed
  std::string page;  // that page
  std::map<std::string, std::string> kept;  // item -> text its line shows after the run
};

TEST_F(SensorConfigScenarioTest, CancelLeavesWhatTheMethodWroteAsFoundUnlessTheUserConfirmedIt) {
  const std::map<std::string, std::string> configured = {{"tb1_sensor_type_1", "a=0.003916"},
                                                         {"tb1_sensor_connection_1", "2-wire"}};
  std::map<std::string, std::string> optionsSet = configured;
  optionsSet.insert({{"tb1_primary_value_damping1", "= 2.00"}, {"tb1_user_2w_offset1", "= 1.50"}});
  const CancelRow rows[] = {
      {"type written", {}, SensorOneOfType("129"), "SelectSensorConnectionOne", {}},
      {"user-defined type and connection written", {}, ToTheCoefficients(), "SelectCoefficientsType", {}},
      {"R0 written", {},
       ToTheCoefficients() + Steps{"--press", "3012", "--press", "Next"} +
           Entry("tb1_sensor_config_1_r0_coeff", "200"),
       "EnterAValueOne", {}},
      {"R0, A, B and C written", {},
       ToTheCoefficients() + Steps{"--press", "3012", "--press", "Next"} +
           Entry("tb1_sensor_config_1_r0_coeff", "200") + Entry("tb1_sensor_config_1_a0_coeff", "0.004") +
           Entry("tb1_sensor_config_1_b0_coeff", "-6e-07") + Entry("tb1_sensor_config_1_c0_coeff", "-5e-12"),
       "NewValueOfABCPage", {}},
      {"R0 written in the alpha form", {},
       ToTheCoefficients() + Steps{"--press", "Next", "--press", "Next"} +
           Entry("tb1_sensor_config_1_r0_coeff", "200") + Entry("alpha", "0.0039") + Entry("delta", "1.5") +
           Entry("beta", "0.1"),
       "ABCandAlphaBetaDeltaValuePage", {}},
      {"configuration written", {}, ToTheOptions(), "AdvancedSensorOption", configured},
      // Next alone on the damping page keeps the damping the device holds.
      {"damping page passed", {}, ThroughTheDamping(), "SelectTransientFilter", configured},
      {"AI block 1 Out of Service for its units", {},
       ToTheOptions() + Steps{"--press", "3020", "--press", "Next"} + Entry("actualvalue", "2") +
           Steps{"--press", "Next"} + Entry("tb1_user_2w_offset1", "1.5") +
           Steps{"--press", "3000", "--press", "Next"} + Waits(5500, 500) + Steps{"--press", "Next"} +
           Waits(5500, 500) + Steps{"--press", "Next"},
       "SelectNewUnitsForSensorOne", optionsSet},
      // A block the user left Out of Service stays so.
      {"AI block 1 found Out of Service",
       {"--sim", "ai1_mode_blk_target=128", "--sim", "ai1_mode_blk_actual=128"},
       ToTheOptions() + Steps{"--press", "3021", "--press", "Next", "--press", "3000", "--press", "Next"} +
           Waits(5500, 500) + Steps{"--press", "Next"} + Waits(5500, 500) + Steps{"--press", "Next"},
       "SelectNewUnitsForSensorOne", configured},
  };
  for (const CancelRow& row : rows) {
    SCOPED_TRACE(row.name);
    const Steps device = kDelays + row.device;
    const std::map<std::string, std::string> found = Found(device, kWrittenItems);
    const Outcome run = Run({row.name, kConfigureSensors, device, row.steps + CancelToTheEnd("cancelled")});
    ASSERT_EQ(run.code, 0) << run.Transcript();
    ASSERT_GE(run.looks.size(), 2u) << run.Transcript();
    EXPECT_EQ(run.looks[0].page, row.page) << run.Transcript();
    EXPECT_EQ(run.looks[1].page, "AbortSendConfigSnsr") << run.Transcript();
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

// The device refuses the connection the user chose: the method ends on its
// abort page, and the type it wrote is put back although the connection's
// own write-back is refused too.
TEST_F(SensorConfigScenarioTest, EachHeldValueIsPutBackOnItsOwn) {
  const Steps device = kDelays + Steps{"--sim-refuse", "tb1_sensor_connection_1"};
  const std::vector<std::string> items = {"tb1_sensor_type_1", "tb1_sensor_connection_1", "tb1_mode_blk_target"};
  const std::map<std::string, std::string> found = Found(device, items);
  const Outcome run =
      Run({"connection refused", kConfigureSensors, device,
           SensorOneOfType("129") + Connection("2") +
               Steps{"--look", "abort", "--press", "Next", "--look", "abort choice", "--press", "Next"} +
               Waits(6000, 1000) + Steps{"--look", "outcome", "--press", "Next", "--press", "Finish"}});
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_GE(run.looks.size(), 2u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "AbortOnError") << run.Transcript();
  EXPECT_EQ(run.looks[1].page, "AbortSendConfigSnsr") << run.Transcript();
  EXPECT_EQ(run.Writes(L"tb1_sensor_type_1"), (std::vector<std::string>{"129", "128"})) << run.Transcript();
  // The value that did not go back is named, to the user with the outcome.
  EXPECT_TRUE(run.Logged("tb1_sensor_connection_1 not put back")) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 3u) << run.Transcript();
  EXPECT_EQ(run.looks[2].message,
            L"The transducer block has returned to Auto mode. The device did not take back the value found for: "
            L"Sensor connection 1.")
      << run.Transcript();
  EXPECT_EQ(Lines(items), found) << run.Transcript();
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
