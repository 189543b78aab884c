// Every way a method ends, run by `dtmframe method` against the simulated
// transmitter with the device's own DTM, held against the outcome record the
// method's wizard reports, the command's exit code and the last page the
// method shows: its Finish, the user's own Exit, a Cancel on each kind of
// page (of the way forward, an entry after a write, a wait page, the way-out
// mode choice - whose Cancel is disabled - and an abort page), a stop, a
// COM error in a page's code, the method given up, and a record the DTM
// dropped. The exit code follows the record as the README says: a failure
// met, a change without effect or a found value not taken back fails the
// command, and so does a method whose record cannot be found; a Cancel, the
// user's Exit and a Finish with the device as found do not. The device is
// read back in a new process.
#include <string>
#include <vector>

#include "frame/core/Frame.h"
#include "interfaces/GenericDtm.h"
#include "tests/device/methods/MethodScenario.h"

namespace method_record_scenario_test {
namespace {

using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::WalkInput;
using method_scenario::operator+;
using Steps = std::vector<std::string>;

// "--unbind-control ID": the control ID of the shown page loses its id, so
// that the page's code finds no control of that id and raises a COM error.
bool UnbindControlStep(const frame::UserStep& step, frame::UserStepContext& context, std::string* error) {
  CPropertyPage* page = method_scenario::detail::ShownPage(context);
  HWND control = page != nullptr ? ::GetDlgItem(page->m_hWnd, std::stoi(step.value)) : nullptr;
  if (control == nullptr) {
    if (error != nullptr) *error = "--unbind-control: the shown page has no control " + step.value;
    return false;
  }
  ::SetWindowLongPtrW(control, GWLP_ID, 9999);
  return true;
}

// "--drop-records COUNT": the DTM takes COUNT records of other methods, as
// after that many further methods: it keeps the records of its last methods
// only, so the running method's record is dropped.
bool DropRecordsStep(const frame::UserStep& step, frame::UserStepContext& context, std::string* error) {
  const int count = std::stoi(step.value);
  for (const auto& instance : context.frame.Instances()) {
    const com::ComPtr<IGenericDtm> dtm = instance->As<IGenericDtm>();
    for (int i = 0; dtm && i < count; ++i) {
      const com::Variant text = com::Variant::Str(MethodOutcomeText(MethodOutcome{}));
      VARIANT_BOOL taken = VARIANT_FALSE;
      const std::wstring key = kMethodOutcomeKeyPrefix + std::wstring(L"{another method ") + std::to_wstring(i) + L"}";
      if (FAILED(dtm->SetApplicationData(com::Bstr(key).get(), text.raw(), &taken)) || taken != VARIANT_TRUE) {
        if (error != nullptr) *error = "--drop-records: the DTM took no record";
        return false;
      }
    }
  }
  return true;
}

// "--choice-caption NAME": prints the caption of the shown page's first mode
// choice (radio 3023) as "NAME: CAPTION".
bool ChoiceCaptionStep(const frame::UserStep& step, frame::UserStepContext& context, std::string* error) {
  CPropertyPage* page = method_scenario::detail::ShownPage(context);
  HWND radio = page != nullptr ? ::GetDlgItem(page->m_hWnd, 3023) : nullptr;
  if (radio == nullptr) {
    if (error != nullptr) *error = "--choice-caption: the shown page has no mode choice";
    return false;
  }
  wchar_t caption[128] = {};
  ::GetWindowTextW(radio, caption, 127);
  context.out << step.value << ": " << platform::Narrow(caption) << "\n";
  return true;
}

// How the row's record reads at the last page a look saw.
enum class Record {
  kComplete,   // at its end, nothing cancelled, stopped or failed
  kEndedAsChosen,  // at its end after the user's own Exit, nothing failed
  kCancelled,  // at its end, cancelled by the user, no failure
  kStoppedCancelled,  // at its end, stopped by a failed step, then cancelled on its abort page
  kStopped,    // at its end, stopped by a failed step
  kFault,      // at its end, stopped by a fault that names no item
  kNone,       // no last page was looked at (the steps ended before it): not checked
};

struct Row {
  std::string name;
  int functionId = 0;
  Steps device;
  Steps steps;
  std::vector<WalkInput> inputs;
  int code = 0;
  std::string line;          // what the command's error output says ("" nothing but the steps' own)
  Record record = Record::kNone;
  std::wstring lastPage;     // how the last page begins ("" not checked)
  std::vector<std::string> asFound;  // read back as they were before the run
};

class MethodRecordTest : public method_scenario::WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    frame::AddUserStepOption(
        {"--unbind-control", "ID", "the shown page loses its control ID (tests)", UnbindControlStep, {}});
    frame::AddUserStepOption(
        {"--drop-records", "COUNT", "the DTM takes COUNT records of other methods (tests)", DropRecordsStep, {}});
    frame::AddUserStepOption(
        {"--choice-caption", "NAME", "print the caption of the page's first mode choice (tests)", ChoiceCaptionStep, {}});
  }

  void Check(const Row& row) {
    SCOPED_TRACE(row.name);
    const Steps setUp = Steps{"--sim-reset"} + row.device;
    const std::vector<std::string> found = row.asFound.empty() ? std::vector<std::string>() : ReadLines(row.asFound, setUp);
    const Outcome run = RunWalk(Scenario{row.name, row.functionId, setUp, row.steps}, row.inputs);
    EXPECT_EQ(run.exitCode, row.code) << run.Transcript();
    if (row.line.empty()) {
      EXPECT_EQ(run.err.find("dtmframe: method "), std::string::npos) << run.Transcript();
    } else {
      EXPECT_NE(run.err.find(row.line), std::string::npos) << run.Transcript();
    }
    if (row.record != Record::kNone) {
      ASSERT_FALSE(run.looks.empty()) << run.Transcript();
      const method_scenario::Look& last = run.looks.back();
      EXPECT_TRUE(last.finish) << run.Transcript();
      ASSERT_TRUE(last.outcome.has_value()) << "no record at the last page\n" << run.Transcript();
      const MethodOutcome& record = *last.outcome;
      const std::string text = platform::Narrow(MethodOutcomeText(record));
      // A stop says how the method ended, also after a Cancel on the page that said it.
      const bool stopped = row.record == Record::kStopped || row.record == Record::kFault ||
                           row.record == Record::kStoppedCancelled;
      const MethodEnd end = stopped                                 ? MethodEnd::kStopped
                            : row.record == Record::kCancelled      ? MethodEnd::kCancelledAsFound
                            : row.record == Record::kEndedAsChosen ? MethodEnd::kEndedAsChosen
                                                                    : MethodEnd::kComplete;
      EXPECT_EQ(MethodEndName(record.end), MethodEndName(end)) << text;
      EXPECT_EQ(!record.faults.empty(), row.record == Record::kFault) << text;
      EXPECT_EQ(record.FailsCommand(), row.record == Record::kStopped || row.record == Record::kFault ||
                                           row.record == Record::kStoppedCancelled)
          << text;
      if (!row.lastPage.empty()) {
        EXPECT_EQ(last.message.rfind(row.lastPage, 0), 0u) << platform::Narrow(last.message);
      }
    }
    if (!row.asFound.empty()) {
      EXPECT_EQ(ReadLines(row.asFound), found) << run.Transcript();
    }
  }
};

const std::vector<WalkInput> kMinMax = {{"ConfigureMinMaxTrackingValue", -1, {"--set", "tb1_minmax_track_enable=0"}}};
// The drift alert out of service and switched on, its threshold 5 taken: on its damping.
const Steps kDriftToDamping = {"--press", "Next", "--press", "Next", "--wait", "1000", "--set", "tb1_drift_alert=2",
                               "--press", "Next", "--set", "tb1_drift_alert_thresh=5", "--press", "Next", "--look",
                               "damping"};
const std::vector<std::string> kDrift = {"tb1_drift_alert", "tb1_drift_alert_thresh", "tb1_drift_alert_damping",
                                         "tb1_mode_blk_target"};
const std::vector<std::string> kTb1Mode = {"tb1_mode_blk_target", "tb1_mode_blk_actual"};
// SPM on and running on channel 1: its Exit leaves the configuration as found.
const Steps kSpmRunning = {"--sim", "tb3_spm_active=255", "--sim", "tb3_spm1_block_type=257", "--sim",
                           "tb3_spm1_param_index=8", "--sim", "tb3_spm1_user_command=2"};

TEST_F(MethodRecordTest, EveryWayAMethodEndsGivesTheRecordTheExitCodeAndTheLastPageTheReadmeStates) {
  const std::vector<Row> rows = {
      {"Finish: every step done", 4025, {}, {"--next-page", "40", "--look", "end"}, kMinMax, 0, "", Record::kComplete,
       method_scenario::kComplete, {"tb1_mode_blk_target"}},
      {"the user's own Exit", 10200, kSpmRunning,
       {"--wait", "23000", "--press", "3044", "--press", "Next", "--press", "3050", "--press", "Next", "--press",
        "Exit", "--press", "Next", "--look", "end"},
       {}, 0, "", Record::kEndedAsChosen, L"Exiting without changing the configuration", {"tb3_spm_active",
       "tb3_spm1_block_type", "tb3_spm1_param_index"}},
      {"Cancel on a page of the way forward", 5000, {}, {"--press", "Cancel", "--end", "end"}, {}, 0, "",
       Record::kCancelled, method_scenario::kCancelled, {"tb1_mode_blk_target", "tb1_sensor_type_1"}},
      {"Cancel on an entry page after a write", 10400, {}, kDriftToDamping + Steps{"--press", "Cancel", "--end", "end"},
       {}, 0, "", Record::kCancelled, method_scenario::kCancelled, kDrift},
      {"Cancel on a wait page", 1100, {}, {"--press", "Next", "--press", "Cancel", "--end", "end"}, {}, 0, "",
       Record::kCancelled, method_scenario::kCancelled, {"tb1_sensor_type_1"}},
      // The mode choice's Cancel is disabled: the step fails, and the give-up takes the choice it proposes.
      {"Cancel on the way-out mode choice", 10000, {"--sim", "ai2_channel_enum_AI=13"},
       {"--press", "Next", "--wait", "1000", "--press", "No", "--press", "Next", "--press", "Next", "--press",
        "Cancel"},
       {}, 1, "the button Cancel is disabled", Record::kNone, L"", kTb1Mode},
      {"Cancel on an abort page", 1048, {"--sim-refuse", "rb_restart"},
       {"--press", "Next", "--press", "Next", "--press", "Next", "--look", "failure", "--press", "Cancel", "--end",
        "end"},
       {}, 1, "did not complete: it stopped: the device refused or did not answer a read or write of Restart "
              "(rb_restart)",
       Record::kStoppedCancelled, method_scenario::kStopped, {"rb_restart"}},
      // The way out finds the block in Auto: it writes nothing and moves on by itself.
      {"a stop: the block refused Out of Service", 4030, {"--sim-refuse", "tb1_mode_blk_target"},
       {"--press", "Next", "--press", "Next", "--wait", "2500", "--end", "end"}, {}, 1,
       "did not complete: it stopped", Record::kStopped, method_scenario::kStopped, kTb1Mode},
      // The threshold page's code finds no entry box: a COM error stops the method, and its way out runs.
      {"a COM error in a page's code", 10400, {},
       {"--press", "Next", "--press", "Next", "--wait", "1000", "--set", "tb1_drift_alert=2", "--press", "Next",
        "--unbind-control", "2109", "--press", "Next", "--look", "fault", "--end", "end"},
       {}, 1, "did not complete: it stopped: an error in the code of its page EnterSensorDriftAlert", Record::kFault,
       method_scenario::kStopped, kDrift},
      {"given up on the way forward", 1100, {}, {"--look", "confirm"}, {}, 0, "", Record::kNone, L"",
       {"tb1_mode_blk_target", "tb1_mode_blk_actual"}},
      // The DTM keeps the records of its last 32 methods: 32 more drop this one's.
      {"a record the DTM dropped", 4025, {}, {"--next-page", "40", "--look", "end", "--drop-records", "32"}, kMinMax, 1,
       "left no record of how it went", Record::kNone, L"", {}},
  };
  for (const Row& row : rows) Check(row);
}

// The page a COM error stops the method on says so, before the way out runs.
TEST_F(MethodRecordTest, TheAbortPageSaysThatAnErrorInThePagesCodeStoppedTheMethod) {
  const Outcome run = RunWalk(
      Scenario{"a COM error in a page's code", 10400, {"--sim-reset"},
               {"--press", "Next", "--press", "Next", "--wait", "1000", "--set", "tb1_drift_alert=2", "--press", "Next",
                "--unbind-control", "2109", "--press", "Next", "--look", "fault"}},
      {});
  ASSERT_EQ(run.looks.size(), 1u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "AbortOnError") << run.Transcript();
  EXPECT_EQ(run.looks[0].message,
            L"The method was stopped: an error in the method's own program code stopped it.")
      << run.Transcript();
  EXPECT_TRUE(run.looks[0].nextEnabled) << "its Next leads on along the way out\n" << run.Transcript();
  EXPECT_TRUE(run.looks[0].outcome && run.looks[0].outcome->end == MethodEnd::kStopping)
      << run.Transcript();
  EXPECT_TRUE(run.Logged("EnterSensorDriftAlert::OnBtnOk failed: COM error")) << run.Transcript();
}

// What the walks enter on the way to each method's end.
const std::vector<WalkInput> kOffset = {{"SetRTD2WireOffsetValue", -1, {"--set", "local_offsetValue=12.5"}},
                                        {"SetRTD2WireOffset", 1, {"--press", "Exit"}}};
const std::vector<WalkInput> kRestore = {
    {"EnterCalibratationPersonFactory", -1, {"--set", "tb1_sensor_cal_who_vis_1=J. SMITH"}},
    {"EnterCalLocFactory", -1, {"--set", "tb1_sensor_cal_loc_vis_1=LAB 2"}}};
const std::vector<WalkInput>& kTrim = method_scenario::kLowerTrimWalk;
const std::vector<WalkInput> kDriftAlert = {{"ChooseSensorDriftAlert", -1, {"--set", "tb1_drift_alert=2"}},
                                            {"EnterSensorDriftAlert", -1, {"--set", "tb1_drift_alert_thresh=5"}},
                                            {"EnterDriftAlertDamping", -1, {"--set", "tb1_drift_alert_damping=2"}}};

// Each method that takes the sensor transducer block out of service, walked
// to its end with the device refusing the block's return to Auto: the
// command fails naming the block's mode as not taken back, the block reads
// back Out of Service in a new process, and the last page says that it
// could not be returned to Auto mode.
TEST_F(MethodRecordTest, AReturnToAutoTheDeviceRefusesIsNamedOnTheLastPage) {
  const std::wstring notReturned =
      L"Warning: the sensor transducer block could not be returned to Auto mode. Return it to Auto before the loop "
      L"goes back to automatic control.";
  const Steps refused = {"--sim-refuse", "tb1_mode_blk_target=8"};
  const Steps trimDevice = {"--sim", "tb1_sensor_cal_method_1=104", "--sim", "tb1_cal_unit_1=1002", "--sim",
                            "tb1_sensor_type_2=128"};
  struct Case {
    const char* name;
    int functionId;
    Steps device;
    std::vector<WalkInput> inputs;
  };
  const Case cases[] = {
      {"2-wire offset", 4030, refused, kOffset},
      {"factory calibration restore", 3160, refused + Steps{"--sim", "tb1_sensor_cal_method_1=104"}, kRestore},
      {"min/max tracking", 4025, refused, kMinMax},
      {"sensor trim", 10100, refused + trimDevice, kTrim},
      {"drift alert", 10400, refused, kDriftAlert},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadLines({"tb1_mode_blk_target"}, Steps{"--sim-reset"} + c.device);
    const Outcome run = RunWalk(
        Scenario{c.name, c.functionId, Steps{"--sim-reset"} + c.device, {"--next-page", "40", "--look", "end"}},
        c.inputs);
    EXPECT_EQ(run.exitCode, 1) << run.Transcript();
    EXPECT_NE(run.err.find("the device did not take back the value found for the target mode of the sensor transducer block (tb1_mode_blk_target)"),
              std::string::npos)
        << run.Transcript();
    ASSERT_FALSE(run.looks.empty()) << run.Transcript();
    EXPECT_TRUE(run.looks.back().finish) << run.Transcript();
    EXPECT_NE(run.looks.back().message.find(notReturned), std::wstring::npos) << run.Transcript();
    EXPECT_EQ(run.looks.back().message.find(L"was returned to Auto mode"), std::wstring::npos) << run.Transcript();
    const std::vector<std::string> back = ReadLines({"tb1_mode_blk_target"});
    EXPECT_NE(back[0].find("= Out of Service"), std::string::npos) << back[0];
  }
}

// The way-out mode choice of a block found in Manual returns it to Manual:
// its first choice says so (one found in Auto keeps the page's own text),
// and its Cancel is disabled.
TEST_F(MethodRecordTest, TheWayOutModeChoiceNamesTheModeItReturnsTheBlockTo) {
  const Steps toChoice = {"--press", "2207", "--press", "Next", "--press", "Next", "--wait", "1000", "--set",
                          "tb1_sensor_type_1=129", "--press", "Next", "--set", "tb1_sensor_connection_1=2", "--press",
                          "Next", "--press", "Next", "--look", "choice", "--choice-caption", "first choice"};
  struct Case {
    const char* name;
    Steps device;
    std::string caption;
  };
  const Case cases[] = {
      {"found in Auto", {}, "Return loop to Automatic control."},
      {"found in Manual", {"--sim", "tb1_mode_blk_target=16"},
       "Return loop to Manual mode, the mode it was found in."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = RunWalk(Scenario{c.name, 5000,
                                         Steps{"--sim-reset", "--sim-refuse", "tb1_sensor_connection_1"} + c.device,
                                         toChoice},
                                {});
    ASSERT_EQ(run.looks.size(), 1u) << run.Transcript();
    EXPECT_FALSE(run.looks[0].cancelEnabled) << run.Transcript();
    EXPECT_NE(run.out.find("first choice: " + c.caption + "\n"), std::string::npos) << run.Transcript();
  }
}

}  // namespace
}  // namespace method_record_scenario_test
