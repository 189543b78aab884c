// The program against the simulated transmitter with the device's own DTM:
// `dtmframe status` shows the device status the DTM computes from the alert
// groups and the alerts its own conditions find active; `dtmframe compare`
// runs the DTM's online compare of its data set with the device.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame/core/DiagnosisReports.h"
#include "frame/sim/FmsError.h"
#include "frame/sim/ParameterTable.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace {

using frame_test::CommandResult;
using frame_test::RunCommand;

using frame_test::Contains;

// The 31 conditions of every alert group, in the groups' order.
const char* const kConditions[] = {
    "Sensor1Failure1", "Sensor1Failure2", "Sensor1Failure3", "Sensor2Failure1", "Sensor2Failure2",
    "Sensor2Failure3", "TermTempFailure1", "TermTempFailure2", "Sensor1OutOfRange", "Sensor1Degraded",
    "Sensor1TCDegraded", "Sensor2OutOfRange", "Sensor2Degraded", "Sensor2TCDegraded", "TermTempDegraded",
    "SensorDrift", "ProcessMonitoringAnomalyDetected1", "ProcessMonitoringAnomalyDetected2",
    "ProcessMonitoringAnomalyDetected3", "ProcessMonitoringAnomalyDetected4", "ProcessMonitoringAnomalyDetected5",
    "ProcessMonitoringAnomalyDetected6", "ProcessMonitoringAnomalyDetected7", "ProcessMonitoringAnomalyDetected8",
    "ProcessMonitoringAnomalyDetected9", "ProcessMonitoringAnomalyDetected10", "ProcessMonitoringAnomalyDetected11",
    "ProcessMonitoringAnomalyDetected12", "HotBackupNone", "HotBackup", "HotBackupSensor2"};

// The alert export families with the mask item each tests.
struct Family {
  const char* prefix;
  const char* mask;
};
constexpr Family kFamilies[] = {
    {"FailedAlert", "rb_fd_failed_active"},
    {"OffspecAlert", "rb_fd_offspec_active"},
    {"MaintAlert", "rb_fd_maint_active"},
    {"CheckAlert", "rb_fd_check_active"},
};

// Every group bit the conditions test.
constexpr const char* kAllGroupBits = "0x1E6";
// Detailed-status bit of Sensor1Failure1 (group bit 0x100).
constexpr const char* kSensor1Open = "0x40";
// Detailed-status bit of an active hot backup.
constexpr const char* kHotBackupActive = "0x200000";

class DiagnosisProgramTest : public frame_test::DeviceProjectTest {
 protected:

  // Each run with a new device that has just the given values.
  CommandResult Run(const std::string& command, const std::vector<std::string>& sims) {
    std::vector<std::string> args{command, project_, "--sim-reset"};
    for (const std::string& sim : sims) {
      args.push_back("--sim");
      args.push_back(sim);
    }
    return RunCommand(args);
  }

};

// ---------------------------------------------------------------------------
// dtmframe status
// ---------------------------------------------------------------------------

struct StatusSeed {
  const char* name;
  std::vector<std::string> sims;
  const char* statusLine;
  const char* documentLine;
};

TEST_F(DiagnosisProgramTest, DeviceStatusIsTheMostSevereActiveGroup) {
  const std::string open = std::string("tb1_sensr_detailed_status=") + kSensor1Open;
  const StatusSeed seeds[] = {
      {"no alert", {}, "Device status: 0 (Good)\n", "statusFlag = ok, deviceInitiatedCommunication = 1"},
      {"group bit without its detail", {"rb_fd_failed_active=0x100"}, "Device status: 0 (Good)\n",
       "statusFlag = ok"},
      {"failed", {"rb_fd_failed_active=0x100", open}, "Device status: 1 (Failure)\n",
       "statusFlag = error, deviceInitiatedCommunication = 1"},
      {"out of spec", {"rb_fd_offspec_active=0x100", open}, "Device status: 2 (Out of Spec)\n", "statusFlag = error"},
      {"maintenance", {"rb_fd_maint_active=0x100", open}, "Device status: 3 (Maintenance Required)\n",
       "statusFlag = error"},
      {"advisory", {"rb_fd_check_active=0x100", open}, "Device status: 4 (Function Check)\n", "statusFlag = error"},
      {"failed wins over advisory", {"rb_fd_check_active=0x100", "rb_fd_failed_active=0x100", open},
       "Device status: 1 (Failure)\n", "statusFlag = error"},
      {"out of spec wins over maintenance", {"rb_fd_maint_active=0x100", "rb_fd_offspec_active=0x100", open},
       "Device status: 2 (Out of Spec)\n", "statusFlag = error"},
  };
  for (const StatusSeed& seed : seeds) {
    SCOPED_TRACE(seed.name);
    CommandResult result = Run("status", seed.sims);
    EXPECT_EQ(result.code, 0) << result.out << result.err;
    EXPECT_TRUE(Contains(result.out, seed.statusLine)) << result.out;
    EXPECT_TRUE(Contains(result.out, std::string("Device status document: ") + seed.documentLine)) << result.out;
  }
}

TEST_F(DiagnosisProgramTest, ActiveAlertsAreListedUnderTheirGroup) {
  CommandResult result = Run("status", {"rb_fd_maint_active=0x100", std::string("tb1_sensr_detailed_status=") +
                                                                        kSensor1Open});
  ASSERT_EQ(result.code, 0) << result.out << result.err;
  EXPECT_TRUE(Contains(result.out,
                       "  alertOOS (device status 2): none\n"
                       "  alertMaintenance (device status 3):\n"
                       "    MaintAlertSensor1Failure1 (Sensor 1 Open)\n"
                       "      Recommended action: Check the sensor 1 wiring and connections; replace the sensor if it "
                       "is damaged.\n"
                       "  alertAdvisory (device status 4): none\n"))
      << result.out;
}

// An alert whose condition is an item of its own (the calibration error bit
// of the detailed status) is listed and counts like the others.
TEST_F(DiagnosisProgramTest, AnItemAlertIsListedAndSetsTheDeviceStatus) {
  CommandResult result = Run("status", {"tb1_sensr_detailed_status=0x2"});
  ASSERT_EQ(result.code, 0) << result.out << result.err;
  EXPECT_TRUE(Contains(result.out, "Device status: 3 (Maintenance Required)\n")) << result.out;
  EXPECT_TRUE(Contains(result.out,
                       "  alertMaintenance (device status 3):\n    MaintAlertCalibrationError (Calibration Error)\n"))
      << result.out;
  EXPECT_FALSE(Contains(result.out, "cannot evaluate")) << result.out;
}

TEST_F(DiagnosisProgramTest, SimulationActivatesEveryConditionButHotBackupNone) {
  std::vector<std::string> sims{"rb_simulate_enable_disable=2",
                                std::string("tb1_sensr_detailed_status=") + kHotBackupActive};
  for (const Family& family : kFamilies) sims.push_back(std::string(family.mask) + "=" + kAllGroupBits);
  CommandResult result = Run("status", sims);
  ASSERT_EQ(result.code, 0) << result.out << result.err;
  for (const Family& family : kFamilies) {
    for (const char* condition : kConditions) {
      const std::string line = std::string("    ") + family.prefix + condition + " (";
      const bool expected = std::string(condition) != "HotBackupNone";
      EXPECT_EQ(Contains(result.out, line), expected) << family.prefix << condition << "\n" << result.out;
    }
  }
  EXPECT_TRUE(Contains(result.out, "Device status: 1 (Failure)\n")) << result.out;

  // The same device with simulation off: the masks alone activate nothing
  // whose detail is not set.
  sims[0] = "rb_simulate_enable_disable=1";
  CommandResult off = Run("status", sims);
  ASSERT_EQ(off.code, 0) << off.out << off.err;
  for (const Family& family : kFamilies) {
    EXPECT_FALSE(Contains(off.out, std::string("    ") + family.prefix + "Sensor1Failure1 (")) << off.out;
    EXPECT_FALSE(Contains(off.out, std::string("    ") + family.prefix + "ProcessMonitoringAnomalyDetected1 ("))
        << off.out;
  }
}

// A condition simulated on the device while its simulation is enabled (the
// jumper and the switch, as the simulation method leaves them) is active in
// each category whose map selects it, and the DTM reports it as it would the
// device's own; the same device with simulation off shows its own, none.
TEST_F(DiagnosisProgramTest, ASimulatedConditionIsReportedWhileSimulationIsEnabled) {
  std::vector<std::string> sims{"rb_simulate_enable_disable=2", "rb_block_err_3=1",
                                "rb_fd_simulate_value=0x100",  // a primary value failure
                                "rb_fd_failed_map=0x100", "rb_fd_maint_map=0x40"};
  CommandResult on = Run("status", sims);
  ASSERT_EQ(on.code, 0) << on.out << on.err;
  EXPECT_TRUE(Contains(on.out, "Device status: 1 (Failure)\n")) << on.out;
  EXPECT_TRUE(Contains(on.out, "    FailedAlertSensor1Failure1 (")) << on.out;
  EXPECT_TRUE(Contains(on.out, "    FailedAlertSensor2Failure3 (")) << on.out;
  EXPECT_FALSE(Contains(on.out, "    MaintAlert")) << on.out;
  EXPECT_TRUE(Contains(on.out, "Device status document: statusFlag = error")) << on.out;

  sims[0] = "rb_simulate_enable_disable=1";
  CommandResult off = Run("status", sims);
  ASSERT_EQ(off.code, 0) << off.out << off.err;
  EXPECT_TRUE(Contains(off.out, "Device status: 0 (Good)\n")) << off.out;
  EXPECT_FALSE(Contains(off.out, "    FailedAlertSensor1Failure1 (")) << off.out;
}

// A session the test can shape after the device went online.
class DiagnosisSessionTest : public DiagnosisProgramTest {
 protected:
  struct Session {
    frame::cmd::Arguments arguments;
    std::ostringstream out, err;
    std::unique_ptr<frame::cmd::OnlineSession> session;
  };
  std::unique_ptr<Session> Online() {
    auto s = std::make_unique<Session>();
    s->arguments.positional = {project_};
    s->session = std::make_unique<frame::cmd::OnlineSession>(s->arguments, s->out, s->err);
    EXPECT_TRUE(s->session->Open(project_)) << s->err.str();
    EXPECT_TRUE(s->session->Connect()) << s->err.str();
    return s;
  }
  void FailReads(frame::cmd::OnlineSession& session, const wchar_t* item) {
    const frame::sim::ItemSpec* spec = session.Transmitter().Table().Item(item);
    ASSERT_NE(spec, nullptr) << platform::Narrow(item);
    session.Transmitter().InjectError(spec->index, frame::sim::fms::ObjectAccessDenied());
  }
};

TEST_F(DiagnosisSessionTest, AFailedAlertInputReadNeverReportsAHealthyDevice) {
  const wchar_t* inputs[] = {L"rb_fd_failed_active", L"rb_fd_check_active", L"tb1_sensr_detailed_status",
                             L"rb_simulate_enable_disable"};
  for (const wchar_t* input : inputs) {
    SCOPED_TRACE(platform::Narrow(input));
    std::unique_ptr<Session> s = Online();
    if (HasFailure()) return;
    FailReads(*s->session, input);
    const int code = frame::cmd::ReportDeviceStatus(*s->session);
    const std::string out = s->out.str();
    EXPECT_NE(code, frame::cmd::kOk) << out;
    EXPECT_FALSE(Contains(out, "Device status: 0")) << out;
    EXPECT_TRUE(Contains(out, "Device status document: statusFlag = error")) << out << s->err.str();
    EXPECT_FALSE(s->err.str().empty());
    s->session->Finish(code);
  }
}

// ---------------------------------------------------------------------------
// dtmframe compare
// ---------------------------------------------------------------------------

TEST_F(DiagnosisSessionTest, CompareFindsEqualityAChangedFloatOrTheCommunicationError) {
  CommandResult uploaded = RunCommand({"upload", project_});
  ASSERT_EQ(uploaded.code, 0) << uploaded.out << uploaded.err;

  CommandResult equal = Run("compare", {});
  EXPECT_EQ(equal.code, 0) << equal.out << equal.err;
  EXPECT_TRUE(Contains(equal.out, "Compare: equal\n")) << equal.out;

  struct Case {
    std::string sim;
    const char* line;
  };
  const Case cases[] = {
      // in the item's display format with its unit
      {"tb1_primary_value_range_1_eu_100_r_1=77.5",
       "Compare: tb1_primary_value_range_1_eu_100_r_1 (Primary value range 1 eu 100 r 1): project 850.00 degC, "
       "device 77.50 degC\n"},
      // a difference the display format hides: also the values as compared
      {"tb1_primary_value_range_1_eu_100_r_1=850.0001",
       "Compare: tb1_primary_value_range_1_eu_100_r_1 (Primary value range 1 eu 100 r 1): project 850.00 degC, "
       "device 850.00 degC (850 and 850.0001)\n"},
      // Not a number, as every message spells it.
      {"tb1_primary_value_range_1_eu_100_r_1=NaN",
       "Compare: tb1_primary_value_range_1_eu_100_r_1 (Primary value range 1 eu 100 r 1): project 850.00 degC, "
       "device NaN degC\n"},
      {"rb_tag_desc=Changed", "Compare: rb_tag_desc (Tag desc): project (empty), device Changed\n"},
      // A value that no float tells from the project's is none.
      {"tb1_primary_value_range_1_eu_100_r_1=850.00001", "Compare: equal\n"},
      // A sensor's trim the project never changed is the device's own: the
      // download leaves it as the device holds it, so it is no difference.
      {"tb1_cal_point_hi_1=77.5", "Compare: equal\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sim);
    CommandResult result = Run("compare", {c.sim});
    const bool equal = std::string(c.line) == "Compare: equal\n";
    EXPECT_EQ(result.code, equal ? 0 : 1) << result.out << result.err;
    EXPECT_TRUE(Contains(result.out, c.line)) << result.out;
    EXPECT_EQ(Contains(result.err, "differs from the DTM's data set"), !equal) << result.err;
  }

  std::unique_ptr<Session> s = Online();
  if (HasFailure()) return;
  // A failed read of an item the compare reads (one a download writes).
  FailReads(*s->session, L"rb_tag_desc");
  const int code = frame::cmd::ReportCompare(*s->session);
  EXPECT_EQ(code, frame::cmd::kFailed);
  EXPECT_TRUE(Contains(s->out.str(),
                       "Compare: communication error unknownError (communication error data exchange not possible)\n"))
      << s->out.str();
  EXPECT_TRUE(Contains(s->err.str(), "could not be compared")) << s->err.str();
  s->session->Finish(code);
}

}  // namespace
