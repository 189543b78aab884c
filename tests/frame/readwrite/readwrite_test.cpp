// Reading and writing the device's items through the device's own DTM
// (libDTMVarn.so) online with the simulated transmitter: every item the DTM's
// configuration declares is read, every writable one written back and read
// again, every device item read as the device holds it and every writable
// device item given a new value; and `dtmframe read` / `dtmframe write` print
// what the DTM shows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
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
#include "tests/support/OnlineDeviceDtm.h"
#include "tests/support/SaidOnce.h"

namespace {

using frame_test::CommandResult;
using frame_test::RunCommand;

const std::string kData = DTM_SOURCE_DIR "/data";

using frame_test::Contains;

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
std::string Text(const std::wstring& key);

// "  NAME (LABEL)": how read and write begin an item's line.
std::string Named(const std::string& name) {
  return "  " + name + " (" + Text(platform::Widen(name) + L"_label") + ")";
}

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
// A sensor's calibration points take a write only while the sensor is on user
// trim; the sensor trim tests write them under that method.
bool IsTrimPoint(const std::wstring& item) { return item.find(L"_cal_point_") != std::wstring::npos; }

class ReadWriteTest : public frame_test::DeviceProjectTest {
 protected:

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
  }

  void Connect() {
    std::string error;
    ASSERT_TRUE(connection_->Connect(std::chrono::seconds(60), &error)) << error;
  }
  void TearDown() override {
    test_support::ReleaseConnectionAndFrame(connection_, frame_);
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

std::uint32_t ReverseBitsPerOctet(std::uint32_t value) {
  std::uint32_t result = 0;
  for (int octet = 0; octet < 4; ++octet) {
    const std::uint32_t byte = (value >> (8 * octet)) & 0xFFu;
    std::uint32_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (byte & (1u << bit)) reversed |= 1u << (7 - bit);
    result |= reversed << (8 * octet);
  }
  return result;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

TEST_F(ItemWalkTest, EveryConfiguredItemReadsAndEveryWritableItemTakesItsValueBack) {
  ASSERT_NO_FATAL_FAILURE(Connect());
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
    if (IsResourceTarget(item.name) || IsTrimPoint(item.name)) continue;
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

// Every numeric and text device item is given a value of its own before the DTM goes
// online; the DTM must read each from its own place in the device, in its own
// encoding.
TEST_F(ItemWalkTest, EveryDeviceItemReadsTheValueTheDeviceHolds) {
  // Items whose value the device does not keep as it was set, or that the DTM
  // checks when it goes online.
  const std::set<std::wstring> kKeptAsTheyAre = {
      L"rb_manufac_id", L"rb_dev_type", L"rb_dev_rev", L"rb_dd_rev",  // the DTM's check of the device
      L"rb_restart",                                                  // always reads back "run"
  };
  auto excluded = [&](const std::wstring& name) {
    // Modes follow the device's mode rules, and BLOCK_ERR's out-of-service bit follows the actual mode.
    return kKeptAsTheyAre.count(name) != 0 || name.find(L"_mode_blk_") != std::wstring::npos ||
           (name.size() > 10 && name.compare(name.size() - 10, 10, L"_block_err") == 0);
  };
  std::set<std::wstring> configured;
  for (const ConfiguredItem& item : ConfiguredItems()) configured.insert(item.name);
  std::map<std::wstring, double> given;
  std::map<std::wstring, std::wstring> givenTexts;
  std::vector<std::wstring> names;
  int k = 0;
  for (const frame::sim::ItemSpec& spec : transmitter_->Table().Items()) {
    if (configured.count(spec.name) == 0 || excluded(spec.name)) continue;
    ++k;
    double value = 0;
    if (spec.type == L"UInt8") value = 1 + k % 250;
    else if (spec.type == L"UInt16") value = 1000 + k;
    else if (spec.type == L"UInt32") value = 100000 + k;
    // The DTM has no signed 8-bit type: its configuration reads the device's
    // Int8 parameters (TEST_RW's integer, SCALING's DECIMAL) as UInt8, which
    // agrees for 0..127 only (a negative DECIMAL has no meaning anyway).
    else if (spec.type == L"Int8") value = 1 + k % 120;
    else if (spec.type == L"Int16") value = -(1000 + k);
    else if (spec.type == L"Int32") value = -(100000 + k);
    else if (spec.type == L"Float") value = k + 0.25;
    else if (spec.type == L"BitString8") value = 1 + k % 250;
    else if (spec.type == L"BitString16") value = 1000 + k;
    else if (spec.type == L"BitString32") value = 100000 + k;
    else if (spec.type == L"String" || spec.type == L"OctetString") {
      const std::wstring text = L"T" + std::to_wstring(k);
      std::wstring error;
      ASSERT_TRUE(transmitter_->SetItem(spec.name, text, &error)) << platform::Narrow(error);
      givenTexts[spec.name] = text;
      names.push_back(spec.name);
      continue;
    } else {
      continue;
    }
    std::wostringstream text;
    text << value;
    // The DTM numbers the bits of a bit string as the bus does (bit 0 the
    // first octet's most significant bit): its value has each octet's bits
    // reversed against the octets as a number.
    if (spec.type.rfind(L"BitString", 0) == 0) value = static_cast<double>(ReverseBitsPerOctet(static_cast<std::uint32_t>(value)));
    std::wstring error;
    ASSERT_TRUE(transmitter_->SetItem(spec.name, text.str(), &error)) << platform::Narrow(spec.name) << ": "
                                                                      << platform::Narrow(error);
    given[spec.name] = value;
    names.push_back(spec.name);
  }
  ASSERT_FALSE(names.empty());
  ASSERT_NO_FATAL_FAILURE(Connect());
  std::vector<std::string> failures;
  const std::map<std::wstring, frame::ReadValue> read = ReadAll(names, &failures);
  for (const auto& [name, value] : given) {
    auto found = read.find(name);
    if (found == read.end() || !Done(found->second.status)) continue;  // reported by ReadAll
    com::Variant number(found->second.value);
    if (FAILED(number.ChangeType(VT_R8)) || number.raw().dblVal != value) {
      std::ostringstream line;
      line << platform::Narrow(name) << ": device holds " << value << ", the DTM reads "
           << platform::Narrow(found->second.text);
      failures.push_back(line.str());
    }
  }
  for (const auto& [name, text] : givenTexts) {
    auto found = read.find(name);
    if (found == read.end() || !Done(found->second.status)) continue;
    if (Unpadded(found->second.text) != text)
      failures.push_back(platform::Narrow(name) + ": device holds " + platform::Narrow(text) + ", the DTM reads " +
                         platform::Narrow(found->second.text));
  }
  EXPECT_TRUE(failures.empty()) << failures.size() << " item(s) not read as the device holds them:" << Join(failures);
}

// Every writable device item takes a new value the device accepts (another of
// its accepted values, a value inside its limits, or a value of its own) and
// reads it back: the DTM encodes each value for its own place in the device.
TEST_F(ItemWalkTest, EveryWritableDeviceItemTakesANewValue) {
  // Items whose new value would change what the walk relies on.
  const std::set<std::wstring> kLeftAlone = {
      L"rb_write_lock",  // locked, the device takes no further write
      L"rb_restart",     // restarts or resets the device; always reads back "run"
  };
  auto leftAlone = [&](const std::wstring& name) {
    return kLeftAlone.count(name) != 0 || IsTrimPoint(name) ||
           name.find(L"_mode_blk_") != std::wstring::npos ||  // modes follow the device's mode rules
           name.find(L"_update_evt_") != std::wstring::npos;  // the device records each static write there
  };
  ASSERT_NO_FATAL_FAILURE(Connect());
  std::vector<std::string> failures;
  WriteAll({{L"rb_mode_blk_target", com::Variant::Str(L"128")}}, &failures);
  ASSERT_TRUE(failures.empty()) << Join(failures);

  std::map<std::wstring, ConfiguredItem> configured;
  for (const ConfiguredItem& item : ConfiguredItems()) configured.emplace(item.name, item);
  std::vector<frame::WriteValue> values;
  std::map<std::wstring, std::wstring> expected;  // item -> the text it must read back
  int k = 0;
  for (const frame::sim::ItemSpec& spec : transmitter_->Table().Items()) {
    auto item = configured.find(spec.name);
    if (item == configured.end() || item->second.access != L"ReadWrite" || leftAlone(spec.name)) continue;
    if (spec.access != frame::sim::Access::ReadWrite) continue;  // the table and the DTM agree elsewhere
    ++k;
    const frame::sim::ParameterSpec& parameter = *spec.parameter;
    const double current = transmitter_->ItemNumber(spec.name).value_or(0);
    std::wstring text;
    if (spec.type == L"String" || spec.type == L"OctetString") {
      text = L"W" + std::to_wstring(k);
    } else if (spec.type.rfind(L"BitString", 0) == 0 || spec.type == L"Date_Time" || spec.type == L"Time" ||
               spec.type == L"Duration" || spec.type == L"Time_Value" || spec.type == L"Bool") {
      continue;  // written back unchanged by the first walk
    } else {
      double value = 0;
      // The codes a simple parameter, or a record member of its own list, accepts.
      const std::vector<double>& accepted = spec.member != nullptr ? spec.member->values : parameter.values;
      if (!accepted.empty()) {
        value = accepted.back() != current ? accepted.back() : accepted.front();
        if (value == current) continue;  // one accepted value only
      } else if (spec.member == nullptr && (parameter.min || parameter.max)) {
        const double low = parameter.min.value_or(0);
        const double high = parameter.max.value_or(low + 100);
        value = spec.type == L"Float" ? low + (high - low) / 4 : std::floor(low + (high - low) / 3);
        if (value == current) value = high;
      } else if (spec.type == L"Float") {
        // A scale's value at 0% stays below its value at 100%, as the device takes them.
        value = spec.name.find(L"_eu_0_") != std::wstring::npos ? -(k + 0.5) : k + 0.5;
      } else if (spec.type == L"Int8" || spec.type == L"UInt8") {
        value = 1 + k % 100;
      } else {
        value = 200 + k;
      }
      std::wostringstream number;
      number << value;
      text = number.str();
    }
    values.push_back({spec.name, com::Variant::Str(text)});
    expected[spec.name] = text;
  }
  ASSERT_FALSE(values.empty());
  WriteAll(values, &failures);

  std::vector<std::wstring> names;
  for (const auto& [name, text] : expected) names.push_back(name);
  const std::map<std::wstring, frame::ReadValue> read = ReadAll(names, &failures);
  for (const auto& [name, text] : expected) {
    auto found = read.find(name);
    if (found == read.end() || !Done(found->second.status)) continue;  // reported by ReadAll
    std::wstring got = Unpadded(found->second.text);
    if (com::Variant number(found->second.value); number.vt() != VT_BSTR && SUCCEEDED(number.ChangeType(VT_R8))) {
      std::wostringstream normal;
      normal << number.raw().dblVal;
      got = normal.str();
    }
    if (got != text)
      failures.push_back(platform::Narrow(name) + ": wrote " + platform::Narrow(text) + ", reads " +
                         platform::Narrow(found->second.text));
  }
  EXPECT_TRUE(failures.empty()) << failures.size() << " item(s) did not take their new value:" << Join(failures);
}

// --- dtmframe read / write ---------------------------------------------------------

TEST_F(ReadWriteTest, ReadPrintsEachItemAsTheDtmShowsIt) {
  struct Case {
    std::string item;
    std::string line;  // the item's line, as printed
  };
  const Case cases[] = {
      // an enumerated value by its label
      {"rb_mode_blk_target", Named("rb_mode_blk_target") + " = " + Text(L"BlockMode_8_label") + "  (status 0x00000000, good)\n"},
      // a floating-point value in the item's format, with the label of its unit item's value
      {"tb1_primary_value_range_1_eu_100_r_1",
       Named("tb1_primary_value_range_1_eu_100_r_1") + " = 150.25 " + Text(L"Units_1002_label") + "  (status 0x00000000, good)\n"},
      // a string without its padding
      {"rb_tag_desc", Named("rb_tag_desc") + " = Boiler feed  (status 0x00000000, good)\n"},
      {"tb1_primary_value_range_1_units_index_r_1",
       Named("tb1_primary_value_range_1_units_index_r_1") + " = " + Text(L"Units_1002_label") + "  (status 0x00000000, good)\n"},
      // a code no enumeration entry has
      {"rb_mode_blk_normal", Named("rb_mode_blk_normal") + " = 0[Undefined]  (status 0x00000000, good)\n"},
      // a set of block modes no entry names: its modes' names, the highest bit first
      {"tb1_mode_blk_normal", Named("tb1_mode_blk_normal") + " = " + Text(L"BlockMode_2_label") + "/" +
                                  Text(L"BlockMode_1_label") + "  (status 0x00000000, good)\n"},
      {"tb1_mode_blk_permitted", Named("tb1_mode_blk_permitted") + " = " + Text(L"BlockMode_128_label") + "/" +
                                     Text(L"BlockMode_16_label") + "  (status 0x00000000, good)\n"},
      // infinities by their sign, not as "not a number"
      {"tb1_primary_value_range_1_eu_0_r_1",
       Named("tb1_primary_value_range_1_eu_0_r_1") + " = -inf " + Text(L"Units_1002_label") + "  (status 0x00000000, good)\n"},
      {"tb1_primary_value_range_2_eu_100_r_2",
       Named("tb1_primary_value_range_2_eu_100_r_2") + " = inf " + Text(L"Units_1002_label") + "  (status 0x00000000, good)\n"},
      {"tb1_primary_value_range_2_eu_0_r_2",
       Named("tb1_primary_value_range_2_eu_0_r_2") + " = NaN " + Text(L"Units_1002_label") + "  (status 0x00000000, good)\n"},
      // a list that follows another item (a block's parameters follow its
      // type, not read here): code 18 is IN_3 of an Arithmetic block, CAS_IN
      // of a PID block and nothing of a transducer block
      {"tb3_spm4_param_index", Named("tb3_spm4_param_index") + " = " + Text(L"IN_3_param_label") + "  (status 0x00000000, good)\n"},
      {"tb3_spm3_param_index", Named("tb3_spm3_param_index") + " = " + Text(L"CAS_IN_param_label") + "  (status 0x00000000, good)\n"},
      {"tb3_spm2_param_index", Named("tb3_spm2_param_index") + " = 18[Undefined]  (status 0x00000000, good)\n"},
  };
  std::vector<std::string> args = {"read", project_,
                                   "--sim", "tb1_primary_value_range_1_eu_100_r_1=150.25",
                                   "--sim", "tb1_primary_value_range_1_units_index_r_1=1002",
                                   "--sim", "rb_tag_desc=Boiler feed",
                                   "--sim", "rb_mode_blk_target=8",
                                   "--sim", "rb_mode_blk_normal=0",
                                   "--sim", "tb1_mode_blk_normal=3",
                                   "--sim", "tb1_mode_blk_permitted=144",
                                   "--sim", "tb1_primary_value_range_1_eu_0_r_1=-inf",
                                   "--sim", "tb1_primary_value_range_2_eu_100_r_2=inf",
                                   "--sim", "tb1_primary_value_range_2_eu_0_r_2=nan",
                                   "--sim", "tb1_primary_value_range_2_units_index_r_2=1002",
                                   "--sim", "tb3_spm4_block_type=295", "--sim", "tb3_spm4_param_index=18",
                                   "--sim", "tb3_spm3_block_type=264", "--sim", "tb3_spm3_param_index=18",
                                   "--sim", "tb3_spm2_block_type=281", "--sim", "tb3_spm2_param_index=18"};
  for (const Case& c : cases) args.push_back(c.item);
  CommandResult result = RunCommand(args);
  ASSERT_EQ(result.code, 0) << result.out << result.err;
  for (const Case& c : cases) EXPECT_TRUE(Contains(result.out, c.line)) << c.item << "\n" << result.out;
  EXPECT_TRUE(Contains(result.out, "Disconnected\n")) << result.out;
}

// The status pictures of the process values name the quality of the value's
// status byte: the same computed code that the picture shows has the text that
// belongs to it (Good for a good value, and so on).
TEST_F(ReadWriteTest, StatusPicturesNameTheQualityOfTheProcessValueStatus) {
  struct Case {
    const char* status;  // tb1_primary_value_1_status as the device holds it
    const char* quality;
  };
  const Case cases[] = {
      {"128", "Good"},                // 0x80 Good (non-cascade)
      {"203", "Good"},                // 0xCB Good (cascade)
      {"64", "Uncertain"},            // 0x40 Uncertain
      {"0", "Bad"},                   // 0x00 Bad: non-specific
      {"28", "Bad"},                  // 0x1C Bad: out of service
      {"9", "Bad: not connected"},    // 0x09 Bad: not connected, low limited
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    CommandResult result = RunCommand({"read", project_, "--sim", std::string("tb1_primary_value_1_status=") + c.status,
                                       "imgPV1Status", "imgFeatureStatus"});
    ASSERT_EQ(result.code, 0) << result.out << result.err;
    EXPECT_TRUE(Contains(result.out, std::string("  imgPV1Status (ImgPV1Status) = ") + c.quality + "  (status")) << result.out;
    // The feature picture has no code of its own for a disconnected sensor.
    const std::string feature = std::string(c.quality) == "Bad: not connected" ? "Bad" : c.quality;
    EXPECT_TRUE(Contains(result.out, "  imgFeatureStatus (ImgFeatureStatus) = " + feature + "  (status")) << result.out;
  }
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
      {{"write", project_, "rb_dev_type=7"}, 1, "  rb_dev_type = 7: refused, the item is read-only\n",
       "1 item(s) refused (nothing was written): rb_dev_type"},
      // a target mode the block does not permit, refused as the device refuses it, before anything is written
      {{"write", project_, "rb_mode_blk_target=" + Text(L"BlockMode_16_label")}, 1,
       "  rb_mode_blk_target = " + Text(L"BlockMode_16_label") +
           ": refused, The target mode must be one of the block's permitted modes.\n",
       "1 item(s) refused (nothing was written): rb_mode_blk_target"},
      // a date the device cannot hold is never sent
      {{"write", project_, "tb1_sensor_cal_date_1=01/15/2099 10:00:00"}, 1,
       "  tb1_sensor_cal_date_1 = 01/15/2099 10:00:00: refused, the device would hold the year of ",
       "1 item(s) refused (nothing was written): tb1_sensor_cal_date_1"},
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
      {"rb_tag_desc=Feed pump 2", Named("rb_tag_desc") + " = Feed pump 2  (status 0x00000000, good)\n"},
      {"rb_alert_key=17", Named("rb_alert_key") + " = 17  (status 0x00000000, good)\n"},
      // an enumerated item by its label
      {"rb_mode_blk_target=" + Text(L"BlockMode_128_label"),
       Named("rb_mode_blk_target") + " = " + Text(L"BlockMode_128_label") + "  (status 0x00000000, good)\n"},
  };
  std::vector<std::string> args = {"write", project_};
  for (const Case& c : cases) args.push_back(c.assignment);
  CommandResult result = RunCommand(args);
  ASSERT_EQ(result.code, 0) << result.out << result.err;
  for (const Case& c : cases) EXPECT_TRUE(Contains(result.out, c.line)) << c.assignment << "\n" << result.out;
}

// The DTM's own settings (the communication parameters of its connection)
// are read and written where the DTM keeps them, in its data set saved with
// the project, without the device: read shows what the communication
// parameters screen shows, write checks them as any other value and keeps
// what it reports written, a new process reads them back, and a project that
// cannot be saved keeps nothing and says so.
TEST_F(ReadWriteTest, TheDtmsOwnSettingsAreReadAndWrittenInTheProject) {
  const std::string kept = "  (the DTM's own setting, kept in the project)\n";
  const auto settingLine = [&](const std::string& name, const std::string& label, const std::string& value) {
    return "  " + name + " (" + label + ") = " + value + kept;
  };
  const auto readSettings = [&] {
    return RunCommand({"read", project_, "PARAM_LINK_ID", "PARAM_SELECTOR", "PARAM_VFD_TAG"});
  };
  CommandResult initial = readSettings();
  ASSERT_EQ(initial.code, 0) << initial.out << initial.err;
  EXPECT_TRUE(Contains(initial.out, settingLine("PARAM_LINK_ID", "Link ID", "0"))) << initial.out;
  EXPECT_TRUE(Contains(initial.out, settingLine("PARAM_SELECTOR", "Selector", "0"))) << initial.out;
  EXPECT_TRUE(Contains(initial.out, settingLine("PARAM_VFD_TAG", "VFD Tag", "FB VFD"))) << initial.out;
  EXPECT_FALSE(Contains(initial.out, "connecting")) << "the settings need no device\n" << initial.out;

  // With a device item beside them, which goes to the device.
  CommandResult written = RunCommand({"write", project_, "--sim-mode-delay", "rb=200", "PARAM_LINK_ID=7",
                                      "PARAM_VFD_TAG=NEWVFD", "rb_tag_desc=With settings"});
  ASSERT_EQ(written.code, 0) << written.out << written.err;
  EXPECT_TRUE(Contains(written.out, settingLine("PARAM_LINK_ID", "Link ID", "7"))) << written.out;
  EXPECT_TRUE(Contains(written.out, settingLine("PARAM_VFD_TAG", "VFD Tag", "NEWVFD"))) << written.out;
  CommandResult reread = RunCommand({"read", project_, "PARAM_LINK_ID", "PARAM_SELECTOR", "PARAM_VFD_TAG",
                                     "rb_tag_desc"});
  ASSERT_EQ(reread.code, 0) << reread.out << reread.err;
  EXPECT_TRUE(Contains(reread.out, settingLine("PARAM_LINK_ID", "Link ID", "7"))) << reread.out;
  EXPECT_TRUE(Contains(reread.out, settingLine("PARAM_SELECTOR", "Selector", "0"))) << reread.out;
  EXPECT_TRUE(Contains(reread.out, settingLine("PARAM_VFD_TAG", "VFD Tag", "NEWVFD"))) << reread.out;
  EXPECT_TRUE(Contains(reread.out, Named("rb_tag_desc") + " = With settings  (status 0x00000000, good)\n"))
      << reread.out;

  // Values the settings cannot take are refused before anything is written.
  struct Case {
    std::string assignment;
    std::string reason;
  };
  const Case refused[] = {
      {"PARAM_LINK_ID=70000", "70000 is outside the range of an Int16 item (-32768 to 32767)"},
      {"PARAM_SELECTOR=one", "the item takes whole numbers only, not \"one\""},
      {"PARAM_VFD_TAG=" + std::string(10000, 'V'), Text(L"TAG_LENGTH_ERROR")},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.assignment.substr(0, 40));
    CommandResult result = RunCommand({"write", project_, "rb_strategy=5", c.assignment});
    EXPECT_EQ(result.code, 1) << result.out << result.err;
    EXPECT_TRUE(Contains(result.out, ": refused, " + c.reason)) << result.out;
    EXPECT_TRUE(Contains(result.err, "nothing was written")) << result.err;
  }

  // A project that cannot be saved keeps nothing, and the write says so.
  ASSERT_EQ(::chmod(project_.c_str(), 0444), 0);
  CommandResult unsaved = RunCommand({"write", project_, "PARAM_LINK_ID=9", "PARAM_SELECTOR=5"});
  ASSERT_EQ(::chmod(project_.c_str(), 0644), 0);
  EXPECT_EQ(unsaved.code, 1) << unsaved.out << unsaved.err;
  EXPECT_TRUE(Contains(unsaved.out, "  PARAM_LINK_ID: not written, the project was not saved: ")) << unsaved.out;
  EXPECT_TRUE(Contains(unsaved.out, "  PARAM_SELECTOR: not written, the project was not saved: ")) << unsaved.out;
  EXPECT_TRUE(Contains(unsaved.err, "2 item(s) not written: PARAM_LINK_ID PARAM_SELECTOR")) << unsaved.err;

  CommandResult last = readSettings();
  ASSERT_EQ(last.code, 0) << last.out << last.err;
  EXPECT_TRUE(Contains(last.out, settingLine("PARAM_LINK_ID", "Link ID", "7"))) << last.out;
  EXPECT_TRUE(Contains(last.out, settingLine("PARAM_SELECTOR", "Selector", "0"))) << last.out;
  EXPECT_TRUE(Contains(last.out, settingLine("PARAM_VFD_TAG", "VFD Tag", "NEWVFD"))) << last.out;
}

// The line of `text` that begins with `start`; empty when there is none.
std::string LineOf(const std::string& text, const std::string& start) {
  const std::size_t at = text.find("\n" + start);
  if (at == std::string::npos) return {};
  const std::size_t end = text.find('\n', at + 1);
  return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// The values the DTM holds in memory only while it runs (a page's entry, the
// tag found on connecting) are kept by neither the device nor the project:
// write refuses them with the batch they came in, read refuses them instead
// of showing a value kept nowhere as good, and items marks them.
TEST_F(ReadWriteTest, ValuesTheDtmHoldsInMemoryOnlyAreRefusedAndMarked) {
  struct Case {
    std::string item;
    std::string value;
  };
  const Case cases[] = {
      {"LOCAL_DEVICE_TAG", "XYZ"},         // the tag found on connecting
      {"local_offsetValue", "4.5"},        // the 2-wire offset page's entry
      {"tb1_mode_blk_target_local", "16"}, // a mode page's choice
      {"tb1_cal_point_hi_1_local", "100"}, // a trim page's reference values
      {"tb1_cal_point_lo_2_local", "0"},
      {"alpha", "0.0039"},                 // the coefficient pages' entries
      {"delta", "1.5"},
      {"beta", "0.1"},
      {"actualvalue", "2"},
  };
  const std::string what = "a value the DTM holds in memory only while it runs";
  const CommandResult before = RunCommand({"read", project_, "tb2_custom_tag_1"});
  ASSERT_EQ(before.code, 0) << before.out << before.err;

  std::vector<std::string> write = {"write", project_, "tb2_custom_tag_1=BESIDE"};
  std::vector<std::string> read = {"read", project_};
  for (const Case& c : cases) {
    write.push_back(c.item + "=" + c.value);
    read.push_back(c.item);
  }
  const CommandResult written = RunCommand(write);
  EXPECT_EQ(written.code, 1) << written.out << written.err;
  EXPECT_TRUE(Contains(written.err, "refused (nothing was written)")) << written.err;
  const CommandResult shown = RunCommand(read);
  EXPECT_EQ(shown.code, 1) << shown.out << shown.err;
  const CommandResult items = RunCommand({"items", project_});
  ASSERT_EQ(items.code, 0) << items.out << items.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_TRUE(Contains(written.out, "  " + c.item + " = " + c.value + ": refused, " + what)) << written.out;
    // The label follows the name where it differs from it.
    const std::string label = Text(platform::Widen(c.item) + L"_label");
    EXPECT_TRUE(Contains(shown.out, "  " + c.item + (label == c.item ? "" : " (" + label + ")") + ": not read, " + what))
        << shown.out;
    EXPECT_TRUE(Contains(LineOf(items.out, "  " + c.item + " "), " memory only")) << items.out;
  }
  // The device item of the refused batch was not written either: a new
  // process reads it as before.
  const CommandResult after = RunCommand({"read", project_, "tb2_custom_tag_1"});
  ASSERT_EQ(after.code, 0) << after.out << after.err;
  EXPECT_EQ(LineOf(after.out, "  tb2_custom_tag_1 "), LineOf(before.out, "  tb2_custom_tag_1 ")) << after.out;
}

// write checks every date and time item as its page checks the typed text,
// before anything is written, and a value that only the DTM's converter
// refuses (a day the month does not have, a number beyond the item's
// encoding) is found before the first write too: a batch with one of them
// writes nothing, as a new process reads back.
TEST_F(ReadWriteTest, WriteRefusesImpossibleDatesAndValuesItsConverterRefusesBeforeWritingAny) {
  struct Case {
    std::string item;
    std::string value;
    std::string reason;  // what the refusal says
  };
  const std::string notADate = "\" is not a date and time its page takes: month/day/year hour:minute:second";
  const Case cases[] = {
      {"tb1_sensor_cal_date_1", "1/1/20 24:00:00", notADate},        // hour 24
      {"tb1_sensor_cal_date_2", "1/1/20 23:59:60", notADate},        // second 60
      {"rb_test_date", "1/1/20 0:0:65", notADate},                   // second 65
      {"rb_test_time", "13/1/20 1:0:0", notADate},                   // month 13
      {"rb_test_dll_time", "1/0/2020 1:1:1", notADate},              // day 0
      {"tb1_sensor_cal_date_1", "12/32/20", notADate},               // day 32, no time
      {"tb1_sensor_cal_date_2", "255/255/20 255:255:59", notADate},  // fields beyond every range
      {"rb_test_date", "", notADate},                                // no date: it would erase the record's
      {"rb_test_time", "1/1/20 10:00", notADate},                    // no second
      {"tb1_sensor_cal_date_1", "31/12/2099", notADate},             // day and month swapped
      {"rb_test_date", "12/31/2099 23:59:59", "the device would hold the year of "},
  };
  // Values only the converter refuses, and whole-number items given no number, each the one refusal of its batch.
  const Case unconverted[] = {
      {"rb_test_time", "02/30/2023 10:00:00", "(Time)"},
      // Dates their type cannot hold: a year of two digits is 1961-2060.
      {"rb_test_time", "1/1/70 10:00:00", "(Time), which holds the dates and times from 01/01/1984 00:00:00 to 06/06/2163 23:59:59"},
      {"rb_test_dll_time", "1/1/41 0:0:0", "(Time_Value), which holds the dates and times from 12/13/1903 20:45:52 to 01/19/2040 03:14:07"},
      // A whole-number item takes a whole number, before its converter is asked.
      {"rb_test_boolean", "maybe", "the item takes whole numbers only, not \"maybe\""},
      {"rb_test_time_diff", "soon", "the item takes whole numbers only, not \"soon\""},
      {"rb_test_bitstring", "abc", "the item takes whole numbers only, not \"abc\""},
  };
  const std::vector<std::string> kept = {"tb2_custom_tag_1", "tb1_sensor_cal_date_1", "tb1_sensor_cal_date_2",
                                         "rb_test_date",     "rb_test_time",          "rb_test_dll_time",
                                         "rb_test_boolean",  "rb_test_time_diff",     "rb_test_bitstring"};
  std::vector<std::string> readKept = {"read", project_};
  readKept.insert(readKept.end(), kept.begin(), kept.end());
  const CommandResult before = RunCommand(readKept);
  ASSERT_EQ(before.code, 0) << before.out << before.err;

  // Dates share a command where their items differ; each command carries a
  // device value beside them that must not be written either.
  std::vector<std::vector<const Case*>> batches;
  for (const Case& c : cases) {
    auto batch = std::find_if(batches.begin(), batches.end(), [&](const std::vector<const Case*>& rows) {
      return std::none_of(rows.begin(), rows.end(), [&](const Case* row) { return row->item == c.item; });
    });
    if (batch == batches.end()) batch = batches.insert(batches.end(), std::vector<const Case*>{});
    batch->push_back(&c);
  }
  for (const Case& c : unconverted) batches.push_back({&c});
  for (const std::vector<const Case*>& batch : batches) {
    std::vector<std::string> args = {"write", project_, "tb2_custom_tag_1=BATCH"};
    for (const Case* c : batch) args.push_back(c->item + "=" + c->value);
    const CommandResult result = RunCommand(args);
    EXPECT_EQ(result.code, 1) << result.out << result.err;
    EXPECT_TRUE(Contains(result.err, std::to_string(batch.size()) + " item(s) refused (nothing was written)"))
        << result.err;
    for (const Case* c : batch) {
      SCOPED_TRACE(c->item + "=" + c->value);
      std::string reason = c->reason;
      if (reason == notADate) reason = "\"" + c->value + reason;
      if (reason.starts_with("(")) reason = "the value does not convert to the item's device type " + reason;
      EXPECT_TRUE(Contains(result.out, "  " + c->item + " = " + c->value + ": refused, " + reason)) << result.out;
    }
  }
  const CommandResult after = RunCommand(readKept);
  ASSERT_EQ(after.code, 0) << after.out << after.err;
  for (const std::string& item : kept)
    EXPECT_EQ(LineOf(after.out, "  " + item + " "), LineOf(before.out, "  " + item + " ")) << after.out;
}

// A set of block modes (permitted, normal) is written as the whole number of
// its bits where every set bit is one mode's code, sent as it is: the same
// verdict the download and the DTM's check give. What is not such a set is
// none of the item's values; a set the DTM's rules refuse is refused with
// their words, and the device keeps what it held.
TEST_F(ReadWriteTest, ASetOfBlockModesIsWrittenAsTheWholeNumberOfItsModes) {
  struct Case {
    std::vector<std::string> assignments;
    std::string refusal;  // in the refused item's line; empty: written
    std::vector<std::pair<std::string, std::string>> held;  // read back: item, value as read shows it
  };
  const std::string noneOfItsValues = "is none of its values";
  const Case cases[] = {
      {{"tb1_mode_blk_permitted=152"},
       "",
       {{"tb1_mode_blk_permitted",
         Text(L"BlockMode_128_label") + "/" + Text(L"BlockMode_16_label") + "/" + Text(L"BlockMode_8_label")}}},
      {{"rb_mode_blk_permitted=136"}, "", {{"rb_mode_blk_permitted", Text(L"BlockMode_136_label")}}},
      {{"tb1_mode_blk_target=128", "tb1_mode_blk_permitted=144"},
       "",
       {{"tb1_mode_blk_target", Text(L"BlockMode_128_label")},
        {"tb1_mode_blk_permitted", Text(L"BlockMode_128_label") + "/" + Text(L"BlockMode_16_label")}}},
      {{"tb1_mode_blk_permitted=256"}, noneOfItsValues, {}},
      {{"tb1_mode_blk_permitted=0"}, noneOfItsValues, {}},
      {{"tb1_mode_blk_permitted=1.5"}, noneOfItsValues, {}},
      {{"tb1_mode_blk_permitted=-8"}, noneOfItsValues, {}},
      {{"tb1_mode_blk_permitted=0x98"}, noneOfItsValues, {}},
      // A set written with a blank or a "+" is refused for how it is written,
      // as the DTM's check refuses it on every other path.
      {{"tb1_mode_blk_permitted= 152"},
       "refused, the item takes a whole number written with no blank or \"+\" sign, not \" 152\"",
       {}},
      {{"tb1_mode_blk_permitted=24"}, "The permitted modes must include Out of Service.", {}},
      {{"tb1_mode_blk_permitted=144"}, "The permitted modes must include the block's target mode.", {}},
  };
  const std::vector<std::string> modeItems = {"tb1_mode_blk_target", "tb1_mode_blk_permitted", "rb_mode_blk_target",
                                              "rb_mode_blk_permitted"};
  auto readModes = [&] {
    std::vector<std::string> args = {"read", project_};
    args.insert(args.end(), modeItems.begin(), modeItems.end());
    return RunCommand(args);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Join(c.assignments));
    ASSERT_EQ(RunCommand({"write", project_, "--sim-reset", "rb_tag_desc=RESET"}).code, 0);
    const CommandResult before = readModes();
    ASSERT_EQ(before.code, 0) << before.out << before.err;
    std::vector<std::string> args = {"write", project_};
    args.insert(args.end(), c.assignments.begin(), c.assignments.end());
    const CommandResult result = RunCommand(args);
    EXPECT_EQ(result.code, c.refusal.empty() ? 0 : 1) << result.out << result.err;
    if (c.refusal.empty()) {
      EXPECT_FALSE(Contains(result.out, noneOfItsValues)) << result.out;
    } else {
      EXPECT_TRUE(Contains(result.out, c.refusal)) << result.out;
    }

    // A new process reads the device back: the set written, every other mode as it was.
    const CommandResult after = readModes();
    ASSERT_EQ(after.code, 0) << after.out << after.err;
    for (const std::string& item : modeItems) {
      const auto chosen = std::find_if(c.held.begin(), c.held.end(), [&](const auto& h) { return h.first == item; });
      if (chosen == c.held.end()) {
        EXPECT_EQ(LineOf(after.out, "  " + item + " "), LineOf(before.out, "  " + item + " ")) << item;
      } else {
        EXPECT_TRUE(LineOf(after.out, "  " + item + " ").starts_with("  " + item + " (") &&
                    Contains(LineOf(after.out, "  " + item + " "), " = " + chosen->second))
            << item << "\n" << after.out;
      }
    }
  }
}

// Items whose value is a whole number without an integer type of their own
// (Bool, Duration, bit strings) take no fraction and no number beyond their
// device field, as the README says: write refuses it instead of writing it
// rounded or cut, and the device keeps its value. A batch the device refuses
// in part says in its first line how many items it wrote.
TEST_F(ReadWriteTest, WriteRefusesFractionsForWholeNumberItemsAndCountsWhatItWrote) {
  struct Case {
    std::string item;
    std::string value;
    std::string reason;
  };
  const Case cases[] = {
      {"rb_test_time_diff", "0.4", "the item takes whole numbers only, not \"0.4\""},
      {"rb_test_time_diff", "70000", "70000 is outside the range of a Duration item (0 to 65535)"},
      {"rb_test_time_diff", "-1", "-1 is outside the range of a Duration item (0 to 65535)"},
      {"rb_test_bitstring", "1.5", "the item takes whole numbers only, not \"1.5\""},
      {"rb_test_bitstring", "65536", "65536 is outside the range of a BitString16 item (0 to 65535)"},
      {"rb_test_boolean", "0.4", "the item takes whole numbers only, not \"0.4\""},
      {"rb_test_boolean", "1e0", "the item takes whole numbers only, not \"1e0\""},
      {"rb_test_boolean", "2", "2 is outside the range of a Bool item (-1 to 1)"},
      // An enumerated item's code with a blank or a "+": refused for how it
      // is written (the reason a downloaded data set gets), not as none of
      // its values.
      {"tb1_sensor_type_1", " 104", "the item takes a whole number written with no blank or \"+\" sign, not \" 104\""},
      {"tb1_sensor_type_2", "+104", "the item takes a whole number written with no blank or \"+\" sign, not \"+104\""},
      {"rb_mode_blk_target", "8 ", "the item takes a whole number written with no blank or \"+\" sign, not \"8 \""},
  };
  const std::vector<std::string> kept = {"rb_test_time_diff", "rb_test_bitstring", "rb_test_boolean",
                                         "tb1_sensor_type_1", "tb1_sensor_type_2", "rb_mode_blk_target"};
  std::vector<std::string> readKept = {"read", project_};
  readKept.insert(readKept.end(), kept.begin(), kept.end());
  const CommandResult before = RunCommand(readKept);
  ASSERT_EQ(before.code, 0) << before.out << before.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item + "=" + c.value);
    const CommandResult result = RunCommand({"write", project_, c.item + "=" + c.value});
    EXPECT_EQ(result.code, 1) << result.out << result.err;
    EXPECT_TRUE(Contains(result.out, "  " + c.item + " = " + c.value + ": refused, " + c.reason)) << result.out;
    EXPECT_TRUE(Contains(result.err, "1 item(s) refused (nothing was written): " + c.item)) << result.err;
  }
  const CommandResult after = RunCommand(readKept);
  ASSERT_EQ(after.code, 0) << after.out << after.err;
  for (const std::string& item : kept)
    EXPECT_EQ(LineOf(after.out, "  " + item + " "), LineOf(before.out, "  " + item + " ")) << after.out;

  // Whole numbers go through as they are.
  const CommandResult whole = RunCommand({"write", project_, "rb_test_time_diff=5", "rb_test_bitstring=65535"});
  EXPECT_EQ(whole.code, 0) << whole.out << whole.err;
  EXPECT_TRUE(Contains(whole.out, "Wrote 2 item(s):\n")) << whole.out;
  EXPECT_TRUE(Contains(whole.out, "  rb_test_time_diff (")) << whole.out;

  // One of two refused by the device: the batch is one change, so the one
  // written is put back, and the first line counts neither as written.
  const CommandResult part =
      RunCommand({"write", project_, "rb_test_time_diff=6", "tb2_custom_tag_1=AB", "--sim-refuse", "tb2_custom_tag_1"});
  EXPECT_EQ(part.code, 1) << part.out << part.err;
  EXPECT_TRUE(Contains(part.out, "Wrote 0 of 2 item(s):\n")) << part.out;
  EXPECT_TRUE(Contains(part.out, "  tb2_custom_tag_1: refused by the device: ")) << part.out;
  EXPECT_TRUE(Contains(part.out, "  rb_test_time_diff: put back as the device held it: the device refused "))
      << part.out;
  // A new process reads the value as it was before the batch: 5.
  const CommandResult kept5 = RunCommand({"read", project_, "rb_test_time_diff"});
  EXPECT_TRUE(Contains(kept5.out, "  rb_test_time_diff (") && Contains(kept5.out, ") = 5  (")) << kept5.out;
}

// Each item of a write is told by what the device holds after it, as a new
// process reads it back, and the first line counts the values the device
// holds as chosen: a value the device refused and one put back as found
// count as not written; a value written whose put-back the device refused is
// left changed, named with the value it holds, and counts as written where
// that is the value chosen. Every status word is said once; the command
// fails unless the device holds every value chosen.
TEST_F(ReadWriteTest, WriteTellsEachItemByWhatTheDeviceHolds) {
  struct Case {
    const char* name;
    std::vector<std::string> device;  // more options of the write
    int code;
    std::string header;
    std::vector<std::string> lines;  // the output holds each
    std::string alertKey;            // rb_alert_key read back by a new process
  };
  const Case cases[] = {
      {"both taken", {}, 0, "Wrote 2 item(s):\n", {"  rb_alert_key (Alert key) = 5  ("}, "5"},
      {"the tag refused, the alert key put back",
       {"--sim-refuse", "rb_tag_desc"},
       1,
       "Wrote 0 of 2 item(s):\n",
       {"  rb_alert_key: put back as the device held it: the device refused Tag desc (value out of range)  (status "
        "0x8000002F)\n",
        "  rb_tag_desc: refused by the device: value out of range  (status 0x80000064)\n"},
       "1"},
      {"the tag refused, the alert key's put-back refused",
       {"--sim-refuse", "rb_tag_desc", "--sim-refuse", "rb_alert_key=1"},
       1,
       "Wrote 1 of 2 item(s):\n",
       {"  rb_alert_key: left changed: written, and not put back as the device held it (the device refused the put-back",
        "    the device holds 5, the value chosen\n",
        "  rb_tag_desc: refused by the device: value out of range  (status 0x80000064)\n"},
       "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"write", project_, "--sim-reset", "rb_alert_key=5", "rb_tag_desc=NEWTAG"};
    args.insert(args.end(), c.device.begin(), c.device.end());
    const CommandResult written = RunCommand(args);
    EXPECT_EQ(written.code, c.code) << written.out << written.err;
    EXPECT_TRUE(Contains(written.out, c.header)) << written.out;
    for (const std::string& line : c.lines) EXPECT_TRUE(Contains(written.out, line)) << line << "\n" << written.out;
    EXPECT_EQ(said_once::LinesSayingAWordTwice(written.out), std::vector<std::string>{}) << written.out;
    const CommandResult read = RunCommand({"read", project_, "rb_alert_key"});
    EXPECT_TRUE(Contains(read.out, "  rb_alert_key (Alert key) = " + c.alertKey + "  (")) << read.out;
  }
}

// A read or write that names only the DTM's own settings goes no further
// than the project: the device's state file is neither read, created nor
// written, so one that is absent stays absent, and one that cannot be written
// or has been spoilt does not fail the command.
TEST_F(ReadWriteTest, TheDtmsOwnSettingsAloneLeaveTheDevicesStateFileAlone) {
  struct Case {
    std::vector<std::string> args;
    std::string line;  // what the command prints for the setting
  };
  const std::string kept = "  (the DTM's own setting, kept in the project)\n";
  const Case cases[] = {
      {{"write", project_, "PARAM_SELECTOR=4"}, "  PARAM_SELECTOR (Selector) = 4" + kept},
      {{"write", project_, "PARAM_VFD_TAG=VFD2", "PARAM_LINK_ID=3"}, "  PARAM_VFD_TAG (VFD Tag) = VFD2" + kept},
      {{"read", project_, "PARAM_LINK_ID"}, "  PARAM_LINK_ID (Link ID) = 3" + kept},
      {{"read", project_, "PARAM_VFD_TAG", "PARAM_SELECTOR"}, "  PARAM_SELECTOR (Selector) = 4" + kept},
  };
  const std::string state = project_ + ".sim";
  ASSERT_FALSE(std::filesystem::exists(state));
  for (const Case& c : cases) {  // no state file
    SCOPED_TRACE(c.args[0] + " " + c.args[2] + ", no state file");
    const CommandResult result = RunCommand(c.args);
    EXPECT_EQ(result.code, 0) << result.out << result.err;
    EXPECT_TRUE(Contains(result.out, c.line)) << result.out;
    EXPECT_FALSE(std::filesystem::exists(state)) << "the command created the device's state file";
  }
  // A state file that cannot be written (made by a command that goes to the device).
  ASSERT_EQ(RunCommand({"read", project_, "rb_tag_desc"}).code, 0);
  ASSERT_TRUE(std::filesystem::exists(state));
  ASSERT_EQ(::chmod(state.c_str(), 0444), 0);
  const auto stamp = std::filesystem::last_write_time(state);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[2] + ", read-only state file");
    const CommandResult result = RunCommand(c.args);
    EXPECT_EQ(result.code, 0) << result.out << result.err;
    EXPECT_TRUE(Contains(result.out, c.line)) << result.out;
    EXPECT_EQ(std::filesystem::last_write_time(state), stamp);
  }
  ASSERT_EQ(::chmod(state.c_str(), 0644), 0);
  // A spoilt state file (an object the device does not have): a command that
  // names a device item refuses it, one that names only settings never reads it.
  {
    std::ofstream spoil(state, std::ios::app);
    spoil << "Object=4000000000:00\n";
  }
  const auto spoilt = [&] {
    std::ifstream in(state, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string spoiltText = spoilt();
  const CommandResult refused = RunCommand({"read", project_, "rb_tag_desc", "PARAM_LINK_ID"});
  EXPECT_EQ(refused.code, 1) << refused.out << refused.err;
  EXPECT_TRUE(Contains(refused.err, "cannot be used")) << refused.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[2] + ", spoilt state file");
    const CommandResult result = RunCommand(c.args);
    EXPECT_EQ(result.code, 0) << result.out << result.err;
    EXPECT_TRUE(Contains(result.out, c.line)) << result.out;
    EXPECT_EQ(spoilt(), spoiltText);
  }
}

// A command refused as wrong usage (exit 2) leaves the simulated device as it
// was, whichever option is wrong and wherever it stands on the line: every
// option is checked before the device is touched, so the --sim-reset and the
// good --sim before the wrong one take no effect, and no state file is made
// where there was none.
TEST_F(ReadWriteTest, ACommandRefusedAsWrongUsageLeavesTheDeviceAsItWas) {
  struct Case {
    std::vector<std::string> wrong;  // after --sim-reset --sim tb1_cal_point_lo_1=20
    std::string why;
  };
  const Case cases[] = {
      {{"--sim", "tb1_sensor_cal_date_1=05/05/2025 10:00:00"}, "not a date and time"},
      {{"--sim", "rb_strategy="}, "has no value"},
      {{"--sim", "tb1_no_such_item=1"}, "--sim tb1_no_such_item=1: "},
      {{"--sim-mode-hold", "tb9"}, "no block tb9"},
      {{"--sim-mode-after", "tb1=often"}, "takes BLOCK=READS"},
      {{"--sim-baseline-hold", "3"}, "takes the sensor 1 or 2"},
      {{"--sim-mode-delay", "tb1=-1"}, "takes BLOCK=MS"},
      {{"--sim-refuse", "tb1_no_such_item"}, "--sim-refuse: "},
      {{"--timeout", "0"}, "--timeout takes"},
      {{"--answer", "no button"}, "--answer takes MATCH=BUTTON"},
  };
  const std::string state = project_ + ".sim";
  auto stateText = [&] {
    std::ifstream in(state, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  for (const bool stateBefore : {false, true}) {
    if (stateBefore) {
      ASSERT_EQ(RunCommand({"read", project_, "rb_tag_desc", "--sim", "tb1_cal_point_lo_1=10"}).code, 0);
    }
    ASSERT_EQ(std::filesystem::exists(state), stateBefore);
    const std::string before = stateText();
    for (const Case& c : cases) {
      for (const std::string command : {"read", "write"}) {
        SCOPED_TRACE(command + " " + c.wrong[0] + " " + c.wrong[1] + (stateBefore ? ", state kept" : ", no state"));
        std::vector<std::string> args = {command, project_,
                                         command == "read" ? "tb1_cal_point_lo_1" : "rb_tag_desc=CHANGED",
                                         "--sim-reset", "--sim", "tb1_cal_point_lo_1=20"};
        args.insert(args.end(), c.wrong.begin(), c.wrong.end());
        const CommandResult result = RunCommand(args);
        EXPECT_EQ(result.code, 2) << result.out << result.err;
        EXPECT_TRUE(Contains(result.err, c.why)) << result.err;
        EXPECT_FALSE(Contains(result.out, "Simulated transmitter:")) << result.out;
        EXPECT_EQ(std::filesystem::exists(state), stateBefore);
        EXPECT_EQ(stateText(), before) << "the device's state changed";
      }
    }
  }
  const CommandResult read = RunCommand({"read", project_, "tb1_cal_point_lo_1", "rb_tag_desc"});
  EXPECT_TRUE(Contains(read.out, Named("tb1_cal_point_lo_1") + " = 10.00")) << read.out;
  EXPECT_FALSE(Contains(read.out, "CHANGED")) << read.out;
}

// A block still on its way to a new mode when a command ends has reached it by
// the project's next command, as a real block has: the state the simulated
// device keeps between commands holds the mode the block was heading for.
TEST_F(ReadWriteTest, AModeChangeStillUnderWayWhenACommandEndsIsReachedByTheNextCommand) {
  CommandResult write = RunCommand({"write", project_, "--sim-mode-delay", "tb1=3600000",
                                    "tb1_mode_blk_target=" + Text(L"BlockMode_128_label")});
  ASSERT_EQ(write.code, 0) << write.out << write.err;

  CommandResult read = RunCommand({"read", project_, "tb1_mode_blk_actual", "tb1_mode_blk_target"});
  ASSERT_EQ(read.code, 0) << read.out << read.err;
  EXPECT_TRUE(Contains(read.out, Named("tb1_mode_blk_actual") + " = " + Text(L"BlockMode_128_label") + "  ("))
      << read.out;
  EXPECT_TRUE(Contains(read.out, Named("tb1_mode_blk_target") + " = " + Text(L"BlockMode_128_label") + "  ("))
      << read.out;
}

}  // namespace
