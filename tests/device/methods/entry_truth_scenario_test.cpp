// What a user types is written as typed or refused, run through `dtmframe`
// against the simulated transmitter (label scenario): a text longer than its
// item on a screen, on a method page and on the offline page is refused with
// the DTM's value check's reason and never reaches the device cut short; the audit
// trail names only what the device took, without the blanks a device text is
// filled with; a refusal names the field by its label; entries start from the device's value where the device holds
// the value they set, and a refused entry is named by its label.
#include <string>
#include <vector>

#include "frame/core/UserSteps.h"
#include "interfaces/DtmControls.h"
#include "platform/ui/control_host.h"
#include "tests/device/methods/MethodScenario.h"

namespace entry_truth_scenario_test {
namespace {

using frame_test::CommandResult;
using frame_test::Contains;
using frame_test::RunCommand;
using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::Waits;
using Steps = std::vector<std::string>;
using method_scenario::operator+;

// "--shown ITEM": notes the value the data controls of the shown window
// bound to ITEM show (tests), one entry per control.
std::vector<std::wstring>& Shown() {
  static std::vector<std::wstring> shown;
  return shown;
}

bool ShownStep(const frame::UserStep& step, frame::UserStepContext& context, std::string*) {
  context.settle();
  const std::wstring item = platform::Widen(step.value);
  for (HWND hwnd : frame::DescendantWindows(context.window)) {
    IUnknown* unknown = platform::ui::HostedControlUnknown(hwnd);
    com::ComPtr<IDtmControl> control;
    com::ComPtr<IDTMDataControl> data;
    if (unknown == nullptr || FAILED(unknown->QueryInterface(uuidof<IDtmControl>(), control.OutVoid())) ||
        FAILED(unknown->QueryInterface(uuidof<IDTMDataControl>(), data.OutVoid())))
      continue;
    com::Bstr name;
    control->get_Name(name.Out());
    if (name.str() != item) continue;
    com::Variant value;
    data->get_Value(value.Out());
    com::Variant text;
    Shown().push_back(SUCCEEDED(VariantChangeType(text.Out(), value.get(), 0, VT_BSTR)) ? com::BstrToWString(text.raw().bstrVal) : L"?");
  }
  return true;
}

class EntryTruthScenarioTest : public method_scenario::MethodScenarioTest {
 protected:
  void SetUp() override {
    method_scenario::MethodScenarioTest::SetUp();
    frame::AddUserStepOption({"--shown", "ITEM", "note what the controls of an item show (tests)", ShownStep, {}});
    Shown().clear();
  }

  // The audit-trail lines of a run's output ("event: OnAuditTrailEvent ...").
  static std::vector<std::string> AuditLines(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while ((at = out.find("OnAuditTrailEvent", at)) != std::string::npos) {
      const std::size_t end = out.find('\n', at);
      lines.push_back(out.substr(at, end - at));
      at = end;
    }
    return lines;
  }
};

// One way a user enters a text: the command and its steps, in which the
// over-long text is entered and applied first and an accepted one after it.
struct LongTextCase {
  std::string name;
  Steps command;  // after "dtmframe"; "P" stands for the project
  std::string item;
  std::string refusal;   // what the box that refuses it says
  std::string accepted;  // what the device holds at the end
  std::string audit;     // the audit-trail entry of the accepted text
  std::string cut;       // what the device would have held of the refused text
  bool download = false;  // the project is downloaded before the device is read
};

TEST_F(EntryTruthScenarioTest, ATextLongerThanItsItemIsRefusedAndNeverWrittenCut) {
  const std::string tag = "TOOLONG1";
  const std::string person(33, 'X');
  const std::vector<LongTextCase> cases = {
      {"screen", {"open", "P", "230", "--tab", "Custom Parameters", "--set", "tb2_custom_tag_1=" + tag, "--press",
                  "Apply", "--set", "tb2_custom_tag_1=TAG2", "--press", "Apply"},
       "tb2_custom_tag_1", "Custom tag 1: the text has 8 characters; the item holds 5\n    The value was not written.", "TAG2", "Custom tag 1:  -> TAG2", "TOOLO"},
      {"method page",
       Steps{"method", "P", "3160", "--verbose", "--sim", "tb1_sensor_cal_method_1=104", "--press", "Next", "--press",
             "Sensor 1", "--press", "Next"} +
           Waits(1200, 200) +
           Steps{"--press", "Next", "--set", "tb1_sensor_cal_who_vis_1=" + person, "--press", "Next", "--set",
                 "tb1_sensor_cal_who_vis_1=R. JONES", "--press", "Next", "--set", "tb1_sensor_cal_loc_vis_1=PLANT 4",
                 "--press", "Next", "--wait", "6500"},
       "tb1_sensor_cal_who_vis_1",
       "Sensor cal who vis 1: the text has 33 characters; the item holds 32\n    The value was not written.",
       "R. JONES",
       // The device's text, filled with blanks to 32 characters, is logged as it reads.
       "Sensor cal who vis 1: FACTORY -> R. JONES", std::string(32, 'X')},
      // An item without a length check of its own is refused by the same rule.
      {"screen, unchecked item",
       {"open", "P", "9693", "--set", "rb_test_visible_string=" + person, "--press", "Apply", "--set",
        "rb_test_visible_string=SHORT", "--press", "Apply"},
       "rb_test_visible_string", "the text has 33 characters; the item holds 32\n    The value was not written.",
       "SHORT",
       " -> SHORT", std::string(32, 'X')},
      {"offline page",
       {"open", "P", "101", "--nav", "Display", "--set", "tb2_custom_tag_1=" + tag, "--press", "Apply", "--set",
        "tb2_custom_tag_1=OFF1", "--press", "Apply"},
       "tb2_custom_tag_1", "Custom tag 1: the text has 8 characters; the item holds 5\n    The value was not written.", "OFF1", "Custom tag 1:  -> OFF1", "TOOLO", true},
      // The resource block's page checks its date entries as well: the
      // refusal is still told once.
      {"offline resource block page",
       {"open", "P", "101", "--nav", "RBStandard", "--set", "rb_tag_desc=" + person, "--press", "Apply", "--set",
        "rb_tag_desc=DESC1", "--press", "Apply"},
       "rb_tag_desc", "the text has 33 characters; the item holds 32\n    The value was not written.", "DESC1",
       " -> DESC1", std::string(32, 'X'), true},
  };
  for (const LongTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    Steps args = c.command;
    for (std::string& arg : args)
      if (arg == "P") arg = project_;
    const CommandResult run = RunCommand(args);
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    // Refused before it is sent, with the value check's reason (the size the
    // device holds the item in), once, and the page stayed so that the user
    // could enter a text that fits.
    const std::size_t told = run.out.find(c.refusal);
    ASSERT_NE(told, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(c.refusal, told + 1), std::string::npos) << run.out;
    // The audit trail names the accepted text only.
    const std::vector<std::string> audit = AuditLines(run.out);
    bool found = false;
    for (const std::string& line : audit) {
      found = found || Contains(line, c.audit);
      EXPECT_FALSE(Contains(line, c.cut)) << line;
    }
    EXPECT_TRUE(found) << run.out;
    if (c.download) {
      const CommandResult downloaded = RunCommand({"download", project_});
      ASSERT_EQ(downloaded.code, 0) << downloaded.out << downloaded.err;
    }
    EXPECT_TRUE(Contains(ReadBack({c.item}), " = " + c.accepted + "  (")) << ReadBack({c.item});
  }
}

// A check box's change is logged from the device's state to the new one
// (the box's own previous value follows the click). The simulated alerts
// take input only while the device reports simulation active. A box that is
// a bit of a parameter is named with the parameter, as the DTM names it.
TEST_F(EntryTruthScenarioTest, TheAuditTrailLogsACheckBoxFromTheDevicesStateToTheNewOne) {
  const CommandResult run =
      RunCommand({"open", project_, "9729", "--sim", "rb_simulate_enable_disable=2", "--sim", "rb_block_err=0x1000",
                  "--set", "rb_dia_sim_check_bit=1", "--press", "Apply", "--set", "rb_dia_sim_check_bit=0", "--press",
                  "Apply"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(AuditLines(run.out),
            (std::vector<std::string>{"OnAuditTrailEvent TT-101: Check Function (Fd simulate value): 0 -> 1",
                                      "OnAuditTrailEvent TT-101: Check Function (Fd simulate value): 1 -> 0"}))
      << run.out;
}

// The alert set-up pages: a tick under "Enabled ... Alerts" and on the alert
// map sets the bit of the category's map, a tick on the suppression page the
// bit of its mask; the device's active alerts are never written.
TEST_F(EntryTruthScenarioTest, AlertSetUpTicksReachTheMapOrTheMaskTheirPageNames) {
  struct Tick {
    const char* page;
    const char* item;
    const char* parameter;
    const char* holds;  // the parameter read back from the device
  };
  const Tick ticks[] = {
      {"DeviceElectronics", "rb_fd_fail_mem_fail_bit", "rb_fd_failed_map", "4096"},
      {"DeviceElectronics", "rb_fd_function_asic_fail_bit", "rb_fd_check_map", "2048"},
      {"SensorAlerts", "rb_fd_offspec_Pri_Value_Deg_bit", "rb_fd_offspec_map", "64"},
      {"VistaneAlertMap", "rb_fd_maint_diag_error_bit", "rb_fd_maint_map", "8"},
      {"VistaneAlertMask", "rb_fail_Secondary_Value_Failure_bit", "rb_fd_failed_mask", "128"},
  };
  Steps steps = {"open", project_, "100", "--sim-reset"};
  std::vector<std::string> read;
  for (const Tick& tick : ticks) {
    steps = steps + Steps{"--nav", tick.page, "--set", std::string(tick.item) + "=1", "--press", "Apply"};
    read.push_back(tick.parameter);
  }
  const CommandResult run = RunCommand(steps);
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_FALSE(Contains(run.out, "Dialog \"")) << run.out;
  read.push_back("rb_fd_failed_active");
  const std::string device = ReadBack(read);
  auto lineOf = [&](const std::string& parameter) {
    const std::size_t at = device.find("  " + parameter + " (");
    return at == std::string::npos ? std::string("(no line)") : device.substr(at, device.find('\n', at) - at);
  };
  for (const Tick& tick : ticks) {
    SCOPED_TRACE(std::string(tick.page) + "/" + tick.item);
    EXPECT_TRUE(Contains(lineOf(tick.parameter), " = " + std::string(tick.holds) + "  (")) << lineOf(tick.parameter);
  }
  EXPECT_TRUE(Contains(lineOf("rb_fd_failed_active"), " = 0  (")) << device;
}

// The thermocouple resistance screens show the baseline the diagnostic uses,
// as the device reports it, not the device's separate "new baseline".
TEST_F(EntryTruthScenarioTest, TheThermocoupleScreensShowTheBaselineTheDeviceUses) {
  struct Screen {
    const char* function;
    const char* sensor;
  };
  for (const Screen& screen : {Screen{"9702", "snsr1"}, Screen{"9727", "snsr2"}}) {
    SCOPED_TRACE(screen.function);
    Shown().clear();
    const std::string prefix = std::string("tb1_tc_resistance_") + screen.sensor;
    const CommandResult run =
        RunCommand({"open", project_, screen.function, "--sim", prefix + "_baseline_value=0.4", "--sim",
                    prefix + "_baseline_value_new=0", "--wait", "1500", "--shown", prefix + "_baseline_value_new"});
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"0.40"}) << run.out;
  }
}

TEST_F(EntryTruthScenarioTest, TheTwoWireOffsetEntryStartsFromTheDevicesOffset) {
  const Scenario row{"offset kept",
                     4030,
                     {"--sim", "tb1_user_2w_offset1=1.5", "--sim", "tb1_user_2w_offset2=7.25"},
                     {"--press", "Next", "--press", "Sensor 2", "--press", "Next", "--look", "entry", "--press",
                      "Next", "--look", "after"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 2u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "SetRTD2WireOffsetValue");
  // Next without a change keeps the device's offset: it is written back as it was.
  EXPECT_NE(run.looks[1].page, "SetRTD2WireOffsetValue") << run.Transcript();
  EXPECT_FALSE(Contains(run.out, "An empty value")) << run.out;
  EXPECT_EQ(run.Writes(L"tb1_user_2w_offset2"), std::vector<std::string>{"7.25"}) << run.Transcript();
  EXPECT_TRUE(run.Writes(L"tb1_user_2w_offset1").empty());
}

// The lower trim's reference entry of sensor 1 (a Pt 100 of -200 to 850 degC).
const Steps kToLowerEntry{"--press", "Next", "--press", "Sensor 1", "--press", "Next", "--press", "Next", "--press",
                          "Active Calibrator Off", "--press", "Next", "--press", "Lower Trim", "--press", "Next",
                          "--wait", "2100", "--press", "Next", "--wait", "5000", "--press", "Next"};

// The trim reference takes the sensor's range its page states (narrower than
// `write`): a value outside it is refused on the limit page, which names the
// field, the calibration point it is written to, the value and the range;
// Next returns to the entry, and nothing is written to the point. A limit
// itself is taken.
TEST_F(EntryTruthScenarioTest, ATrimReferenceOutsideTheStatedRangeIsRefusedNamingTheFieldAndThePoint) {
  struct Row {
    std::string value;
    std::wstring refusal;  // the limit page's text, empty where the value is taken
  };
  const Row rows[] = {
      {"-200.1", L"Reference value, sensor 1 (written to Cal point lo 1): -200.10 lies outside the range of the sensor, "
                 L"-200.00 to 850.00 degC. Press Next to enter another value."},
      {"850.1", L"Reference value, sensor 1 (written to Cal point lo 1): 850.10 lies outside the range of the sensor, "
                L"-200.00 to 850.00 degC. Press Next to enter another value."},
      {"-200", L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    Steps steps = kToLowerEntry + Steps{"--look", "entry", "--set", "tb1_cal_point_lo_1_local=" + row.value,
                                        "--press", "Next", "--look", "after"};
    if (!row.refusal.empty()) steps = steps + Steps{"--press", "Next", "--look", "again"};
    const Outcome run = Run({"reference " + row.value, 10100, {}, steps});
    ASSERT_EQ(run.looks.size(), row.refusal.empty() ? 2u : 3u) << run.Transcript();
    EXPECT_EQ(run.looks[0].page, "LowTrimReferenceInputValue") << run.Transcript();
    if (row.refusal.empty()) {
      EXPECT_EQ(run.looks[1].page, "PerformingLowerTrim") << run.Transcript();
      EXPECT_EQ(run.Writes(L"tb1_cal_point_lo_1"), std::vector<std::string>{row.value}) << run.Transcript();
      continue;
    }
    EXPECT_EQ(run.looks[1].page, "DtmMethodMessage") << run.Transcript();
    EXPECT_EQ(run.looks[1].message, row.refusal) << platform::Narrow(run.looks[1].message);
    EXPECT_EQ(run.looks[2].page, "LowTrimReferenceInputValue") << run.Transcript();
    EXPECT_TRUE(run.Writes(L"tb1_cal_point_lo_1").empty()) << run.Transcript();
  }
}

TEST_F(EntryTruthScenarioTest, AnEmptyEntryIsNamedByItsLabel) {
  const Steps toLowerEntry{"--press", "Next", "--press", "Sensor 1", "--press", "Next", "--press", "Next", "--press",
                           "Active Calibrator Off", "--press", "Next", "--press", "Lower Trim", "--press", "Next",
                           "--wait", "2100", "--press", "Next", "--wait", "5000", "--press", "Next"};
  const Scenario row{"empty reference", 10100, {}, toLowerEntry + Steps{"--press", "Next", "--look", "still"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  EXPECT_TRUE(Contains(run.out, "\"Warning\": An empty value is not allowed for Reference value, sensor 1 -> "))
      << run.out;
  ASSERT_EQ(run.looks.size(), 1u);
  EXPECT_EQ(run.looks[0].page, "LowTrimReferenceInputValue") << run.Transcript();
}

}  // namespace
}  // namespace entry_truth_scenario_test
