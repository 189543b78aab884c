// The sensor drift alert method (function 10400) run by `dtmframe method`
// against the simulated transmitter (label scenario): the settings written
// with the transducer block out of service and its return to Auto, and a
// threshold the device refuses, answered with the limit that applies.
#include <string>
#include <vector>

#include "tests/device/methods/MethodPictures.h"
#include "tests/device/methods/MethodScenario.h"

namespace driftalert_scenario_test {
namespace {

using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::operator+;

constexpr int kDriftAlert = 10400;

using method_test::Picture;

// The start page, the block out of service, alert mode 2 (Alert).
std::vector<std::string> ToTheThreshold() {
  return {"--look", "start", "--press", "Next", "--look", "out of service", "--press", "Next", "--wait", "1000",
          "--set",  "tb1_drift_alert=2", "--png", Picture("drift_alert_mode.png"), "--press", "Next"};
}

class DriftAlertScenarioTest : public method_scenario::MethodScenarioTest {};

TEST_F(DriftAlertScenarioTest, TheSettingsAreWrittenOutOfServiceAndTheBlockReturnsToAuto) {
  const Scenario row{"drift alert",
                     kDriftAlert,
                     {},
                     ToTheThreshold() + std::vector<std::string>{"--look", "threshold", "--set",
                                                                 "tb1_drift_alert_thresh=5", "--png",
                                                                 Picture("drift_alert_threshold.png"), "--press",
                                                                 "Next", "--look", "damping", "--set",
                                                                 "tb1_drift_alert_damping=2.0", "--png",
                                                                 Picture("drift_alert_damping.png"), "--press",
                                                                 "Next", "--look", "returning", "--wait", "6100",
                                                                 "--look", "end"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 6u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "SensorDriftDiagnostic");
  EXPECT_EQ(run.looks[1].page, "ChangeToOOSModeSensorDriftAlert");
  EXPECT_EQ(run.looks[2].page, "EnterSensorDriftAlert");
  EXPECT_EQ(run.looks[3].page, "EnterDriftAlertDamping");
  EXPECT_EQ(run.looks[4].page, "ReturnDeviceToAutoMode");
  EXPECT_EQ(run.looks[5].message,
            L"The method is complete. The method leaves the sensor transducer block in Auto mode. Press Finish to close "
            L"it.");
  std::vector<std::string> writes = run.AllWrites();
  // The start writes the sensors' upper values back first.
  ASSERT_GE(writes.size(), 2u) << run.Transcript();
  EXPECT_EQ(writes[0].rfind("tb1_float_Sensor1_Upper=", 0), 0u) << writes[0];
  EXPECT_EQ(writes[1].rfind("tb1_float_Sensor2_Upper=", 0), 0u) << writes[1];
  EXPECT_EQ(std::vector<std::string>(writes.begin() + 2, writes.end()),
            (std::vector<std::string>{"tb1_mode_blk_target=128", "tb1_drift_alert=2", "tb1_drift_alert_thresh=5",
                                      "tb1_drift_alert_damping=2", "tb1_mode_blk_target=8"}))
      << run.Transcript();
  EXPECT_FALSE(run.Logged("WriteItem Failed"));
  EXPECT_FALSE(run.Logged("ReadItem Failed"));
}

// A threshold out of its range is refused on its page, as the other methods
// refuse an entry out of range: the message names the limit that applies,
// the end of the differential range or the threshold's own upper limit (100)
// when that is lower, and nothing is sent to the device.
struct RefusedThreshold {
  std::vector<std::string> device;
  std::string threshold;
  std::wstring limit;   // in the message
  std::wstring wrong;   // a limit that does not apply
};

TEST_F(DriftAlertScenarioTest, ARefusedThresholdIsAnsweredWithTheLimitThatApplies) {
  const RefusedThreshold cases[] = {
      {{"--sim-reset", "--sim", "tb1_differential_config_range_eu_100_r_1=20"}, "30", L"from 0 to 20.00.", L"100.00"},
      {{"--sim-reset"}, "150", L"from 0 to 100.00.", L"850.00"},
  };
  for (const RefusedThreshold& c : cases) {
    SCOPED_TRACE(c.threshold);
    const Scenario row{"threshold refused",
                       kDriftAlert,
                       c.device,
                       ToTheThreshold() + std::vector<std::string>{"--set", "tb1_drift_alert_thresh=" + c.threshold,
                                                                   "--press", "Next", "--look", "refused", "--png",
                                                                   Picture("drift_alert_threshold_refused.png"),
                                                                   "--press", "Next", "--look", "again"}};
    const Outcome run = Run(row);
    ASSERT_EQ(run.code, 0) << run.Transcript();
    ASSERT_EQ(run.looks.size(), 4u) << run.Transcript();
    EXPECT_EQ(run.looks[2].page, "DtmMethodMessage");
    EXPECT_NE(run.looks[2].message.find(c.limit), std::wstring::npos) << platform::Narrow(run.looks[2].message);
    EXPECT_EQ(run.looks[2].message.find(c.wrong), std::wstring::npos) << platform::Narrow(run.looks[2].message);
    EXPECT_EQ(run.looks[3].page, "EnterSensorDriftAlert");
    for (const std::string& write : run.AllWrites())
      EXPECT_NE(write.rfind("tb1_drift_alert_thresh=", 0), 0u) << run.Transcript();
    // Nothing after the alert mode was written but what the method host's
    // abort path made when the command ended: the alert mode put back as
    // found, then the return to Auto.
    const std::vector<std::string> writes = run.AllWrites();
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(writes[writes.size() - 3], "tb1_drift_alert=2") << run.Transcript();
    EXPECT_EQ(writes[writes.size() - 2], "tb1_drift_alert=1") << run.Transcript();
    EXPECT_EQ(writes.back(), "tb1_mode_blk_target=8") << run.Transcript();
  }
}

// The damping entry takes 0 or 0.5 to 32 s, as its page states ("(0, or 0.5
// to 32 s)"; narrower than `write`, which takes 3e-21 and 0.3 for the item): a value outside it
// is refused once on the method's message page, which names the field, and
// never written; a value inside it is written as entered.
TEST_F(DriftAlertScenarioTest, TheDampingEntryTakesTheRangeItsPageStatesAndARefusalNamesTheField) {
  struct Row {
    std::string value;
    bool taken;
  };
  const Row rows[] = {{"3e-21", false}, {"0.3", false}, {"32.5", false}, {"0", true}, {"0.5", true}, {"32", true}};
  const std::wstring refusal =
      L"Drift alert damping: the damping must be 0 or from 0.5 to 32 seconds. Press Next to enter it again.";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    const Scenario scenario{"damping " + row.value, kDriftAlert, {"--sim-reset"},
                            ToTheThreshold() + std::vector<std::string>{"--set", "tb1_drift_alert_thresh=5", "--press",
                                                                        "Next", "--look", "damping", "--set",
                                                                        "tb1_drift_alert_damping=" + row.value, "--press",
                                                                        "Next", "--look", "after"}};
    const Outcome run = Run(scenario);
    ASSERT_EQ(run.looks.size(), 4u) << run.Transcript();
    EXPECT_EQ(run.looks[2].page, "EnterDriftAlertDamping") << run.Transcript();
    // The method's writes of the damping (the give-up at the command's end may put the found one back after them).
    std::vector<std::string> written;
    for (const std::string& write : run.AllWrites())
      if (write.rfind("tb1_drift_alert_damping=", 0) == 0) written.push_back(write.substr(write.find('=') + 1));
    if (row.taken) {
      EXPECT_EQ(run.looks[3].page, "ReturnDeviceToAutoMode") << run.Transcript();
      ASSERT_FALSE(written.empty()) << run.Transcript();
      EXPECT_EQ(std::stod(written.front()), std::stod(row.value)) << run.Transcript();
    } else {
      EXPECT_EQ(run.looks[3].page, "DtmMethodMessage") << run.Transcript();
      EXPECT_EQ(run.looks[3].message, refusal) << platform::Narrow(run.looks[3].message);
      for (const std::string& value : written) EXPECT_NE(std::stod(value), std::stod(row.value)) << run.Transcript();
      EXPECT_EQ(run.out.find("Dialog \"Warning\""), std::string::npos) << run.Transcript();
    }
  }
}

}  // namespace
}  // namespace driftalert_scenario_test
