// The thermocouple degradation diagnostic (function 4000) and the baseline
// reset of sensor 2 (function 3170) run by `dtmframe method` against the
// simulated transmitter, whose baseline calculation takes 20 s of clock
// time: the wait for the calculation in Auto, the trigger level and baseline
// Out of Service, the reset with its 5 s delay and its poll, a diagnostic
// that is off, and a calculation the device never ends.
#include <string>
#include <vector>

#include "tests/device/methods/MethodPictures.h"
#include "tests/device/methods/MethodScenario.h"

namespace tc_diagnostic_scenario_test {
namespace {

using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::Waits;
using method_scenario::operator+;

constexpr int kThermocoupleDiagnostic = 4000;
constexpr int kResetBaselineSensor2 = 3170;

using method_test::Picture;

// A licensed device with a type K thermocouple as sensor 1 and a loop resistance of 11.5 ohms.
const std::vector<std::string> kLicensedThermocouple = {
    "--sim", "tb1_sensor_type_1=108",
    "--sim", "tb1_tc_resistance_snsr1_tc_status=32",
    "--sim", "tb1_tc_resistance_snsr1_active=1",
    "--sim", "tb1_tc_resistance_snsr1_tc_resistance=11.5",
    "--sim", "tb1_tc_resistance_snsr1_trigger_level=4800",
    "--sim", "tb1_tc_resistance_snsr1_baseline_value=10.25",
    "--sim", "tb1_primary_value_1_status=128"};

// From the opening page through sensor 1, On and the trigger "Trigger on level".
const std::vector<std::string> kSensor1OnWithTrigger = {
    "--press", "Next", "--press", "Sensor 1", "--press", "Next", "--set", "tb1_tc_resistance_snsr1_active=2",
    "--press", "Next", "--look", "trigger", "--set", "tb1_tc_resistance_snsr1_trigger=2", "--press", "Next"};

class TcDiagnosticScenarioTest : public method_scenario::MethodScenarioTest {};

// The option the method tests and the licence the screens show are one device
// truth: the transmitter as shipped (its device options licence the diagnostic)
// opens on the diagnostic, and one whose status lacks the option bit on the
// notice.
TEST_F(TcDiagnosticScenarioTest, TheShippedTransmitterHasTheOptionItsLicenceShows) {
  const std::wstring notice =
      L"The device does not have the thermocouple diagnostic option. The method did not change the mode of the sensor "
      L"transducer block: it stays in Auto mode. Press Finish to close the method.";
  struct Case {
    std::vector<std::string> device;
    const char* page;  // the class of the page
    bool notice;
  };
  const Case cases[] = {{{"--sim", "tb1_sensor_type_1=108"}, "ConfigureTCResistance", false},
                        {{"--sim", "tb1_sensor_type_1=108", "--sim", "tb1_tc_resistance_snsr1_tc_status=0"},
                         "DtmMethodMessage", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const Outcome run = Run(Scenario{c.page, kThermocoupleDiagnostic, c.device, {"--look", "start"}});
    ASSERT_EQ(run.code, 0) << run.Transcript();
    ASSERT_EQ(run.looks.size(), 1u) << run.Transcript();
    EXPECT_EQ(run.looks[0].page, c.page) << run.Transcript();
    EXPECT_EQ(run.looks[0].message == notice, c.notice) << run.Transcript();
  }
}

TEST_F(TcDiagnosticScenarioTest, InAutoTheWaitEndsWhenTheDeviceHasCalculatedTheBaseline) {
  const Scenario row{"auto", kThermocoupleDiagnostic, kLicensedThermocouple,
                     kSensor1OnWithTrigger +
                         std::vector<std::string>{"--look", "waiting", "--png", Picture("tc_waiting.png"), "--wait",
                                                  "10000", "--look", "still waiting", "--wait", "10000", "--wait",
                                                  "1000", "--look", "calculated", "--png",
                                                  Picture("tc_calculated.png"), "--press", "Next", "--look",
                                                  "show", "--press", "Next", "--look", "levels"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 6u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "ConfigureThermocoupleTriggerLevel");
  EXPECT_EQ(run.looks[0].message, L"(no label)");
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(run.looks[i].page, "ConfigureThermocoupleTriggerLevel");
    EXPECT_FALSE(run.looks[i].nextEnabled);
    EXPECT_FALSE(run.looks[i].cancelEnabled);
  }
  EXPECT_EQ(run.looks[3].page, "DtmMethodMessage");
  EXPECT_EQ(run.looks[3].message,
            L"The device has calculated the baseline. Loop resistance: 11.50 ohms. Press Next to see the trigger "
            L"level and baseline.");
  EXPECT_EQ(run.looks[4].page, "ConfigureThermocoupleTriggerMessage");
  EXPECT_EQ(run.looks[5].page, "ConfigureThermocoupleBaseLineValue");
  EXPECT_EQ(run.looks[5].message,
            L"Trigger level of sensor 1: 4800.00 ohms. Baseline resistance of sensor 1: 11.50 ohms. Press Next to "
            L"configure another sensor, or Exit.");
  EXPECT_EQ(run.Writes(L"tb1_tc_resistance_snsr1_active"), (std::vector<std::string>{"2"}));
  EXPECT_EQ(run.Writes(L"tb1_tc_resistance_snsr1_trigger"), (std::vector<std::string>{"2"}));
  // One round at once and then one a second while the device calculated (the waits run the poll timer
  // as real time would): never back to back.
  double triggerAt = 0;
  for (const method_scenario::Service& s : run.services)
    if (s.write && s.item == L"tb1_tc_resistance_snsr1_trigger") triggerAt = s.seconds;
  // The first read after the write is the write's own read-back (after the write lock's), not a round.
  std::vector<long> rounds;
  for (long at : run.ReadTimes(L"tb1_tc_resistance_snsr1_tc_status", triggerAt))
    if (at >= 0 && at < 20500) rounds.push_back(at);
  ASSERT_FALSE(rounds.empty()) << run.Transcript();
  EXPECT_EQ(rounds.front(), 40) << run.Transcript();
  rounds.erase(rounds.begin());
  EXPECT_GE(rounds.size(), 18u) << run.Transcript();
  EXPECT_LE(rounds.size(), 22u) << run.Transcript();
  for (std::size_t i = 1; i < rounds.size(); ++i)
    EXPECT_GE(rounds[i] - rounds[i - 1], 990) << i << "\n" << run.Transcript();
}

TEST_F(TcDiagnosticScenarioTest, OutOfServiceTheLevelAndBaselineAreShownAtOnce) {
  const Scenario row{"oos", kThermocoupleDiagnostic,
                     kLicensedThermocouple + std::vector<std::string>{"--sim", "tb1_mode_blk_target=0x80", "--sim",
                                                                      "tb1_mode_blk_actual=0x80"},
                     kSensor1OnWithTrigger + std::vector<std::string>{"--look", "levels", "--png",
                                                                      Picture("tc_levels.png"), "--press", "Next",
                                                                      "--look", "option"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 3u) << run.Transcript();
  EXPECT_EQ(run.looks[1].page, "ConfigureThermocoupleBaseLineValue");
  // The sensor number twice, the level and the baseline the device had.
  EXPECT_EQ(run.looks[1].message,
            L"Trigger level of sensor 1: 4800.00 ohms. Baseline resistance of sensor 1: 10.25 ohms. Press Next to "
            L"configure another sensor, or Exit.");
  EXPECT_EQ(run.looks[2].page, "ConfigureThremocoupleOption");
}

TEST_F(TcDiagnosticScenarioTest, BothSensorsAreSwitchedAndTriggeredTogether) {
  const Scenario row{"both", kThermocoupleDiagnostic,
                     kLicensedThermocouple + std::vector<std::string>{"--sim", "tb1_sensor_type_2=106", "--sim",
                                                                      "tb1_tc_resistance_snsr2_active=1", "--sim",
                                                                      "tb1_mode_blk_target=0x80", "--sim",
                                                                      "tb1_mode_blk_actual=0x80"},
                     {"--press", "Next", "--press", "Configure both the same", "--press", "Next", "--look", "on/off",
                      "--set", "tb1_tc_resistance_snsr1_active=2", "--press", "Next", "--look", "trigger", "--set",
                      "tb1_tc_resistance_snsr1_trigger=1", "--press", "Next", "--look", "levels"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 3u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "ConfigureThremocoupleValue");
  EXPECT_EQ(run.looks[1].page, "ConfigureThermocoupleTriggerLevel");
  EXPECT_EQ(run.looks[2].page, "ConfigureThermocoupleBaseLineValue");
  // Each pair written one after the other, sensor 1 first, nothing read in between.
  std::vector<std::string> writes;
  for (std::size_t i = 0; i < run.services.size(); ++i) {
    const method_scenario::Service& s = run.services[i];
    if (!s.write || s.item.find(L"tb1_tc_resistance_snsr") != 0) continue;
    writes.push_back(platform::Narrow(s.item) + "=" + s.value);
    if (s.item.find(L"snsr1") != std::wstring::npos) {
      ASSERT_LT(i + 1, run.services.size());
      EXPECT_TRUE(run.services[i + 1].write) << "a read between the writes of one request";
    }
  }
  EXPECT_EQ(writes, (std::vector<std::string>{"tb1_tc_resistance_snsr1_active=2", "tb1_tc_resistance_snsr2_active=2",
                                              "tb1_tc_resistance_snsr1_trigger=1",
                                              "tb1_tc_resistance_snsr2_trigger=1"}));
}

TEST_F(TcDiagnosticScenarioTest, TheResetOfSensor2SwitchesOffAndOnAndShowsTheNewBaseline) {
  const Scenario row{"reset",
                     kResetBaselineSensor2,
                     {"--sim", "tb1_sensor_type_2=108", "--sim", "tb1_tc_resistance_snsr1_tc_status=32", "--sim",
                      "tb1_tc_resistance_snsr2_active=2",
                      "--sim", "tb1_tc_resistance_snsr2_tc_resistance=9.75"},
                     std::vector<std::string>{"--look", "start", "--press", "Next", "--look", "calculating", "--png",
                                              Picture("tc_reset_calculating.png"), "--wait", "4900", "--look",
                                              "before the poll", "--wait", "200"} +
                         Waits(21000, 1000) +
                         std::vector<std::string>{"--look", "result", "--png", Picture("tc_reset_result.png"),
                                                  "--press", "Next", "--look", "end"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 5u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "ResetBaselineSensor2Msg");
  EXPECT_EQ(run.looks[1].page, "CalculatingBaselineSensor2Value");
  EXPECT_EQ(run.looks[1].message,
            L"The device is calculating the new baseline. Loop resistance: 9.75 ohms. Please wait.");
  EXPECT_FALSE(run.looks[1].nextEnabled);
  EXPECT_FALSE(run.looks[1].cancelEnabled);
  EXPECT_EQ(run.looks[3].page, "Sensor1BaselineValue");
  EXPECT_EQ(run.looks[3].message, L"The new baseline loop resistance is 9.75 ohms. Press Next.");
  EXPECT_EQ(run.looks[4].page, "DtmMethodMessage");
  EXPECT_EQ(run.looks[4].message, L"The method is complete. Press Finish to close it.");
  EXPECT_EQ(run.Writes(L"tb1_tc_resistance_snsr2_active"), (std::vector<std::string>{"1", "2"}));
  // The poll starts 5 s after the page came: no read of the record between the writes' read-back and then.
  double wroteAt = 0;
  for (const method_scenario::Service& s : run.services)
    if (s.write && s.item == L"tb1_tc_resistance_snsr2_active") wroteAt = s.seconds;
  const std::vector<long> reads = run.ReadTimes(L"tb1_tc_resistance_snsr2_tc_status", wroteAt);
  // Right after the writes the reset page reads the resistance; the rounds come from 5 s on.
  int rounds = 0;
  for (long at : reads) {
    EXPECT_TRUE(at < 1000 || at >= 5000) << at;
    rounds += at >= 5000;
  }
  EXPECT_GE(rounds, 2);
}

TEST_F(TcDiagnosticScenarioTest, AResetOfADiagnosticThatIsOffWritesNothingToIt) {
  const Scenario row{"off",
                     kResetBaselineSensor2,
                     {"--sim", "tb1_sensor_type_2=108", "--sim", "tb1_tc_resistance_snsr1_tc_status=32", "--sim",
                      "tb1_tc_resistance_snsr2_active=1"},
                     {"--press", "Next", "--look", "not running"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 1u) << run.Transcript();
  // The page that says why nothing was reset is the method's last: nobody cancelled it.
  EXPECT_EQ(run.looks[0].page, "DiagnosticNotRunningMsg");
  EXPECT_TRUE(run.looks[0].finish);
  EXPECT_TRUE(run.Writes(L"tb1_tc_resistance_snsr2_active").empty());
  EXPECT_EQ(run.looks[0].message.rfind(L"The thermocouple diagnostic of this sensor is off", 0), 0u)
      << run.Transcript();
}

TEST_F(TcDiagnosticScenarioTest, ACalculationTheDeviceHoldsEndsOnTheAbortPageAfterTenMinutes) {
  const Scenario row{"held",
                     kResetBaselineSensor2,
                     {"--sim", "tb1_sensor_type_2=108", "--sim", "tb1_tc_resistance_snsr1_tc_status=32", "--sim",
                      "tb1_tc_resistance_snsr2_active=2",
                      "--sim-baseline-hold", "2"},
                     std::vector<std::string>{"--press", "Next", "--wait", "5100", "--wait", "1000", "--wait",
                                              "598000", "--look", "still polling", "--wait", "2000", "--look",
                                              "timed out", "--png", Picture("tc_reset_timeout.png"), "--press",
                                              "Next", "--look", "stopped"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 3u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "CalculatingBaselineSensor2Value");
  EXPECT_EQ(run.looks[1].page, "AbortOnError");
  EXPECT_EQ(run.looks[1].message,
            L"The device did not finish the baseline calculation within 10 minutes. The method was stopped.");
  EXPECT_EQ(run.looks[2].page, "DtmMethodMessage");
  EXPECT_EQ(run.looks[2].message,
            L"The baseline reset was stopped. The device may still be calculating the new baseline. Press Next.");
}

}  // namespace
}  // namespace tc_diagnostic_scenario_test
