// One code table for every list: the codes of each enumerated device item are
// held against the simulated transmitter (the values it accepts and the value it
// starts with), against the offline data set, and against the codes the device
// methods compare and write. A list whose codes drift from the device shows a
// value as "[Undefined]", offers choices the device refuses, or turns a method's
// rule into its opposite; each of those fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "device/methods/calibration/CalibrationCodes.h"
#include "device/methods/display/DisplayCodes.h"
#include "device/methods/driftalert/DriftAlertCodes.h"
#include "device/methods/spm/SpmCodes.h"
#include "device/methods/thermocouple/ThermocoupleCodes.h"
#include "frame/sim/FfEncoding.h"
#include "frame/sim/ParameterTable.h"
#include "platform/log.h"
#include "platform/xml/dom.h"

namespace {

const std::string kDataFolder = DTM_SOURCE_DIR "/data/";

std::string N(const std::wstring& text) { return platform::Narrow(text); }

struct Entry {
  double code = 0;
  std::wstring name;
};

struct ListItem {
  std::wstring enumeration;
  std::wstring access;
};

std::optional<double> Number(const std::wstring& text) {
  try {
    std::size_t used = 0;
    const double value = std::stod(text, &used);
    if (used != text.size()) return std::nullopt;
    return value;
  } catch (...) {
    return std::nullopt;
  }
}

std::string Codes(const std::set<double>& codes) {
  std::ostringstream out;
  for (double c : codes) out << (out.tellp() > 0 ? " " : "") << c;
  return out.str();
}

// The data folder's lists, items, offline values and the device table, read once.
class Lists {
 public:
  Lists() {
    xml::Document config;
    config.setValidateOnParse(false);
    if (!config.load(platform::Widen(kDataFolder + "DtmConfiguration.xml"))) return;
    for (const xml::Node& e : config.selectNodes(L"/configuration/enumerationSection/enumeration")) {
      auto& entries = enumerations_[e.getAttribute(L"name").value_or(L"")];
      for (const xml::Node& entry : e.selectNodes(L"enum")) {
        const auto code = Number(entry.getAttribute(L"code").value_or(L""));
        if (code) entries.push_back({*code, entry.getAttribute(L"name").value_or(L"")});
      }
    }
    for (const xml::Node& d : config.selectNodes(L"/configuration/dataItemSection/dataItem")) {
      const auto enumeration = d.getAttribute(L"enumeration");
      if (!enumeration || d.getAttribute(L"source").value_or(L"") != L"Device") continue;
      items_[d.getAttribute(L"name").value_or(L"")] = {*enumeration, d.getAttribute(L"access").value_or(L"")};
    }
    xml::Document offline;
    offline.setValidateOnParse(false);
    if (offline.load(platform::Widen(kDataFolder + "OffLineDataSourceTemplate.xml"))) {
      for (const xml::Node& d : offline.selectNodes(L"//dataItem"))
        offlineValues_[d.getAttribute(L"name").value_or(L"")] = d.text();
    }
    xml::Document fieldbus;
    fieldbus.setValidateOnParse(false);
    if (fieldbus.load(platform::Widen(kDataFolder + "FieldbusConfiguration.xml"))) {
      for (const xml::Node& p : fieldbus.selectNodes(L"//command/transaction/reply/param[@source='Application']")) {
        if (auto position = Number(p.getAttribute(L"position").value_or(L"")))
          bitPositions_[p.getAttribute(L"name").value_or(L"")] = static_cast<int>(*position);
      }
    }
    std::wstring error;
    table_ = frame::sim::ParameterTable::Load(platform::Widen(kDataFolder + "DeviceParameterTable.xml"), &error);
    tableError_ = N(error);
  }

  bool loaded() const { return !enumerations_.empty() && !items_.empty() && table_.has_value(); }
  const std::string& tableError() const { return tableError_; }
  const std::map<std::wstring, ListItem>& items() const { return items_; }
  const frame::sim::ParameterTable& table() const { return *table_; }

  const std::vector<Entry>* EntriesOf(const std::wstring& item) const {
    auto it = items_.find(item);
    if (it == items_.end()) return nullptr;
    auto e = enumerations_.find(it->second.enumeration);
    return e == enumerations_.end() ? nullptr : &e->second;
  }
  std::set<double> CodesOf(const std::wstring& item) const {
    std::set<double> codes;
    if (const auto* entries = EntriesOf(item))
      for (const Entry& e : *entries) codes.insert(e.code);
    return codes;
  }
  // The code of the entry `name` of the item's list.
  std::optional<double> CodeNamed(const std::wstring& item, const std::wstring& name) const {
    if (const auto* entries = EntriesOf(item))
      for (const Entry& e : *entries)
        if (e.name == name) return e.code;
    return std::nullopt;
  }
  std::optional<std::wstring> OfflineValue(const std::wstring& item) const {
    auto it = offlineValues_.find(item);
    if (it == offlineValues_.end()) return std::nullopt;
    return it->second;
  }
  std::optional<int> BitPosition(const std::wstring& bitItem) const {
    auto it = bitPositions_.find(bitItem);
    if (it == bitPositions_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::wstring, std::vector<Entry>> enumerations_;
  std::map<std::wstring, ListItem> items_;
  std::map<std::wstring, std::wstring> offlineValues_;
  std::map<std::wstring, int> bitPositions_;
  std::optional<frame::sim::ParameterTable> table_;
  std::string tableError_;
};

const Lists& Data() {
  static const Lists lists;
  return lists;
}

// The values the simulated device accepts for an item (empty: any).
const std::vector<double>& Accepted(const frame::sim::ItemSpec& item) {
  return item.member != nullptr && item.parameter->count == 0 ? item.member->values : item.parameter->values;
}

// The value the simulated device starts with.
std::optional<double> Initial(const frame::sim::ItemSpec& item) {
  const std::wstring& text = item.member != nullptr ? item.member->initial : item.parameter->initial;
  const auto bytes = frame::sim::EncodeText(item.type, item.length, text);
  if (!bytes) return std::nullopt;
  return frame::sim::DecodeNumber(item.type, *bytes);
}

// A mode is a set of bits the device checks against the block's permitted modes,
// not one code of a list.
bool IsModeBitSet(const ListItem& item) { return item.enumeration == L"BlockMode"; }

TEST(ListCodes, EveryWritableListOffersExactlyTheCodesTheDeviceTakes) {
  const Lists& data = Data();
  ASSERT_TRUE(data.loaded()) << data.tableError();
  std::vector<std::string> problems;
  int compared = 0;
  for (const auto& [name, item] : data.items()) {
    const frame::sim::ItemSpec* device = data.table().Item(name);
    if (device == nullptr || IsModeBitSet(item)) continue;
    if (item.access != L"ReadWrite" || device->access != frame::sim::Access::ReadWrite) continue;
    const std::vector<double>& accepted = Accepted(*device);
    const std::set<double> deviceCodes(accepted.begin(), accepted.end());
    const std::set<double> listCodes = data.CodesOf(name);
    ++compared;
    if (deviceCodes != listCodes)
      problems.push_back(N(name) + " (" + N(item.enumeration) + "): the list offers {" + Codes(listCodes) +
                         "}, the device takes {" + (deviceCodes.empty() ? "any value" : Codes(deviceCodes)) + "}");
  }
  EXPECT_GT(compared, 0);
  for (const auto& p : problems) ADD_FAILURE() << p;
}

TEST(ListCodes, TheDeviceStartsOnACodeOfEachList) {
  const Lists& data = Data();
  ASSERT_TRUE(data.loaded()) << data.tableError();
  for (const auto& [name, item] : data.items()) {
    const frame::sim::ItemSpec* device = data.table().Item(name);
    if (device == nullptr) continue;
    const std::optional<double> initial = Initial(*device);
    ASSERT_TRUE(initial.has_value()) << N(name);
    EXPECT_TRUE(data.CodesOf(name).count(*initial))
        << N(name) << " starts as " << *initial << ", which " << N(item.enumeration) << " shows as \"[Undefined]\"";
  }
}

TEST(ListCodes, TheOfflineDataSetHoldsCodesOfEachList) {
  const Lists& data = Data();
  ASSERT_TRUE(data.loaded()) << data.tableError();
  for (const auto& [name, item] : data.items()) {
    const auto value = data.OfflineValue(name);
    if (!value) continue;
    const auto code = Number(*value);
    EXPECT_TRUE(code && data.CodesOf(name).count(*code))
        << N(name) << " holds \"" << N(*value) << "\" offline, no code of " << N(item.enumeration)
        << " and nothing a download can write";
  }
}

// Each code a method compares against or writes, and the entry of the item's list
// it means.
struct MeantCode {
  std::wstring item;
  std::int32_t code;
  std::wstring entry;
};

TEST(ListCodes, CodesTheMethodsUseAreTheEntriesTheyMean) {
  const Lists& data = Data();
  ASSERT_TRUE(data.loaded()) << data.tableError();
  std::vector<MeantCode> rows = {
      {L"tb1_drift_alert", dtmvarn::driftalert::kAlertModeWithoutSettings, L"Disabled"},
      {L"tb3_spm_active", dtmvarn::spm::kSpmOff, L"Disabled"},
      {L"tb3_spm_active", dtmvarn::spm::kSpmOn, L"Enabled"},
      {L"tb1_calibrator_mode", dtmvarn::calibration::kCalibratorOff, L"Off"},
      {L"tb1_calibrator_mode", dtmvarn::calibration::kCalibratorOn, L"On"},
  };
  for (const std::wstring n : {L"1", L"2"}) {
    rows.push_back({L"tb1_sensor_cal_method_" + n, dtmvarn::calibration::kFactoryTrim, L"Factory trim standard"});
    rows.push_back({L"tb1_sensor_cal_method_" + n, dtmvarn::calibration::kUserTrim, L"User trim standard"});
    rows.push_back({L"tb1_tc_resistance_snsr" + n + L"_active", dtmvarn::thermocouple::kDiagnosticOff, L"Off"});
    rows.push_back({L"tb1_tc_resistance_snsr" + n + L"_active", dtmvarn::thermocouple::kDiagnosticActive, L"On"});
  }
  for (const std::wstring n : {L"1", L"2", L"3", L"4"}) {
    rows.push_back({L"tb2_units_type_" + n, dtmvarn::display::kUnitsTypeAuto, L"Auto"});
    rows.push_back({L"tb2_units_type_" + n, dtmvarn::display::kUnitsTypeCustom, L"Custom"});
    rows.push_back({L"tb3_spm" + n + L"_user_command", dtmvarn::spm::kUserCommandDetect, L"Detect"});
    rows.push_back({L"tb3_spm" + n + L"_user_command", dtmvarn::spm::kUserCommandLearn, L"Learn"});
    rows.push_back({L"tb3_spm" + n + L"_user_command", dtmvarn::spm::kUserCommandIdle, L"Idle"});
  }
  for (const MeantCode& row : rows) {
    const auto code = data.CodeNamed(row.item, row.entry);
    ASSERT_TRUE(code.has_value()) << N(row.item) << " has no entry \"" << N(row.entry) << "\"";
    EXPECT_EQ(*code, row.code) << N(row.item) << ": the method uses " << row.code << " for \"" << N(row.entry)
                               << "\", the list gives that entry the code " << *code;
  }
}

// The set-up asks before it overwrites a channel whose command is at most
// kLastRunningCommand (the algorithm runs): that must be exactly Learn and Detect.
TEST(ListCodes, OnlyLearningAndDetectingChannelsCountAsRunning) {
  const Lists& data = Data();
  ASSERT_TRUE(data.loaded()) << data.tableError();
  for (const wchar_t* item : {L"tb3_spm1_user_command", L"tb3_spm2_user_command", L"tb3_spm3_user_command",
                              L"tb3_spm4_user_command"}) {
    const auto* entries = data.EntriesOf(item);
    ASSERT_NE(entries, nullptr) << N(item);
    for (const Entry& e : *entries) {
      const bool running = e.name == L"Learn" || e.name == L"Detect";
      EXPECT_EQ(e.code <= dtmvarn::spm::kLastRunningCommand, running)
          << N(item) << ": \"" << N(e.name) << "\" (" << e.code << ") would be taken for "
          << (running ? "an idle" : "a running") << " channel";
    }
  }
}

// The drift alert damping: the method takes 0, or kMinimumDamping to
// kMaximumDamping; the device must neither hold nor take anything else, or the
// method's page refuses the device's own value and starts again on it.
TEST(ListCodes, TheDriftDampingRangeIsTheMethodsRange) {
  const Lists& data = Data();
  ASSERT_TRUE(data.loaded()) << data.tableError();
  const frame::sim::ItemSpec* damping = data.table().Item(L"tb1_drift_alert_damping");
  ASSERT_NE(damping, nullptr);
  ASSERT_TRUE(damping->parameter->min && damping->parameter->max);
  EXPECT_EQ(*damping->parameter->min, 0.0);
  EXPECT_EQ(*damping->parameter->max, dtmvarn::driftalert::kMaximumDamping);
  const auto initial = Initial(*damping);
  ASSERT_TRUE(initial.has_value());
  EXPECT_TRUE(*initial == 0 || (*initial >= dtmvarn::driftalert::kMinimumDamping &&
                                *initial <= dtmvarn::driftalert::kMaximumDamping))
      << "the device starts with a damping of " << *initial << " s, which the method refuses";
}

// The thermocouple diagnostic option: the licence the screens show (a bit of the
// device options) and the bit the method tests (sensor 1's diagnostic status) are
// one device truth, and the status bits the screens show are the bits the method
// tests.
TEST(ListCodes, TheThermocoupleOptionIsOneDeviceTruth) {
  const Lists& data = Data();
  ASSERT_TRUE(data.loaded()) << data.tableError();
  const int optionPosition = std::countr_zero(static_cast<unsigned>(dtmvarn::thermocouple::kOptionBit));
  const int calculatingPosition = std::countr_zero(static_cast<unsigned>(dtmvarn::thermocouple::kCalculatingBit));
  for (const wchar_t* n : {L"1", L"2"}) {
    EXPECT_EQ(data.BitPosition(std::wstring(L"tb1_snsr") + n + L"_Licensed_bit"), optionPosition) << "sensor " << N(n);
    EXPECT_EQ(data.BitPosition(std::wstring(L"tb1_snsr") + n + L"_Learning_bit"), calculatingPosition)
        << "sensor " << N(n);
  }
  const auto licence = data.BitPosition(L"rb_Thermocouple_Diagnostic_bit");
  ASSERT_TRUE(licence.has_value());
  const frame::sim::ItemSpec* options = data.table().Item(L"rb_dev_options");
  const frame::sim::ItemSpec* status = data.table().Item(L"tb1_tc_resistance_snsr1_tc_status");
  ASSERT_TRUE(options != nullptr && status != nullptr);
  const auto optionsValue = Initial(*options);
  const auto statusValue = Initial(*status);
  ASSERT_TRUE(optionsValue && statusValue);
  const bool licensed = ((static_cast<long long>(*optionsValue) >> *licence) & 1) != 0;
  const bool methodSeesOption = (static_cast<long long>(*statusValue) & dtmvarn::thermocouple::kOptionBit) != 0;
  EXPECT_EQ(methodSeesOption, licensed) << "the licence screen and the thermocouple methods disagree";
}

}  // namespace
