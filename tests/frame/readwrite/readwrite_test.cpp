// Reading and writing the device's items through the device's own DTM
// (libDTMVarn.so) online with the simulated transmitter: every item the DTM's
// configuration declares is read, every writable one written back and read
// again; and `dtmframe read` / `dtmframe write` print what the DTM shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "CoreLib/DtmLib/StatusCode.h"
#include "frame/core/Commands.h"
#include "frame/core/Connection.h"
#include "frame/sim/ParameterTable.h"
#include "frame/sim/Transmitter.h"
#include "platform/win/module.h"
#include "platform/xml/dom.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace {

using frame_test::CommandResult;
using frame_test::RunCommand;

const std::string kData = DTM_SOURCE_DIR "/data";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A data item as the DTM's configuration declares it.
struct ConfiguredItem {
  std::wstring name;
  std::wstring access;
  std::wstring storageType;
};

std::vector<ConfiguredItem> ConfiguredItems() {
  xml::Document dom;
  if (!dom.load(platform::Widen(kData + "/DtmConfiguration.xml")))
    throw std::runtime_error("DtmConfiguration.xml does not load");
  std::vector<ConfiguredItem> items;
  const xml::NodeList nodes = dom.documentElement().selectNodes(L"dataItemSection/dataItem");
  for (long i = 0; i < nodes.length(); ++i) {
    const xml::Node node = nodes.item(i);
    items.push_back({node.getAttribute(L"name").value_or(L""), node.getAttribute(L"access").value_or(L""),
                     node.getAttribute(L"storageType").value_or(L"")});
  }
  return items;
}

// The English text of a language key of the DTM.
std::string Text(const std::wstring& key) {
  xml::Document dom;
  if (!dom.load(platform::Widen(kData + "/Languages/1033/string.xml"))) return "(no language file)";
  const xml::Node node = dom.documentElement().selectSingleNode(L"stringSection/string[@name='" + key + L"']");
  return node ? platform::Narrow(node.text()) : "(no text " + platform::Narrow(key) + ")";
}

frame::sim::ParameterTable Table() {
  std::wstring error;
  auto table = frame::sim::ParameterTable::Load(platform::Widen(kData + "/DeviceParameterTable.xml"), &error);
  if (!table) throw std::runtime_error(platform::Narrow(error));
  return std::move(*table);
}

bool Done(LONG status) {
  return DtmLib::IsGoodStatus(status) || status == DtmLib::Status::kNoTransactionNeeded;
}

std::string Hex(LONG status) {
  std::ostringstream text;
  text << "0x" << std::hex << std::uppercase << static_cast<unsigned>(status);
  return text.str();
}

// Device strings are padded to their size (blanks or zeros alike).
std::wstring Unpadded(std::wstring text) {
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\0')) text.pop_back();
  return text;
}

// The resource block's target mode (and its bits): set out of service for the
// walk, as the configuration parameters take writes out of service only, and
// written back at its end. Written back in the middle of the walk they would
// end the out-of-service state the other writes need.
bool IsResourceTarget(const std::wstring& item) { return item.rfind(L"rb_mode_blk_target", 0) == 0; }

class ReadWriteTest : public frame_test::FrameFolderTest {
 protected:
  void SetUp() override {
    FrameFolderTest::SetUp();
    if (!std::filesystem::exists(std::filesystem::path(platform::GetProgramFolder()) / "libDTMVarn.so"))
      GTEST_SKIP() << "libDTMVarn.so is not in the program folder";
    CommandResult registered =
        RunCommand({"register", "--data", kData, "--no-log", "--log-dir", (folder_ / "log").string()});
    ASSERT_EQ(registered.code, 0) << registered.out << registered.err;
    project_ = (folder_ / "device.dtmproj").string();
    CommandResult created = RunCommand({"new", project_, "--tag", "TT-101"});
    ASSERT_EQ(created.code, 0) << created.out << created.err;
  }

  std::string project_;
};

// --- the walk over every item -------------------------------------------------------

class ItemWalkTest : public ReadWriteTest {
 protected:
  void SetUp() override {
    ReadWriteTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    frame::FrameOptions options;
    options.schemaFolder = platform::Widen(kData + "/schemas");
    frame_ = std::make_unique<frame::Frame>(options);
    transmitter_ = std::make_shared<frame::sim::Transmitter>(Table());
    std::string error;
    instance_ = frame_->CreateNew(frame::kDefaultDtmProgId, L"TT-101", frame::PersistenceKind::Stream, &error);
    ASSERT_NE(instance_, nullptr) << error;
    connection_ = std::make_unique<frame::DeviceConnection>(*frame_, *instance_, transmitter_);
    ASSERT_TRUE(connection_->Connect(std::chrono::seconds(60), &error)) << error;
  }
  void TearDown() override {
    std::string error;
    if (connection_) {
      EXPECT_TRUE(connection_->Release(&error)) << error;
    }
    connection_.reset();
    if (frame_) {
      EXPECT_TRUE(frame_->ReleaseAll(&error)) << error;
    }
    frame_.reset();
    ReadWriteTest::TearDown();
  }

  // Reads in batches; every answer by name, and the failures.
  std::map<std::wstring, frame::ReadValue> ReadAll(const std::vector<std::wstring>& names,
                                                   std::vector<std::string>* failures) {
    std::map<std::wstring, frame::ReadValue> values;
    for (std::size_t first = 0; first < names.size(); first += kBatch) {
      const std::vector<std::wstring> batch(names.begin() + static_cast<std::ptrdiff_t>(first),
                                            names.begin() + static_cast<std::ptrdiff_t>(std::min(first + kBatch, names.size())));
      std::vector<frame::ReadValue> answers;
      std::string error;
      if (!connection_->ReadItems(batch, &answers, &error)) {
        failures->push_back("batch from " + platform::Narrow(batch.front()) + ": " + error);
        continue;
      }
      for (frame::ReadValue& answer : answers) values.insert_or_assign(answer.name, std::move(answer));
    }
    for (const std::wstring& name : names) {
      auto found = values.find(name);
      if (found == values.end()) {
        failures->push_back(platform::Narrow(name) + ": not answered");
      } else if (!Done(found->second.status)) {
        failures->push_back(platform::Narrow(name) + ": " + Hex(found->second.status));
      }
    }
    return values;
  }

  // Writes in batches; the failures.
  void WriteAll(const std::vector<frame::WriteValue>& values, std::vector<std::string>* failures) {
    for (std::size_t first = 0; first < values.size(); first += kBatch) {
      const std::vector<frame::WriteValue> batch(values.begin() + static_cast<std::ptrdiff_t>(first),
                                                 values.begin() + static_cast<std::ptrdiff_t>(std::min(first + kBatch, values.size())));
      std::vector<frame::WriteResult> results;
      std::string error;
      if (!connection_->WriteItems(batch, &results, &error)) {
        failures->push_back("batch from " + platform::Narrow(batch.front().name) + ": " + error);
        continue;
      }
      for (const frame::WriteValue& value : batch) {
        auto found = std::find_if(results.begin(), results.end(),
                                  [&](const frame::WriteResult& result) { return result.name == value.name; });
        if (found == results.end()) {
          failures->push_back(platform::Narrow(value.name) + ": not answered");
        } else if (!Done(found->status)) {
          failures->push_back(platform::Narrow(value.name) + ": " + Hex(found->status) + " " +
                              platform::Narrow(found->message));
        }
      }
    }
  }

  static constexpr std::size_t kBatch = 60;
  std::unique_ptr<frame::Frame> frame_;
  std::shared_ptr<frame::sim::Transmitter> transmitter_;
  frame::DtmInstance* instance_ = nullptr;
  std::unique_ptr<frame::DeviceConnection> connection_;
};

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

TEST_F(ItemWalkTest, EveryConfiguredItemReadsAndEveryWritableItemTakesItsValueBack) {
  const std::vector<ConfiguredItem> items = ConfiguredItems();
  ASSERT_FALSE(items.empty());
  std::vector<std::wstring> readable;
  for (const ConfiguredItem& item : items) readable.push_back(item.name);
  std::vector<std::string> readFailures;
  const std::map<std::wstring, frame::ReadValue> before = ReadAll(readable, &readFailures);
  EXPECT_TRUE(readFailures.empty()) << readFailures.size() << " item(s) not read:" << Join(readFailures);

  // The configuration parameters take writes out of service only: the
  // resource block out of service takes every block with it.
  std::vector<std::string> writeFailures;
  WriteAll({{L"rb_mode_blk_target", com::Variant::Str(L"128")}}, &writeFailures);
  ASSERT_TRUE(writeFailures.empty()) << Join(writeFailures);
  ASSERT_EQ(transmitter_->ItemNumber(L"rb_mode_blk_actual").value_or(0), 128.0);

  std::vector<frame::WriteValue> values;
  std::vector<std::wstring> written;
  for (const ConfiguredItem& item : items) {
    if (item.access != L"ReadWrite" && item.access != L"Write") continue;
    if (IsResourceTarget(item.name)) continue;
    auto read = before.find(item.name);
    if (read == before.end() || !Done(read->second.status)) continue;  // reported as not read
    values.push_back({item.name, read->second.value});
    written.push_back(item.name);
  }
  WriteAll(values, &writeFailures);

  // What was written back reads as before (values that change by themselves
  // left aside).
  std::vector<std::string> changed;
  std::vector<std::string> rereadFailures;
  const std::map<std::wstring, frame::ReadValue> after = ReadAll(written, &rereadFailures);
  for (const ConfiguredItem& item : items) {
    if (item.storageType == L"Dynamic") continue;
    auto old = before.find(item.name);
    auto now = after.find(item.name);
    if (old == before.end() || now == after.end() || !Done(now->second.status)) continue;
    if (Unpadded(old->second.text) != Unpadded(now->second.text))
      changed.push_back(platform::Narrow(item.name) + ": " + platform::Narrow(old->second.text) + " -> " +
                        platform::Narrow(now->second.text));
  }

  // The resource block back in its mode, and what it reads then.
  std::vector<frame::WriteValue> targets;
  std::vector<std::wstring> targetNames;
  for (const ConfiguredItem& item : items) {
    auto read = before.find(item.name);
    if (!IsResourceTarget(item.name) || read == before.end() || !Done(read->second.status)) continue;
    targets.push_back({item.name, read->second.value});
    targetNames.push_back(item.name);
  }
  ASSERT_FALSE(targets.empty());
  WriteAll(targets, &writeFailures);
  for (const auto& [name, value] : ReadAll(targetNames, &rereadFailures)) {
    if (Done(value.status) && value.text != before.at(name).text)
      changed.push_back(platform::Narrow(name) + ": " + platform::Narrow(before.at(name).text) + " -> " +
                        platform::Narrow(value.text));
  }
  EXPECT_TRUE(writeFailures.empty()) << writeFailures.size() << " item(s) not written back:" << Join(writeFailures);
  EXPECT_TRUE(rereadFailures.empty()) << rereadFailures.size() << " item(s) not read after the write:"
                                      << Join(rereadFailures);
  EXPECT_TRUE(changed.empty()) << changed.size() << " item(s) read otherwise after writing their value back:"
                               << Join(changed);
}

// --- dtmframe read / write ---------------------------------------------------------

TEST_F(ReadWriteTest, ReadPrintsEachItemAsTheDtmShowsIt) {
  struct Case {
    std::string item;
    std::string line;  // the item's line, as printed
  };
  const Case cases[] = {
      // an enumerated value by its label
      {"rb_mode_blk_target", "  rb_mode_blk_target = " + Text(L"BlockMode_8_label") + "  (status 0x00000000, good)\n"},
      // a floating-point value in the item's format, with the label of its unit item's value
      {"tb1_primary_value_range_1_eu_100_r_1",
       "  tb1_primary_value_range_1_eu_100_r_1 = 150.25 " + Text(L"Units_1002_label") + "  (status 0x00000000, good)\n"},
      // a string without its padding
      {"rb_tag_desc", "  rb_tag_desc = Boiler feed  (status 0x00000000, good)\n"},
      {"tb1_primary_value_range_1_units_index_r_1",
       "  tb1_primary_value_range_1_units_index_r_1 = " + Text(L"Units_1002_label") + "  (status 0x00000000, good)\n"},
      // a code no enumeration entry has
      {"rb_mode_blk_normal", "  rb_mode_blk_normal = 3[Undefined]  (status 0x00000000, good)\n"},
  };
  std::vector<std::string> args = {"read", project_,
                                   "--sim", "tb1_primary_value_range_1_eu_100_r_1=150.25",
                                   "--sim", "tb1_primary_value_range_1_units_index_r_1=1002",
                                   "--sim", "rb_tag_desc=Boiler feed",
                                   "--sim", "rb_mode_blk_target=8",
                                   "--sim", "rb_mode_blk_normal=3"};
  for (const Case& c : cases) args.push_back(c.item);
  CommandResult result = RunCommand(args);
  ASSERT_EQ(result.code, 0) << result.out << result.err;
  for (const Case& c : cases) EXPECT_TRUE(Contains(result.out, c.line)) << c.item << "\n" << result.out;
  EXPECT_TRUE(Contains(result.out, "Disconnected\n")) << result.out;
}

TEST_F(ReadWriteTest, ReadAndWriteFailNamingTheItemsThatFailed) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;  // a line of the output
    std::string err;  // what the error names
  };
  const Case cases[] = {
      {{"read", project_, "rb_tag_desc", "no_such_item"},
       1,
       "  no_such_item: not read, the DTM's configuration has no such item\n",
       "1 item(s) not read: no_such_item"},
      {{"write", project_, "rb_dev_type=7"}, 1, "  rb_dev_type: not written, the item is read-only\n",
       "1 item(s) not written: rb_dev_type"},
      // the device refuses a value outside the parameter's limits
      {{"write", project_, "rb_alert_key=0", "rb_tag_desc=ok"}, 1, "  rb_alert_key: not written, status 0x",
       "1 item(s) not written: rb_alert_key"},
      {{"write", project_, "rb_tag_desc"}, 2, "", "ITEM=VALUE"},
      {{"write", project_, "rb_tag_desc=a", "rb_tag_desc=b"}, 2, "", "more than one value"},
      {{"read", project_}, 2, "", "at least 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    CommandResult result = RunCommand(c.args);
    EXPECT_EQ(result.code, c.code) << result.out << result.err;
    EXPECT_TRUE(Contains(result.out, c.out)) << result.out;
    EXPECT_TRUE(Contains(result.err, c.err)) << result.err;
  }
}

TEST_F(ReadWriteTest, WriteTakesCodesLabelsAndTextsAndPrintsWhatTheDeviceHoldsThen) {
  struct Case {
    std::string assignment;
    std::string line;
  };
  const Case cases[] = {
      {"rb_tag_desc=Feed pump 2", "  rb_tag_desc = Feed pump 2  (status 0x00000000, good)\n"},
      {"rb_alert_key=17", "  rb_alert_key = 17  (status 0x00000000, good)\n"},
      // an enumerated item by its label
      {"rb_mode_blk_target=" + Text(L"BlockMode_128_label"),
       "  rb_mode_blk_target = " + Text(L"BlockMode_128_label") + "  (status 0x00000000, good)\n"},
  };
  std::vector<std::string> args = {"write", project_};
  for (const Case& c : cases) args.push_back(c.assignment);
  CommandResult result = RunCommand(args);
  ASSERT_EQ(result.code, 0) << result.out << result.err;
  for (const Case& c : cases) EXPECT_TRUE(Contains(result.out, c.line)) << c.assignment << "\n" << result.out;
}

}  // namespace
