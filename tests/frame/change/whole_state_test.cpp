// A change is judged by the whole state it leaves on the device, the values
// it does not name included: a sensor type set alone, over the connection
// the device holds, is taken exactly where the same type set with the held
// connection restated is taken, on every path that
// sends a change (`write`, an Apply of the online and of the offline
// parameterization, a download); where it is refused, the refusal names the
// held value to set in the same change and the device keeps the state it
// was found in. A calibration point beside the factory trim (which puts the
// points back to their factory values) is refused the same way. A download
// writes what its data set holds, judged as `write` judges it: an item of a
// sensor's trim record the data set lacks is named as not written, and a
// text `write` refuses is refused also where its number is the device's.
//
// Each row starts from a new simulated device set up by a command of its
// own and is read back by a new command after the change. CI runs a share
// of the sensor type rows (the types of each kind over each connection, the
// paths taken in turn, each type starting on the next path); DTM_FULL_SWEEP=1
// runs every type over every connection on every path, both sensors.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/xml/dom.h"
#include "tests/frame/change/SweepSwitches.h"
#include "tests/frame/core/DeviceState.h"
#include "tests/frame/core/FrameCoreFixture.h"
#include "tests/frame/offline/StoredDataSet.h"

namespace whole_state_test {
namespace {

using frame_test::CommandResult;
using frame_test::Contains;
using frame_test::RunCommand;
namespace fs = std::filesystem;

using sweep_switches::FullSweep;

void Append(std::vector<std::string>& args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
}

// The codes of a list of the configuration, in its order, each once.
std::vector<long> ListCodes(const std::wstring& list) {
  xml::Document configuration;
  EXPECT_TRUE(configuration.load(platform::Widen(DTM_SOURCE_DIR "/data/DtmConfiguration.xml")));
  std::vector<long> codes;
  for (const xml::Node& entry : configuration.selectNodes(L"//enumeration[@name='" + list + L"']/enum")) {
    const long code = std::stol(entry.getAttribute(L"code").value_or(L"0"));
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  }
  return codes;
}

enum class Path { Write, OnlineApply, OfflineApply, Download };
constexpr Path kPaths[] = {Path::Write, Path::OnlineApply, Path::OfflineApply, Path::Download};

const char* PathName(Path path) {
  switch (path) {
    case Path::Write: return "write";
    case Path::OnlineApply: return "online Apply";
    case Path::OfflineApply: return "offline Apply";
    case Path::Download: return "download";
  }
  return "?";
}

// The sensor type the device is found with: a resistance thermometer
// (Pt 100 a=0.00385), which offers every connection and unit in degrees.
constexpr long kFoundType = 128;

struct Row {
  int sensor;
  long type;
  long connection;
  Path path;
};

class WholeStateTest : public frame_test::InstalledDtmTest {
 protected:
  void SetUp() override {
    InstalledDtmTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    project_ = (folder_ / "device.dtmproj").string();
  }

  // A new project kept as a property bag (its data set can be read and
  // edited as a file).
  void NewProject() {
    std::error_code ignored;
    fs::remove(project_, ignored);
    fs::remove(project_ + ".sim", ignored);
    const CommandResult created = RunCommand({"new", project_, "--persistence", "bag", "--tag", "TT-101"});
    ASSERT_EQ(created.code, 0) << created.out << created.err;
  }

  static std::string Item(const char* stem, int sensor) { return std::string(stem) + std::to_string(sensor); }

  // A new device whose sensor holds these values; its transducer block Out
  // of Service where an online page is to take them.
  static std::vector<std::string> Device(int sensor, long type, long connection, bool outOfService = false) {
    std::vector<std::string> args = {"--sim-reset",
                                     "--sim", Item("tb1_sensor_type_", sensor) + "=" + std::to_string(type),
                                     "--sim", Item("tb1_sensor_connection_", sensor) + "=" + std::to_string(connection),
                                     "--sim", Item("tb1_cal_unit_", sensor) + "=1001"};
    if (outOfService) Append(args, {"--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128"});
    return args;
  }

  std::string project_;
};

// The label the output names a sensor's connection by.
std::string ConnectionLabel(int sensor) { return "Sensor connection " + std::to_string(sensor); }

// The rows: CI takes the types of each kind (a thermocouple, millivolts,
// ohms, a resistance thermometer, a fixed 2-wire input, a special one) over
// each connection, both sensors, the paths in turn; the full sweep every
// type over every connection on every path.
std::vector<Row> Rows() {
  const std::vector<long> types = ListCodes(L"SensorType");
  const std::vector<long> connections = ListCodes(L"SensorConnection2");
  const std::set<long> share = {108, 103, 104, 129, 134, 32770};
  std::vector<Row> rows;
  std::size_t turn = 0;
  for (int sensor : {1, 2}) {
    for (long type : types) {
      for (long connection : connections) {
        if (FullSweep()) {
          for (Path path : kPaths) rows.push_back({sensor, type, connection, path});
        } else if (share.contains(type)) {
          rows.push_back({sensor, type, connection, kPaths[turn++ % std::size(kPaths)]});
        }
      }
      // The next type starts on the next path: every path meets every
      // connection, not the same one each time.
      if (!FullSweep() && share.contains(type)) ++turn;
    }
  }
  // DTM_SWEEP_SHARD=K/N: a share of the rows, for a full sweep run in several processes side by side.
  sweep_switches::KeepShard(rows);
  return rows;
}

// A sensor type set alone, over each connection the device holds (its
// calibration unit degC, of the trim record, which a type leaves as held):
// the verdict is that of the same type set with the held connection
// restated in one `write`, on every path; a refusal
// names the held value the type rules out and says to set it in the same
// change; the device read back by a new command holds the type as chosen
// where the change is taken, and is as found, item by item, where it is not.
TEST_F(WholeStateTest, ASensorTypeAloneIsJudgedWithTheConnectionTheDeviceHolds) {
  const std::vector<Row> rows = Rows();
  ASSERT_FALSE(rows.empty());
  std::set<std::pair<int, long>> refusedSeen;
  // What the rows came to, by path: taken, refused naming a held value, the
  // type itself refused.
  std::map<std::string, std::array<int, 3>> tally;
  for (const Row& row : rows) {
    const std::string type = Item("tb1_sensor_type_", row.sensor);
    const std::string connection = Item("tb1_sensor_connection_", row.sensor);
    const std::string unit = Item("tb1_cal_unit_", row.sensor);
    const std::string held = std::to_string(row.connection);
    SCOPED_TRACE("sensor " + std::to_string(row.sensor) + ", type " + std::to_string(row.type) + " over connection " +
                 held + ", " + PathName(row.path));
    NewProject();
    if (HasFatalFailure()) return;

    // What the type with the held connection restated leaves: the verdict,
    // and whether it refuses the connection.
    const CommandResult restated =
        RunCommand({"write", project_, type + "=" + std::to_string(row.type), connection + "=" + held, "--sim-reset",
                    "--sim", type + "=" + std::to_string(kFoundType), "--sim", connection + "=" + held, "--sim",
                    unit + "=1001"});
    ASSERT_NE(restated.code, 2) << restated.out << restated.err;
    const bool taken = restated.code == 0;
    const std::string all = restated.out + restated.err;
    const auto refused = [&all](const std::string& item) { return Contains(all, "\n  " + item + " = "); };
    // The type itself refused (a type the device takes in no state) leaves
    // no held value to name.
    const bool typeItself = !taken && !refused(connection);
    std::vector<std::string> ruledOut;
    if (refused(connection)) ruledOut.push_back(ConnectionLabel(row.sensor));
    if (!taken && !typeItself) refusedSeen.insert({row.sensor, row.type});
    ++tally[PathName(row.path)][taken ? 0 : typeItself ? 2 : 1];

    // The found device (Pt 100 a=0.00385 over the held connection), read
    // by a command of its own.
    const bool online = row.path == Path::OnlineApply;
    std::map<std::string, std::string> found;
    CommandResult change{};
    switch (row.path) {
      case Path::Write:
        found = frame_test::DeviceState(project_, Device(row.sensor, kFoundType, row.connection));
        change = RunCommand({"write", project_, type + "=" + std::to_string(row.type)});
        break;
      case Path::OnlineApply:
        found = frame_test::DeviceState(project_, Device(row.sensor, kFoundType, row.connection, online));
        change = RunCommand({"open", project_, "100", "--nav", "Sensor " + std::to_string(row.sensor), "--set",
                             type + "=" + std::to_string(row.type), "--press", "Apply", "--wait", "5000"});
        break;
      case Path::OfflineApply: {
        std::vector<std::string> upload = {"upload", project_};
        Append(upload, Device(row.sensor, kFoundType, row.connection));
        const CommandResult uploaded = RunCommand(upload);
        ASSERT_EQ(uploaded.code, 0) << uploaded.out << uploaded.err;
        found = frame_test::DeviceState(project_);
        change = RunCommand({"open", project_, "101", "--nav", "Sensor " + std::to_string(row.sensor), "--set",
                             type + "=" + std::to_string(row.type), "--press", "Apply"});
        // The data set holds what the Apply took: the type as chosen, or
        // as uploaded; never the type without what it rules out.
        const auto stored = stored_data_set::StoredValues(project_);
        EXPECT_EQ(stored.at(platform::Widen(type)), std::to_wstring(taken ? row.type : kFoundType)) << change.out << change.err;
        EXPECT_EQ(stored.at(platform::Widen(connection)), platform::Widen(held));
        const CommandResult download = RunCommand({"download", project_});
        EXPECT_EQ(download.code, 0) << download.out << download.err;
        break;
      }
      case Path::Download: {
        // The data set of a device that holds the type over the connection,
        // downloaded into one found with Pt 100 a=0.00385 over it.
        std::vector<std::string> upload = {"upload", project_};
        Append(upload, Device(row.sensor, row.type, row.connection));
        const CommandResult uploaded = RunCommand(upload);
        ASSERT_EQ(uploaded.code, 0) << uploaded.out << uploaded.err;
        // The upload names a held connection the device's own type rules out.
        EXPECT_EQ(Contains(uploaded.out, "  " + connection + " (" + ConnectionLabel(row.sensor) +
                                             "): kept as the device holds it, though this DTM refuses it: "),
                  !taken && !typeItself)
            << uploaded.out << uploaded.err;
        found = frame_test::DeviceState(project_, Device(row.sensor, kFoundType, row.connection));
        change = RunCommand({"download", project_});
        break;
      }
    }
    const std::string said = change.out + change.err;
    if (typeItself) {
      // Nothing held to name: the type is refused as `write` refuses it.
      EXPECT_NE(change.code, 0) << said;
    } else if (taken) {
      EXPECT_EQ(change.code, 0) << said;
    } else {
      // Refused, naming the held value: `write` and the download fail, and
      // a page's Apply leaves its values unapplied, which fails the command
      // (the values are discarded as the window closes).
      EXPECT_EQ(change.code, 1) << said;
      bool named = false;
      for (const std::string& label : ruledOut) named = named || Contains(said, label);
      EXPECT_TRUE(named) << said;
      if (row.path == Path::Write || row.path == Path::Download) {
        EXPECT_TRUE(Contains(said, "in the same change")) << said;
      }
    }
    // Read back by a new command: the type as chosen where the change was
    // taken, every other item as found.
    std::map<std::string, std::string> expected = found;
    const std::map<std::string, std::string> after = frame_test::DeviceState(project_);
    if (taken && row.type != kFoundType) {
      ASSERT_TRUE(after.contains(type));
      EXPECT_NE(after.at(type), found.at(type));
      expected[type] = after.at(type);
    }
    for (const std::string& name : {type, connection, unit})
      EXPECT_EQ(after.at(name), expected.at(name)) << name;
    std::vector<std::string> moved;
    for (const std::string& difference : frame_test::Differences(expected, after)) {
      // What the device moves itself on a write: its revision counts and
      // update events.
      if (taken && (Contains(difference, "_st_rev") || Contains(difference, "_update_evt"))) continue;
      moved.push_back(difference);
    }
    EXPECT_TRUE(moved.empty()) << ::testing::PrintToString(moved) << "\n" << said;
  }
  for (const auto& [path, counts] : tally)
    std::cout << "[ whole state ] " << path << ": " << counts[0] << " taken, " << counts[1]
              << " refused naming a held value, " << counts[2] << " refused for the type itself\n";
  // The table holds refusals of both sensors (a type whose lists lack the
  // held value), not only changes taken.
  EXPECT_TRUE(std::any_of(refusedSeen.begin(), refusedSeen.end(), [](const auto& r) { return r.first == 1; }));
  EXPECT_TRUE(std::any_of(refusedSeen.begin(), refusedSeen.end(), [](const auto& r) { return r.first == 2; }));
}

// A calibration point written beside the factory trim, set in the same
// change or held: writing the factory trim puts the sensor's points back to
// their factory values, so the point would not stay as written. `write`
// refuses the change in either order of its values and whatever mode the
// block is found in, naming the calibration method to set in the same
// change, and writes nothing; with the user trim set in the same change the
// point is written and read back as chosen.
TEST_F(WholeStateTest, ACalibrationPointBesideTheFactoryTrimIsRefusedNamingTheMethod) {
  struct Case {
    const char* name;
    long foundMethod;
    long chosenMethod;  // 0: the change sets none
    bool taken;
  };
  const Case cases[] = {
      {"the factory trim set with the point", 104, 103, false},
      {"the factory trim held", 103, 0, false},
      {"the user trim set with the point", 103, 104, true},
  };
  for (const Case& c : cases) {
    for (int sensor : {1, 2}) {
      for (const char* mode : {"8", "128"}) {
        for (bool pointFirst : {true, false}) {
          const std::string point = Item("tb1_cal_point_lo_", sensor);
          const std::string method = Item("tb1_sensor_cal_method_", sensor);
          SCOPED_TRACE(std::string(c.name) + ", sensor " + std::to_string(sensor) + ", block found in mode " + mode +
                       (pointFirst ? ", the point first" : ", the method first"));
          NewProject();
          if (HasFatalFailure()) return;
          const std::map<std::string, std::string> found = frame_test::DeviceState(
              project_, {"--sim-reset", "--sim", method + "=" + std::to_string(c.foundMethod), "--sim",
                         std::string("tb1_mode_blk_target=") + mode, "--sim", std::string("tb1_mode_blk_actual=") + mode});
          std::vector<std::string> values = {point + "=5"};
          if (c.chosenMethod != 0) values.push_back(method + "=" + std::to_string(c.chosenMethod));
          if (!pointFirst) std::reverse(values.begin(), values.end());
          std::vector<std::string> args = {"write", project_};
          Append(args, values);
          const CommandResult write = RunCommand(args);
          const std::string said = write.out + write.err;
          const std::map<std::string, std::string> after = frame_test::DeviceState(project_);
          if (c.taken) {
            EXPECT_EQ(write.code, 0) << said;
            EXPECT_TRUE(after.at(point).starts_with("5.00")) << after.at(point);
            EXPECT_NE(after.at(method), found.at(method));
            continue;
          }
          EXPECT_EQ(write.code, 1) << said;
          EXPECT_TRUE(Contains(said, "Sensor cal method " + std::to_string(sensor) + " is Factory trim standard (103)"))
              << said;
          EXPECT_TRUE(Contains(said, "to User trim standard (104) in the same change")) << said;
          EXPECT_TRUE(frame_test::Differences(found, after).empty())
              << ::testing::PrintToString(frame_test::Differences(found, after));
        }
      }
    }
  }
}

// A download writes the data set as `write` would write it: an item of a
// sensor's trim record the data set lacks is named as not written (the
// download fails, as `compare` names it), and a text `write` refuses is not
// sent, with `write`'s reason, also where its number is the device's.
TEST_F(WholeStateTest, ADownloadNamesWhatItsDataSetLacksOrHoldsAsATextWriteRefuses) {
  struct Case {
    const char* name;
    std::string item;
    std::string text;  // empty: the data set lacks the item
  };
  const Case cases[] = {
      {"the calibration date lacking", "tb1_sensor_cal_date_1", ""},
      {"a calibration point lacking", "tb1_cal_point_hi_1", ""},
      {"the calibrating person lacking", "tb1_sensor_cal_who_vis_1", ""},
      {"the calibration method of sensor 2 lacking", "tb1_sensor_cal_method_2", ""},
      {"a Float too close to 0 over the device's 0", "tb1_user_2w_offset1", "1e-50"},
      {"a number with a plus over the device's 5", "tb1_primary_value_damping1", "+5"},
      {"a number with a leading blank over the device's 5", "tb1_primary_value_damping1", " 5"},
      {"a number with a trailing blank over the device's 5", "tb1_primary_value_damping1", "5 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewProject();
    if (HasFatalFailure()) return;
    const CommandResult uploaded = RunCommand({"upload", project_, "--sim-reset"});
    ASSERT_EQ(uploaded.code, 0) << uploaded.out << uploaded.err;
    std::string error;
    const std::wstring item = platform::Widen(c.item);
    if (c.text.empty()) {
      ASSERT_TRUE(stored_data_set::RemoveStoredItems(project_, {item}, &error)) << error;
    } else {
      ASSERT_TRUE(stored_data_set::SetStoredValues(project_, {{item, platform::Widen(c.text)}}, &error)) << error;
    }
    const std::map<std::string, std::string> found = frame_test::DeviceState(project_);
    const CommandResult compared = RunCommand({"compare", project_});
    const CommandResult download = RunCommand({"download", project_});
    const std::string said = download.out + download.err;
    EXPECT_EQ(download.code, 1) << said;
    EXPECT_EQ(stored_data_set::NotWritten(download.out), std::set<std::wstring>{item}) << said;
    EXPECT_TRUE(stored_data_set::LeftAsTheDeviceHolds(download.out).empty()) << said;
    if (c.text.empty()) {
      EXPECT_EQ(compared.code, 1) << compared.out << compared.err;
      EXPECT_TRUE(Contains(compared.out, c.item)) << compared.out;
    } else {
      // `write`'s reason for the text, word for word.
      const CommandResult write = RunCommand({"write", project_, c.item + "=" + c.text});
      EXPECT_EQ(write.code, 1) << write.out << write.err;
      const std::string written = write.out + write.err;
      const std::string refusedLine = "  " + c.item + " = " + c.text + ": refused, ";
      const std::size_t at = written.find(refusedLine);
      ASSERT_NE(at, std::string::npos) << written;
      const std::size_t end = written.find('\n', at);
      const std::string reason = written.substr(at + refusedLine.size(), end - at - refusedLine.size());
      ASSERT_FALSE(reason.empty()) << written;
      EXPECT_TRUE(Contains(said, reason)) << reason << "\n" << said;
    }
    EXPECT_TRUE(frame_test::Differences(found, frame_test::DeviceState(project_)).empty());
  }
}

// The device items the transmitter's record shows read before the first
// write of the command, each with the number of its reads.
std::map<std::string, int> ReadsBeforeTheFirstWrite(const std::string& record, bool* wrote) {
  std::map<std::string, int> reads;
  *wrote = false;
  std::size_t at = 0;
  while (at < record.size()) {
    std::size_t end = record.find('\n', at);
    if (end == std::string::npos) end = record.size();
    const std::string line = record.substr(at, end - at);
    at = end + 1;
    if (line.rfind("write ", 0) == 0) {
      *wrote = true;
      break;
    }
    if (line.rfind("read ", 0) == 0) ++reads[line.substr(5, line.find(' ', 5) - 5)];
  }
  return reads;
}

// A change is judged and planned from one reading of the device: the held
// values its check reads are the found values its plan starts from, so no
// item is read twice before the change's first write, on `write` (a type
// whose rules read the other sensor's type and the held connection, the
// lock opened for a change) and on a download.
TEST_F(WholeStateTest, TheCheckAndThePlanReadTheDeviceOnce) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> before;  // commands that set the device up
    std::vector<std::string> command;
  };
  NewProject();
  const Case cases[] = {
      {"a sensor type with another item", {},
       {"write", project_, "tb1_sensor_type_1=129", "tb1_transient_filter=0", "--sim-reset"}},
      {"the lock opened for items of two blocks", {},
       {"write", project_, "rb_write_lock=1", "tb1_transient_filter=0", "tb2_alert_key=7", "--sim-reset", "--sim",
        "rb_write_lock=2"}},
      {"a download of two changed items",
       {{"upload", project_, "--sim-reset"}, {"write", project_, "tb1_transient_filter=0", "tb2_alert_key=7"}},
       {"download", project_}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::vector<std::string>& setup : c.before) {
      const CommandResult done = RunCommand(setup);
      ASSERT_EQ(done.code, 0) << done.out << done.err;
    }
    std::vector<std::string> args = c.command;
    args.push_back("--verbose");
    const CommandResult run = RunCommand(args);
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    bool wrote = false;
    const std::map<std::string, int> reads = ReadsBeforeTheFirstWrite(run.out + run.err, &wrote);
    ASSERT_TRUE(wrote) << run.out << run.err;
    ASSERT_FALSE(reads.empty()) << run.out << run.err;
    for (const auto& [item, count] : reads) EXPECT_EQ(count, 1) << item << "\n" << run.out << run.err;
  }
}

}  // namespace
}  // namespace whole_state_test
