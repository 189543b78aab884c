// A fraction for a whole-number item and a date, on every path that sends a
// value: the offline Apply, the online Apply, `write` and the download of a
// data set that holds it. Each path refuses the same values with the same
// reason and writes nothing for them; each takes the same values, writes what
// it took as the device holds it (the audit trail names the value written),
// and compare then finds the device equal.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame/core/CommandSupport.h"
#include "tests/frame/core/DeviceState.h"
#include "tests/frame/core/FrameCoreFixture.h"
#include "tests/frame/offline/OfflineSurvey.h"
#include "tests/frame/offline/StoredDataSet.h"

namespace {

using frame_test::CommandResult;
using frame_test::Contains;
using frame_test::RunCommand;
namespace fs = std::filesystem;

using stored_data_set::LeftAsTheDeviceHolds;
using stored_data_set::NotWritten;
using stored_data_set::StoredValues;

// Sets values in the project's stored data set.
void SetStoredValues(const std::string& project, const std::map<std::wstring, std::wstring>& values) {
  std::string error;
  ASSERT_TRUE(stored_data_set::SetStoredValues(project, values, &error)) << error;
}

class ValuePathsTest : public frame_test::InstalledDtmTest {
 protected:
  void SetUp() override {
    InstalledDtmTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    project_ = (folder_ / "bag.dtmproj").string();
    const CommandResult created = RunCommand({"new", project_, "--tag", "TT-101", "--persistence", "bag"});
    ASSERT_EQ(created.code, 0) << created.out << created.err;
    const CommandResult upload = RunCommand({"upload", project_, "--sim-reset"});
    ASSERT_EQ(upload.code, 0) << upload.out << upload.err;
  }

  std::string project_;
};

TEST_F(ValuePathsTest, AWholeNumberItemRefusesAFractionOnEveryPathAndWritesAWholeNumberAsTheDeviceHoldsIt) {
  struct Row {
    const char* item;
    const char* label;     // as the audit trail names it
    const char* fraction;  // refused everywhere
    const char* whole;     // taken everywhere, typed with leading zeros
    const char* held;      // what the device then holds
  };
  const Row rows[] = {
      {"rb_strategy", "Strategy", "2.5", "03", "3"},              // UInt16
      {"rb_alert_key", "Alert key", "3.5", "007", "7"},           // UInt8
      {"rb_shed_rcas", "Shed rcas", "0.4", "0640001", "640001"},  // UInt32
  };
  auto refusal = [](const Row& row) { return std::string("the item takes whole numbers only, not \"") + row.fraction + "\""; };
  const auto before = StoredValues(project_);

  // The offline Apply: a warning where each was typed; the data set keeps its values.
  std::vector<std::string> offline = {"open", project_, "101", "--nav", "RBStandard"};
  for (const Row& row : rows) offline.insert(offline.end(), {"--set", std::string(row.item) + "=" + row.fraction});
  offline.insert(offline.end(), {"--press", "Apply", "--answer", "not applied=buttonNo"});
  const CommandResult offlineApply = RunCommand(offline);
  EXPECT_EQ(offlineApply.code, 0) << offlineApply.out << offlineApply.err;
  // One change: one box names each refused value by its field, and what was
  // not written names the values the user changed.
  const std::string noneWritten = "None of the 3 values changed (Alert key, Shed rcas, Strategy) was written.";
  EXPECT_TRUE(Contains(offlineApply.out, noneWritten)) << offlineApply.out;
  for (const Row& row : rows) {
    EXPECT_TRUE(Contains(offlineApply.out, std::string(row.label) + ": " + refusal(row) + "\n")) << offlineApply.out;
    EXPECT_EQ(StoredValues(project_).at(platform::Widen(row.item)), before.at(platform::Widen(row.item)));
  }

  // The online Apply: the same, and the device keeps its values.
  std::vector<std::string> online = {"open", project_, "9693"};
  for (const Row& row : rows) online.insert(online.end(), {"--set", std::string(row.item) + "=" + row.fraction});
  online.insert(online.end(), {"--press", "Apply", "--answer", "not applied=buttonNo"});
  const CommandResult onlineApply = RunCommand(online);
  EXPECT_EQ(onlineApply.code, 0) << onlineApply.out << onlineApply.err;
  EXPECT_TRUE(Contains(onlineApply.out, noneWritten)) << onlineApply.out;
  for (const Row& row : rows)
    EXPECT_TRUE(Contains(onlineApply.out, std::string(row.label) + ": " + refusal(row) + "\n")) << onlineApply.out;
  EXPECT_FALSE(Contains(onlineApply.out, "OnAuditTrailEvent")) << onlineApply.out;

  // write: each refused, nothing written.
  std::vector<std::string> write = {"write", project_};
  for (const Row& row : rows) write.push_back(std::string(row.item) + "=" + row.fraction);
  const CommandResult refused = RunCommand(write);
  EXPECT_EQ(refused.code, 1) << refused.out;
  for (const Row& row : rows)
    EXPECT_TRUE(Contains(refused.out, "  " + std::string(row.item) + " = " + row.fraction + ": refused, " + refusal(row)))
        << refused.out;

  // The download of a data set that holds them: none is written, and the
  // device compares equal to the project as it was.
  const std::string fractions = (folder_ / "fractions.dtmproj").string();
  fs::copy_file(project_, fractions);
  fs::copy_file(frame::cmd::SimulatorStatePath(project_), frame::cmd::SimulatorStatePath(fractions));
  std::map<std::wstring, std::wstring> held;
  for (const Row& row : rows) held[platform::Widen(row.item)] = platform::Widen(row.fraction);
  SetStoredValues(fractions, held);
  const CommandResult download = RunCommand({"download", fractions});
  EXPECT_EQ(download.code, 1) << download.out;
  std::set<std::wstring> expected;
  for (const Row& row : rows) expected.insert(platform::Widen(row.item));
  EXPECT_EQ(NotWritten(download.out), expected) << download.out;
  EXPECT_EQ(RunCommand({"compare", project_}).code, 0);
  const CommandResult read = RunCommand({"read", project_, "rb_strategy", "rb_alert_key", "rb_shed_rcas"});
  for (const Row& row : rows) {
    EXPECT_TRUE(Contains(read.out, "  " + std::string(row.item) + " (" + row.label + ") = " +
                                       platform::Narrow(before.at(platform::Widen(row.item))) + "  ("))
        << read.out;
  }

  // A whole number, however it is written: the offline Apply keeps it as the
  // device holds it, the audit trail names that value, and the download
  // writes it: compare then finds the device equal.
  std::vector<std::string> wholes = {"open", project_, "101", "--nav", "RBStandard"};
  for (const Row& row : rows) wholes.insert(wholes.end(), {"--set", std::string(row.item) + "=" + row.whole});
  wholes.insert(wholes.end(), {"--press", "Apply"});
  const CommandResult taken = RunCommand(wholes);
  EXPECT_EQ(taken.code, 0) << taken.out << taken.err;
  EXPECT_FALSE(Contains(taken.out, "Dialog \"Warning\"")) << taken.out;
  const auto after = StoredValues(project_);
  for (const Row& row : rows) {
    EXPECT_EQ(platform::Narrow(after.at(platform::Widen(row.item))), row.held);
    const std::string audited =
        std::string(row.label) + ": " + platform::Narrow(before.at(platform::Widen(row.item))) + " -> " + row.held;
    EXPECT_TRUE(Contains(taken.out, audited + ";") || Contains(taken.out, audited + "\n")) << taken.out;
  }
  const CommandResult written = RunCommand({"download", project_});
  EXPECT_EQ(written.code, 0) << written.out << written.err;
  const CommandResult equal = RunCommand({"compare", project_});
  EXPECT_TRUE(Contains(equal.out, "Compare: equal")) << equal.out << equal.err;
}

// A data set that holds a whole number written with leading zeros (as a
// hand-edited or older project may): the download writes the number, and
// compare then finds the device equal, comparing the numbers, not their texts.
TEST_F(ValuePathsTest, AWholeNumberWrittenWithLeadingZerosComparesEqualToTheNumberTheDownloadWrote) {
  struct Row {
    const char* item;
    const char* stored;  // as the data set holds it
    const char* shown;   // as `read` shows the device's value afterwards
  };
  const Row rows[] = {
      {"rb_strategy", "0042", "42"},        // UInt16
      {"rb_alert_key", "007", "7"},         // UInt8
      {"rb_shed_rcas", "0640001", "640001"},  // UInt32
  };
  std::map<std::wstring, std::wstring> stored;
  for (const Row& row : rows) stored[platform::Widen(row.item)] = platform::Widen(row.stored);
  SetStoredValues(project_, stored);
  const CommandResult differs = RunCommand({"compare", project_});
  EXPECT_NE(differs.code, 0) << differs.out;

  const CommandResult download = RunCommand({"download", project_});
  EXPECT_EQ(download.code, 0) << download.out << download.err;
  const CommandResult read = RunCommand({"read", project_, "rb_strategy", "rb_alert_key", "rb_shed_rcas"});
  for (const Row& row : rows) {
    const std::size_t at = read.out.find("  " + std::string(row.item) + " (");
    ASSERT_NE(at, std::string::npos) << read.out;
    EXPECT_TRUE(Contains(read.out.substr(at, read.out.find('\n', at) - at), std::string(") = ") + row.shown + "  ("))
        << read.out;
  }
  const CommandResult equal = RunCommand({"compare", project_});
  EXPECT_EQ(equal.code, 0) << equal.out << equal.err;
  EXPECT_TRUE(Contains(equal.out, "Compare: equal")) << equal.out << equal.err;
}

// An empty entry where the item takes a number or a date: each path refuses
// it and writes nothing. A page keeps the empty field marked and edited, as
// it keeps every refused value, so the command that leaves it unapplied fails.
TEST_F(ValuePathsTest, AnEmptyNumberOrDateIsRefusedOnEveryPathAndTheFieldStaysAsTyped) {
  struct Row {
    std::vector<std::string> where;  // the function and the steps to its page
    const char* item;
    const char* label;
  };
  const Row rows[] = {
      {{"9693"}, "rb_strategy", "Strategy"},                                   // UInt16, online
      {{"101", "--nav", "RBStandard"}, "rb_alert_key", "Alert key"},             // UInt8, offline
      {{"101", "--nav", "Calibrate"}, "tb1_sensor_cal_date_1", "Sensor cal date 1"},  // Date_Time, offline
  };
  const auto stored = StoredValues(project_);
  const CommandResult deviceBefore = RunCommand({"read", project_, "rb_strategy"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    std::vector<std::string> args = {"open", project_};
    args.insert(args.end(), row.where.begin(), row.where.end());
    args.insert(args.end(), {"--set", std::string(row.item) + "=", "--press", "Apply"});
    const CommandResult applied = RunCommand(args);
    EXPECT_EQ(applied.code, 1) << applied.out << applied.err;
    EXPECT_TRUE(Contains(applied.out, "Dialog \"Warning\": An empty value is not allowed for " + std::string(row.label) +
                                          " -> "))
        << applied.out;
    EXPECT_TRUE(Contains(applied.err, "not applied (" + std::string(row.item) + "=)")) << applied.err;
    const CommandResult write = RunCommand({"write", project_, std::string(row.item) + "="});
    EXPECT_EQ(write.code, 1) << write.out << write.err;
    EXPECT_TRUE(Contains(write.out, ": refused, ")) << write.out;
  }
  EXPECT_EQ(StoredValues(project_), stored);
  const CommandResult deviceAfter = RunCommand({"read", project_, "rb_strategy"});
  EXPECT_EQ(deviceAfter.out, deviceBefore.out);
}

// A text with the accented letters and signs the device's texts hold
// (Windows-1252): typed into a page's field online and offline, and given to
// write, each path takes it and the device then holds it as typed.
TEST_F(ValuePathsTest, ATextWithLettersTheDeviceHoldsIsTakenOnEveryPath) {
  struct Row {
    std::vector<std::string> how;  // the command up to the value
    const char* text;
  };
  const Row rows[] = {
      {{"open", project_, "9693", "--set"}, "JOS\u00c9 \u00e9\u20ac"},
      {{"write", project_}, "Z\u00fcrich \u00b0C"},
      {{"open", project_, "101", "--nav", "RBStandard", "--set"}, "Fa\u00e7ade \u2013 \u00a3"},
  };
  for (const Row& row : rows) {
    const std::string text = platform::Narrow(platform::Widen(row.text));
    SCOPED_TRACE(text);
    std::vector<std::string> args = row.how;
    args.push_back("rb_tag_desc=" + text);
    if (args[0] == "open") args.insert(args.end(), {"--press", "Apply"});
    const CommandResult taken = RunCommand(args);
    EXPECT_EQ(taken.code, 0) << taken.out << taken.err;
    if (args[2] == "101") {
      EXPECT_EQ(StoredValues(project_).at(L"rb_tag_desc"), platform::Widen(row.text));
      const CommandResult download = RunCommand({"download", project_});
      EXPECT_EQ(download.code, 0) << download.out << download.err;
    }
    const CommandResult read = RunCommand({"read", project_, "rb_tag_desc"});
    EXPECT_TRUE(Contains(read.out, "= " + text + "  (")) << read.out;
  }
}

// A text with a control character (a tab, a line break, 0x01, DEL), which
// a page's text field does not take, is refused on every path: `write` and
// the download of a data set holding it with the reason the DTM's check
// gives a page (the character named by its code), a page's --set naming
// what was typed with the character escaped. No line shows the character as
// it is, and the device keeps its text. (A data set, kept as XML, cannot
// hold 0x01 at all: a project holding one is refused as it loads.)
TEST_F(ValuePathsTest, ATextWithAControlCharacterIsRefusedOnEveryPathAndNeverShownAsItIs) {
  struct Row {
    wchar_t character;
    const char* code;     // as the reason names it
    const char* escaped;  // as a line quoting the text shows it
    bool inDataSet;       // a data set can hold it
  };
  const Row rows[] = {
      {L'\t', "U+0009, a tab", "\\t", true},
      {L'\n', "U+000A, a line feed", "\\n", true},
      {L'\r', "U+000D, a carriage return", "\\r", true},
      {L'\x01', "U+0001", "\\x01", false},
      {L'\x7F', "U+007F", "\\x7F", true},
  };
  const CommandResult deviceBefore = RunCommand({"read", project_, "tb2_custom_tag_1"});
  ASSERT_EQ(deviceBefore.code, 0) << deviceBefore.out << deviceBefore.err;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    const std::wstring text = std::wstring(L"A") + row.character + L"B";
    const std::string typed = platform::Narrow(text);
    const std::string shown = std::string("A") + row.escaped + "B";
    const std::string reason =
        std::string("the text holds a control character (") + row.code + ", character 2), which its text field does not take";

    const CommandResult write = RunCommand({"write", project_, "tb2_custom_tag_1=" + typed});
    EXPECT_EQ(write.code, 1) << write.out << write.err;
    EXPECT_TRUE(Contains(write.out, "  tb2_custom_tag_1 = " + shown + ": refused, " + reason + "\n")) << write.out;

    const CommandResult set = RunCommand({"open", project_, "101", "--nav", "LCDCustom", "--set",
                                          "tb2_custom_tag_1=" + typed, "--answer", "not applied=buttonNo"});
    EXPECT_EQ(set.code, 1) << set.out << set.err;
    EXPECT_TRUE(Contains(set.err, "--set tb2_custom_tag_1=" + shown + ": the field of tb2_custom_tag_1 shows \"AB\" after \"" +
                                      shown + "\" was typed"))
        << set.err;

    CommandResult download{0, {}, {}};
    if (row.inDataSet) {
      SetStoredValues(project_, {{L"tb2_custom_tag_1", text}});
      download = RunCommand({"download", project_});
      EXPECT_EQ(download.code, 1) << download.out << download.err;
      EXPECT_TRUE(Contains(download.out, "tb2_custom_tag_1 (Custom tag 1): not sent: " + reason + "\n"))
          << download.out;
    }

    for (const CommandResult* result : std::vector<const CommandResult*>{&write, &set, &download}) {
      const std::string said = result->out + result->err;
      EXPECT_FALSE(Contains(said, typed)) << said;
      if (row.character != L'\n') {
        EXPECT_FALSE(Contains(said, platform::Narrow(std::wstring(1, row.character)))) << said;
      }
    }
  }
  EXPECT_EQ(RunCommand({"read", project_, "tb2_custom_tag_1"}).out, deviceBefore.out);
}

// A command the project's data set holds (a thermocouple diagnostic's
// "Trigger now", as an upload or an older project keeps it) is shown
// read-only offline, as every command is, and no download sends it: the
// device is not triggered again by every download, and compare does not
// count it.
TEST_F(ValuePathsTest, ACommandIsShownReadOnlyOfflineAndNoDownloadSendsIt) {
  const CommandResult set = RunCommand({"open", project_, "250", "--offline", "--tab", "3", "--set",
                                        "tb1_tc_resistance_snsr1_trigger=Trigger now", "--press", "Apply"});
  EXPECT_EQ(set.code, 1) << set.out << set.err;
  EXPECT_TRUE(Contains(set.err, "the control of tb1_tc_resistance_snsr1_trigger takes no input (disabled); offline the "
                                "data set does not keep the item for a download: it is set with the device online"))
      << set.err;

  // A data set holding the commands, each marked changed as the DTM marks
  // a value set offline: the download writes everything else and none of them.
  const offline_survey::DataFolder folder = offline_survey::DataFolder::Load();
  std::map<std::wstring, std::wstring> commands;
  for (const auto& [item, facts] : folder.items)
    if (facts.command && folder.dataSet.contains(item)) commands[item] = L"1";
  ASSERT_TRUE(commands.contains(L"tb1_tc_resistance_snsr1_trigger"));
  std::map<std::wstring, std::wstring> held = commands;
  held[L"rb_strategy"] = L"77";  // a setting, which the download does write
  std::string error;
  ASSERT_TRUE(stored_data_set::SetStoredValues(project_, held, &error)) << error;
  const CommandResult download = RunCommand({"download", project_});
  EXPECT_EQ(download.code, 0) << download.out << download.err;
  EXPECT_TRUE(stored_data_set::NotWritten(download.out).empty()) << download.out;
  std::vector<std::string> read = {"read", project_, "rb_strategy"};
  for (const auto& [item, value] : commands) read.push_back(platform::Narrow(item));
  const CommandResult device = RunCommand(read);
  EXPECT_TRUE(Contains(device.out, "  rb_strategy (Strategy) = 77  (")) << device.out;
  EXPECT_TRUE(Contains(device.out, ") = Off  (")) << device.out;
  EXPECT_FALSE(Contains(device.out, "Trigger now")) << device.out;
  const CommandResult equal = RunCommand({"compare", project_});
  EXPECT_TRUE(Contains(equal.out, "Compare: equal")) << equal.out << equal.err;
}

// A Float close to 0 that a 32-bit float holds as itself: the offline Apply
// keeps it in the data set as that float (never as 0), the download writes
// it, compare finds the device equal, and then finds it different from a 0
// the device is given; `write` sends it as well. One the float would hold as
// 0 is refused on every path with the same reason.
TEST_F(ValuePathsTest, AFloatNearZeroIsKeptAsItselfOnEveryPathAndOneTheDeviceWouldHoldAsZeroIsRefused) {
  struct Row {
    const char* item;
    const char* value;  // as typed
    const char* kept;   // as the data set keeps it
  };
  const Row rows[] = {
      {"tb3_spm1_mean_lim", "3e-21", "3e-21"},
      {"tb3_spm1_high_variation_lim", "0.000000000000000123456", "1.23456e-16"},
      {"tb3_spm1_low_dynamics_lim", "-2.5E-30", "-2.5e-30"},
  };
  std::vector<std::string> apply = {"open", project_, "101", "--nav", "ConfigureMonitor1"};
  for (const Row& row : rows) apply.insert(apply.end(), {"--set", std::string(row.item) + "=" + row.value});
  apply.insert(apply.end(), {"--press", "Apply"});
  const CommandResult applied = RunCommand(apply);
  EXPECT_EQ(applied.code, 0) << applied.out << applied.err;
  EXPECT_FALSE(Contains(applied.out, "Dialog \"Warning\"")) << applied.out;
  const auto stored = StoredValues(project_);
  for (const Row& row : rows) EXPECT_EQ(platform::Narrow(stored.at(platform::Widen(row.item))), row.kept);

  const CommandResult differs = RunCommand({"compare", project_});
  EXPECT_EQ(differs.code, 1) << differs.out << differs.err;
  EXPECT_TRUE(Contains(differs.out, "Compare: tb3_spm1_")) << differs.out;
  const CommandResult download = RunCommand({"download", project_});
  EXPECT_EQ(download.code, 0) << download.out << download.err;
  EXPECT_TRUE(NotWritten(download.out).empty()) << download.out;
  const CommandResult equal = RunCommand({"compare", project_});
  EXPECT_TRUE(Contains(equal.out, "Compare: equal")) << equal.out << equal.err;
  // The device given 0 differs from the project's value, however close to 0
  // that is; `write` takes the small value back.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    const CommandResult zero = RunCommand({"write", project_, std::string(row.item) + "=0"});
    EXPECT_EQ(zero.code, 0) << zero.out << zero.err;
    const CommandResult compared = RunCommand({"compare", project_});
    EXPECT_EQ(compared.code, 1) << compared.out;
    EXPECT_TRUE(Contains(compared.out, "Compare: " + std::string(row.item) + " (")) << compared.out;
    const CommandResult back = RunCommand({"write", project_, std::string(row.item) + "=" + row.value});
    EXPECT_EQ(back.code, 0) << back.out << back.err;
  }
  const CommandResult again = RunCommand({"compare", project_});
  EXPECT_TRUE(Contains(again.out, "Compare: equal")) << again.out << again.err;

  // Too close to 0 for a float: refused offline, by write and by the download.
  const std::string tooSmall = "1e-50";
  const std::string reason = "1e-50 is too close to 0 for a Float item: the device would hold it as 0";
  const CommandResult offline = RunCommand({"open", project_, "101", "--nav", "ConfigureMonitor1", "--set",
                                            "tb3_spm1_mean_lim=" + tooSmall, "--press", "Apply", "--answer",
                                            "not applied=buttonNo"});
  EXPECT_TRUE(Contains(offline.out, reason)) << offline.out;
  EXPECT_EQ(StoredValues(project_).at(L"tb3_spm1_mean_lim"), L"3e-21");
  const CommandResult write = RunCommand({"write", project_, "tb3_spm1_mean_lim=" + tooSmall});
  EXPECT_EQ(write.code, 1) << write.out;
  EXPECT_TRUE(Contains(write.out, ": refused, " + reason)) << write.out;
  SetStoredValues(project_, {{L"tb3_spm1_mean_lim", platform::Widen(tooSmall)}});
  const CommandResult refused = RunCommand({"download", project_});
  EXPECT_EQ(refused.code, 1) << refused.out;
  EXPECT_EQ(NotWritten(refused.out), std::set<std::wstring>{L"tb3_spm1_mean_lim"}) << refused.out;
}

// A method page's entry of a Float is one more path (the 2-wire offset, the
// drift alert's threshold and damping, the SPM mean limit): it refuses what
// `write` refuses, with write's reason after the field's label - the label of
// the field the user typed into, and the item it is written to where that is
// another item (the 2-wire offset entry of 4030) -, and stays on its page
// (the next --set finds its field there, or the command fails), so that a
// number write takes can be entered; the device never gets the 0 the refused
// number would have become.
TEST_F(ValuePathsTest, AMethodEntryRefusesAFloatTheDeviceWouldHoldAsZeroWithWritesReason) {
  struct Row {
    const char* name;
    std::vector<std::string> toEntry;  // the method, its device and the steps to its entry
    std::string entry;                 // the item the entry's field is bound to
    std::string item;                  // the device item it is written to
    std::string named;                 // how the refusal names the field
    std::string taken;                 // a number write takes
    std::string found, given;          // the item read back as the device had it, and as given `taken`
  };
  std::vector<std::string> toSpmThresholds = {"10200", "--sim", "tb3_spm3_mean_lim=2"};
  for (int second = 0; second < 23; ++second) toSpmThresholds.insert(toSpmThresholds.end(), {"--wait", "1000"});
  toSpmThresholds.insert(toSpmThresholds.end(),
                         {"--press", "3032", "--press", "Next", "--press", "3050", "--press", "Next", "--press", "Next",
                          "--set", "tb3_spm_monitoring_cycle=60", "--press", "Next", "--press", "Next", "--press",
                          "Next", "--press", "Next"});
  const Row rows[] = {
      {"2-wire offset",
       {"4030", "--sim", "tb1_user_2w_offset1=5", "--press", "Next", "--press", "Next"},
       "local_offsetValue", "tb1_user_2w_offset1", "2-wire offset (written to User 2w offset1)", "2.5", "5.00 Ohm",
       "2.50 Ohm"},
      {"drift alert threshold",
       {"10400", "--sim", "tb1_drift_alert_thresh=3", "--press", "Next", "--press", "Next", "--wait", "1000", "--set",
        "tb1_drift_alert=2", "--press", "Next"},
       "tb1_drift_alert_thresh", "tb1_drift_alert_thresh", "Drift alert thresh", "4", "3.00", "4.00"},
      {"drift alert damping",
       {"10400", "--sim", "tb1_drift_alert_damping=5", "--press", "Next", "--press", "Next", "--wait", "1000", "--set",
        "tb1_drift_alert=2", "--press", "Next", "--set", "tb1_drift_alert_thresh=4", "--press", "Next"},
       "tb1_drift_alert_damping", "tb1_drift_alert_damping", "Drift alert damping", "2", "5.00 s", "2.00 s"},
      {"SPM mean limit", toSpmThresholds, "tb3_spm3_mean_lim", "tb3_spm3_mean_lim", "SPM 3 Mean Limit (%)", "1.5",
       "2.00 %", "1.50 %"},
  };
  const std::string tiny = "1e-50";
  // write's verdict on every item at once: it refuses each, and writes nothing.
  std::vector<std::string> write = {"write", project_};
  for (const Row& row : rows) write.push_back(row.item + "=" + tiny);
  const CommandResult written = RunCommand(write);
  EXPECT_EQ(written.code, 1) << written.out << written.err;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string refusedBy = "  " + row.item + " = " + tiny + ": refused, ";
    const std::size_t at = written.out.find(refusedBy);
    ASSERT_NE(at, std::string::npos) << written.out;
    const std::size_t from = at + refusedBy.size();
    const std::string reason = written.out.substr(from, written.out.find('\n', from) - from);
    EXPECT_TRUE(Contains(reason, "too close to 0")) << reason;

    std::vector<std::string> method = {"method", project_};
    method.insert(method.end(), row.toEntry.begin(), row.toEntry.end());
    method.insert(method.end(), {"--set", row.entry + "=" + tiny, "--press", "Next", "--set",
                                 row.entry + "=" + row.taken, "--press", "Next"});
    const CommandResult run = RunCommand(method);
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_TRUE(
        Contains(run.out, "Dialog \"Warning\": " + row.named + ": " + reason + "\n    The value was not written. -> "))
        << run.out;
    // The way out may put the found value back or keep the one taken; never 0.
    const CommandResult device = RunCommand({"read", project_, row.item});
    EXPECT_TRUE(Contains(device.out, " = " + row.found + "  (") || Contains(device.out, " = " + row.given + "  ("))
        << device.out;
  }
}

// A number written with a blank at either end or a "+" before it, which a
// page's number field does not take: `write` and the download refuse it
// with that reason, for a Float and for a whole number.
TEST_F(ValuePathsTest, ANumberWithABlankOrAPlusIsRefusedOnEveryPathWithThatReason) {
  struct Row {
    const char* item;
    const char* value;
    const char* reason;
  };
  const Row rows[] = {
      {"tb3_spm1_mean_lim", "+5", "the item takes a number written with no blank or \"+\" sign, not \"+5\""},
      {"tb3_spm1_high_variation_lim", " 5", "the item takes a number written with no blank or \"+\" sign, not \" 5\""},
      {"rb_alert_key", " 5", "the item takes a whole number written with no blank or \"+\" sign, not \" 5\""},
      {"rb_strategy", "+5", "the item takes a whole number written with no blank or \"+\" sign, not \"+5\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.item) + "=" + row.value);
    const CommandResult write = RunCommand({"write", project_, std::string(row.item) + "=" + row.value});
    EXPECT_EQ(write.code, 1) << write.out;
    EXPECT_TRUE(Contains(write.out, ": refused, " + std::string(row.reason) + "\n")) << write.out;
  }
  const std::string copy = (folder_ / "signs.dtmproj").string();
  fs::copy_file(project_, copy);
  fs::copy_file(frame::cmd::SimulatorStatePath(project_), frame::cmd::SimulatorStatePath(copy));
  std::map<std::wstring, std::wstring> held;
  std::set<std::wstring> items;
  for (const Row& row : rows) {
    held[platform::Widen(row.item)] = platform::Widen(row.value);
    items.insert(platform::Widen(row.item));
  }
  SetStoredValues(copy, held);
  const CommandResult download = RunCommand({"download", copy});
  EXPECT_EQ(download.code, 1) << download.out;
  EXPECT_EQ(NotWritten(download.out), items) << download.out;
  for (const Row& row : rows) EXPECT_TRUE(Contains(download.out, row.reason)) << download.out;
  const CommandResult equal = RunCommand({"compare", project_});
  EXPECT_TRUE(Contains(equal.out, "Compare: equal")) << equal.out << equal.err;
}

// The items of a sensor's trim record, which a download leaves as the device
// holds them unless the project changed them: one the data set lacks
// altogether is named by compare, as every other missing item is. A Float
// the project holds as not a number is shown as NaN.
TEST_F(ValuePathsTest, CompareNamesATrimRecordItemTheDataSetLacksAndShowsNotANumberAsNaN) {
  const char* const trimItems[] = {"tb1_sensor_cal_date_1", "tb1_cal_point_hi_1", "tb1_sensor_cal_who_vis_1"};
  for (const char* item : trimItems) {
    SCOPED_TRACE(item);
    const std::string copy = (folder_ / (std::string(item) + ".dtmproj")).string();
    fs::copy_file(project_, copy);
    fs::copy_file(frame::cmd::SimulatorStatePath(project_), frame::cmd::SimulatorStatePath(copy));
    std::string error;
    ASSERT_TRUE(stored_data_set::RemoveStoredItems(copy, {platform::Widen(item)}, &error)) << error;
    const CommandResult compare = RunCommand({"compare", copy});
    EXPECT_EQ(compare.code, 1) << compare.out << compare.err;
    EXPECT_TRUE(Contains(compare.out, "Compare: " + std::string(item) + " (")) << compare.out;
    EXPECT_TRUE(Contains(compare.out, ": not in the project's data set, device ")) << compare.out;
  }
  SetStoredValues(project_, {{L"tb3_spm1_mean_lim", L"NaN"}});
  const CommandResult nan = RunCommand({"compare", project_});
  EXPECT_EQ(nan.code, 1) << nan.out << nan.err;
  EXPECT_TRUE(Contains(nan.out, "Compare: tb3_spm1_mean_lim (")) << nan.out;
  EXPECT_TRUE(Contains(nan.out, ": project NaN")) << nan.out;
  EXPECT_FALSE(Contains(nan.out, "project 0.00")) << nan.out;
}

TEST_F(ValuePathsTest, ADateIsCheckedByOneRuleOnEveryPath) {
  // The calibration dates: entered offline on the calibration page (online a
  // trim method enters them), by `write`, and by the download.
  const std::string notADate =
      "\" is not a date and time its page takes: month/day/year hour:minute:second (as 12/31/23 23:59:59) with "
      "month 1 to 12, day 1 to 31, a year of two or four digits, hour 0 to 23, minute and second 0 to 59";
  struct Row {
    const char* date;
    const char* refusal;  // "": taken
  };
  const Row rows[] = {
      {"banana", "not a date"},
      {"13/45/2025 99:00:00", "not a date"},
      {"12/32/2024 10:00:00", "not a date"},  // a day no month has
      {"0/0/0 0:0:0", "not a date"},          // no date at all
      {"1/1/2099 0:0:0",
       "the device would hold the year of \"1/1/2099 0:0:0\" as another year: it takes a year of two digits, or of "
       "four from 1961 to 2060"},
      {"02/30/2024 10:00:00", ""},  // a day February lacks: a calibration date takes days 1 to 31
      {"4/16/25 11:20:00", ""},
  };
  auto reason = [&notADate](const Row& row) {
    return std::string(row.refusal) == "not a date" ? "\"" + std::string(row.date) + notADate : std::string(row.refusal);
  };
  const std::wstring item = L"tb1_sensor_cal_date_1";

  // The offline Apply, one value after another on the calibration page.
  std::vector<std::string> offline = {"open", project_, "101", "--nav", "Calibrate"};
  for (const Row& row : rows)
    offline.insert(offline.end(), {"--set", "tb1_sensor_cal_date_1=" + std::string(row.date), "--press", "Apply"});
  const CommandResult applied = RunCommand(offline);
  EXPECT_EQ(applied.code, 0) << applied.out << applied.err;
  std::size_t warnings = 0;
  for (std::size_t at = applied.out.find("Dialog \"Warning\""); at != std::string::npos;
       at = applied.out.find("Dialog \"Warning\"", at + 1))
    ++warnings;
  std::size_t refusals = 0;
  for (const Row& row : rows) {
    if (*row.refusal == '\0') continue;
    ++refusals;
    // Named by the field's label, then why.
    EXPECT_TRUE(Contains(applied.out, "Dialog \"Warning\": Sensor cal date 1: " + reason(row) + "\n")) << applied.out;
  }
  EXPECT_EQ(warnings, refusals) << applied.out;
  // The last value applied is the project's.
  EXPECT_EQ(platform::Narrow(StoredValues(project_).at(item)), rows[std::size(rows) - 1].date);

  // write: the refused ones refused with the same reason, the others written.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.date);
    const CommandResult write = RunCommand({"write", project_, "tb1_sensor_cal_date_2=" + std::string(row.date)});
    if (*row.refusal == '\0') {
      EXPECT_EQ(write.code, 0) << write.out << write.err;
    } else {
      EXPECT_EQ(write.code, 1) << write.out;
      EXPECT_TRUE(Contains(write.out, ": refused, " + reason(row) + "\n")) << write.out;
    }
  }

  // The download: of a data set that holds a refused date, nothing is written
  // to the date; of one that holds a date written another way than the
  // device reports it, the date is written, and compare finds it equal.
  const std::string refusedSet = (folder_ / "refused.dtmproj").string();
  fs::copy_file(project_, refusedSet);
  fs::copy_file(frame::cmd::SimulatorStatePath(project_), frame::cmd::SimulatorStatePath(refusedSet));
  SetStoredValues(refusedSet, {{L"tb1_sensor_cal_date_1", L"0/0/0 0:0:0"}, {L"tb1_sensor_cal_date_2", L"12/32/2024 10:00:00"}});
  const CommandResult refusedDownload = RunCommand({"download", refusedSet});
  EXPECT_EQ(refusedDownload.code, 1) << refusedDownload.out;
  EXPECT_EQ(NotWritten(refusedDownload.out),
            (std::set<std::wstring>{L"tb1_sensor_cal_date_1", L"tb1_sensor_cal_date_2"}))
      << refusedDownload.out;

  SetStoredValues(project_, {{L"tb1_sensor_cal_date_1", L"4/16/25 11:20:00"}, {L"tb1_sensor_cal_date_2", L"02/30/2024 10:00:00"}});
  const CommandResult download = RunCommand({"download", project_});
  EXPECT_EQ(download.code, 0) << download.out << download.err;
  const CommandResult read = RunCommand({"read", project_, "tb1_sensor_cal_date_1", "tb1_sensor_cal_date_2"});
  EXPECT_TRUE(Contains(read.out, "= 04/16/2025 11:20:00  (")) << read.out;
  EXPECT_TRUE(Contains(read.out, "= 02/30/2024 10:00:00  (")) << read.out;
  const CommandResult equal = RunCommand({"compare", project_});
  EXPECT_TRUE(Contains(equal.out, "Compare: equal")) << equal.out << equal.err;
}

// A sensor type set alone, the device holding a 3-wire connection: where
// the new type's list lacks the connection the device holds, the
// state the change would leave is one the type rules out, so every path -
// the offline Apply (then the download), the online Apply and `write` -
// refuses it, naming the held value, and leaves the device and the data set
// as they were; the same type with an entry of its lists for the held value
// is taken, and the next upload names nothing as refused. Each type goes
// every path, the two sensors taking turns.
// A monitor's parameter, whose code names another input for another block
// type, refuses a block type changed alone that drops it, as well.
TEST_F(ValuePathsTest, ASensorTypeAloneIsRefusedOnEveryPathWhereItsListsLackWhatTheDeviceHolds) {
  struct Type {
    const char* code;
    const char* shown;  // as `read` shows it
    const char* ruledOut;  // the held item it rules out, by its label's start
    std::vector<std::string> with;  // entries of its lists for the held values (item stem=code)
  };
  const Type types[] = {{"108", "Type K thermocouple", "Sensor connection ", {"tb1_sensor_connection_=2"}},
                        {"103", "Millivolt input", "Sensor connection ", {"tb1_sensor_connection_=2"}},
                        {"134", "Type 134 (2-wire only)", "Sensor connection ", {"tb1_sensor_connection_=2"}},
                        {"65534", "Not used", "Sensor connection ", {"tb1_sensor_connection_=2"}}};
  struct Sensor {
    const char* page;  // where the type is set on a page
    std::string number;
    std::string type;
    std::string connection;
  };
  const Sensor sensors[] = {{"Sensor1", "1", "tb1_sensor_type_1", "tb1_sensor_connection_1"},
                            {"Sensor2", "2", "tb1_sensor_type_2", "tb1_sensor_connection_2"}};
  enum class Path { kOfflineApply, kOnlineApply, kWrite };
  const std::pair<Path, const char*> paths[] = {
      {Path::kOfflineApply, "offline Apply and download"}, {Path::kOnlineApply, "online Apply"}, {Path::kWrite, "write"}};
  std::size_t turn = 0;
  for (const Type& type : types) {
    for (const auto& [path, pathName] : paths) {
      const Sensor& sensor = sensors[turn++ % std::size(sensors)];
      SCOPED_TRACE(sensor.type + "=" + type.code + " by " + pathName);
      // A Pt 100 with 3 wires, its block Out of Service; the project as uploaded.
      const CommandResult setUp = RunCommand(
          {"upload", project_, "--sim-reset", "--sim", sensor.type + "=128", "--sim", sensor.connection + "=3", "--sim",
           "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128"});
      ASSERT_EQ(setUp.code, 0) << setUp.out << setUp.err;
      ASSERT_FALSE(Contains(setUp.out, "though this DTM refuses it")) << setUp.out;
      const std::map<std::string, std::string> found = frame_test::DeviceState(project_);
      const auto storedFound = StoredValues(project_);
      ASSERT_TRUE(found.at(sensor.connection).starts_with("3-wire")) << found.at(sensor.connection);

      // The entries for the held values, with the sensor's number.
      std::vector<std::string> with;
      for (const std::string& entry : type.with) {
        const std::size_t equals = entry.find('=');
        with.push_back(entry.substr(0, equals) + sensor.number + entry.substr(equals));
      }
      // The connection is on the sensor's page; a unit is not.
      const bool pageOffersWith = with.size() == 1;
      const std::string named = type.ruledOut + sensor.number;
      for (const bool alone : {true, false}) {
        SCOPED_TRACE(alone ? "the type alone" : "the type with entries of its lists");
        if (!alone && path != Path::kWrite && !pageOffersWith) continue;
        CommandResult run;
        if (path == Path::kWrite) {
          std::vector<std::string> args = {"write", project_, sensor.type + "=" + type.code};
          if (!alone) args.insert(args.end(), with.begin(), with.end());
          run = RunCommand(args);
        } else {
          std::vector<std::string> args = {"open", project_, path == Path::kOfflineApply ? "101" : "100", "--nav",
                                           sensor.page, "--wait", "2000", "--set", sensor.type + "=" + type.code};
          if (!alone) args.insert(args.end(), {"--set", with.front()});
          args.insert(args.end(), {"--press", "Apply"});
          run = RunCommand(args);
        }
        if (alone) {
          // Refused, naming the held value; nothing written, nothing stored.
          EXPECT_EQ(run.code, 1) << run.out << run.err;
          EXPECT_TRUE(Contains(run.out + run.err, named)) << run.out << run.err;
          EXPECT_EQ(StoredValues(project_), storedFound);
          EXPECT_EQ(frame_test::Differences(found, frame_test::DeviceState(project_)), std::vector<std::string>{});
          continue;
        }
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        if (path == Path::kOfflineApply) {
          const auto stored = StoredValues(project_);
          EXPECT_EQ(stored.at(platform::Widen(sensor.type)), platform::Widen(type.code));
          EXPECT_EQ(stored.at(platform::Widen(sensor.connection)), L"2");
          const CommandResult download = RunCommand({"download", project_});
          EXPECT_EQ(download.code, 0) << download.out << download.err;
          EXPECT_FALSE(Contains(download.out, "not written")) << download.out;
        }
        // Every item of the device, read back by a new process: the type and
        // the entries chosen with it, nothing else moved.
        const std::map<std::string, std::string> after = frame_test::DeviceState(project_);
        EXPECT_TRUE(after.at(sensor.type).starts_with(type.shown)) << after.at(sensor.type);
        EXPECT_TRUE(after.at(sensor.connection).starts_with("2-wire")) << after.at(sensor.connection);
        std::vector<std::string> others = frame_test::Differences(found, after);
        std::erase_if(others, [&](const std::string& moved) {
          if (moved.starts_with(sensor.type + ":")) return true;
          for (const std::string& entry : with)
            if (moved.starts_with(entry.substr(0, entry.find('=')) + ":")) return true;
          // A value shown in the unit chosen with the type: the same number.
          const std::size_t from = moved.find(": ") + 2, arrow = moved.find(" -> ");
          const std::string before = moved.substr(from, arrow - from), after = moved.substr(arrow + 4);
          return before.substr(0, before.find(' ')) == after.substr(0, after.find(' ')) &&
                 before.find(" degC ") != std::string::npos && after.find(" mV ") != std::string::npos;
        });
        EXPECT_EQ(others, std::vector<std::string>{}) << run.out;
        // The next upload names no connection as refused (a calibration
        // unit of the old type, which only a trim sets, it may name).
        const CommandResult upload = RunCommand({"upload", project_});
        EXPECT_EQ(upload.code, 0) << upload.out << upload.err;
        EXPECT_FALSE(Contains(upload.out, "  " + sensor.connection + " (")) << upload.out;
        const CommandResult compare = RunCommand({"compare", project_});
        EXPECT_TRUE(Contains(compare.out, "Compare: equal")) << compare.out << compare.err;
      }
    }
  }

  // A block type set alone whose list lacks the monitor's held parameter.
  const CommandResult setUp =
      RunCommand({"upload", project_, "--sim-reset", "--sim", "tb3_spm2_block_type=294", "--sim", "tb3_spm2_param_index=14"});
  ASSERT_EQ(setUp.code, 0) << setUp.out << setUp.err;
  const auto stored = StoredValues(project_);
  const CommandResult refused = RunCommand({"open", project_, "101", "--nav", "ConfigureMonitor2", "--set",
                                            "tb3_spm2_block_type=257", "--press", "Apply"});
  EXPECT_NE(refused.code, 0) << refused.out << refused.err;
  EXPECT_TRUE(Contains(refused.out, "IN_4 (14) is not a choice of ")) << refused.out;
  EXPECT_EQ(StoredValues(project_), stored);
  const CommandResult write = RunCommand({"write", project_, "tb3_spm2_block_type=257"});
  EXPECT_NE(write.code, 0) << write.out << write.err;
  EXPECT_TRUE(Contains(write.out, "keeps its value: IN_4 (14) is not a choice of ")) << write.out;
}

}  // namespace
