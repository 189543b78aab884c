// FieldbusConfiguration.xml against the device configuration and the device
// parameter table: the file loads with the DTM's own reader; every device item
// has the commands its access asks for; every byte a command reads or writes is
// the table's (the simulated transmitter's) object, sub-index, position, length
// and type; bit items sit on their process items; computed and kept values are
// served by the right command classes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Configuration/CommandDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "CoreLib/FieldbusLib/FieldbusConfiguration.h"
#include "frame/sim/ParameterTable.h"
#include "platform/log.h"

namespace {

using DtmLib::ParameterDefinition;
using FieldbusLib::FieldbusCommandDefinition;

const std::string kDataFolder = DTM_SOURCE_DIR "/data/";

std::string N(const std::wstring& text) { return platform::Narrow(text); }

struct DataItem {
  std::wstring type;
  std::wstring access;
  std::wstring source;
};

// The three files, loaded once.
class Files {
 public:
  Files() {
    fieldbus_ = std::make_unique<FieldbusLib::FieldbusConfiguration>();
    fieldbus_->InitializeElementMap();
    fieldbusLoaded_ = fieldbus_->LoadConfiguration(platform::Widen(kDataFolder + "FieldbusConfiguration.xml")) == S_OK;
    if (fieldbusLoaded_) fieldbus_->Initialize();

    DtmLib::DtmConfiguration device;
    device.InitializeElementMap();
    if (device.LoadConfiguration(platform::Widen(kDataFolder + "DtmConfiguration.xml")) == S_OK) {
      if (auto* section = device.GetChildElement(L"dataItemSection")) {
        for (auto* item : section->GetChildren())
          items_[item->GetName()] = {item->GetType(), item->GetAttribute(L"access"), item->GetAttribute(L"source")};
      }
    }
    std::wstring error;
    table_ = frame::sim::ParameterTable::Load(platform::Widen(kDataFolder + "DeviceParameterTable.xml"), &error);
    tableError_ = N(error);
  }

  bool loaded() const { return fieldbusLoaded_ && !items_.empty() && table_.has_value(); }
  const FieldbusLib::FieldbusConfiguration& fieldbus() const { return *fieldbus_; }
  const std::map<std::wstring, DataItem>& items() const { return items_; }
  const frame::sim::ParameterTable& table() const { return *table_; }
  const std::string& tableError() const { return tableError_; }

  std::vector<FieldbusCommandDefinition*> Commands() const {
    std::vector<FieldbusCommandDefinition*> commands;
    if (auto* section = fieldbus_->GetChildElement(L"commandSection")) {
      for (auto* child : section->GetChildren())
        if (auto* c = dynamic_cast<FieldbusCommandDefinition*>(child)) commands.push_back(c);
    }
    return commands;
  }

 private:
  std::unique_ptr<FieldbusLib::FieldbusConfiguration> fieldbus_;
  bool fieldbusLoaded_ = false;
  std::map<std::wstring, DataItem> items_;
  std::optional<frame::sim::ParameterTable> table_;
  std::string tableError_;
};

const Files& Data() {
  static const Files files;
  return files;
}

class Problems {
 public:
  void Add(std::string text) { lines_.push_back(std::move(text)); }
  bool empty() const { return lines_.empty(); }
  std::string str() const {
    std::ostringstream out;
    for (std::size_t i = 0; i < lines_.size() && i < 60; ++i) out << "\n  " << lines_[i];
    if (lines_.size() > 60) out << "\n  ... and " << lines_.size() - 60 << " more";
    return out.str();
  }

 private:
  std::vector<std::string> lines_;
};

std::vector<ParameterDefinition*> Params(const DtmLib::ConfigurationElementList* list) {
  std::vector<ParameterDefinition*> params;
  if (!list) return params;
  for (auto* element : *list)
    if (auto* p = dynamic_cast<ParameterDefinition*>(element)) params.push_back(p);
  return params;
}

std::vector<ParameterDefinition*> AllParams(const FieldbusCommandDefinition& c) {
  auto params = Params(c.GetRequestParameters());
  for (auto* p : Params(c.GetReplyParameters())) params.push_back(p);
  return params;
}

// The converter name the DTM reads a table type with: there is no octet-string
// or signed 8-bit converter, so those bytes are read as text and as an unsigned byte.
std::wstring ConverterType(const std::wstring& tableType) {
  if (tableType == L"OctetString") return L"String";
  if (tableType == L"Int8") return L"UInt8";
  return tableType;
}

bool IsBitCommand(const std::wstring& type) { return type.find(L"BitwiseApplication") != std::wstring::npos; }

const std::set<std::wstring>& CommandClasses() {
  static const std::set<std::wstring> names = {
      L"ReadCommand", L"WriteCommand", L"BitwiseApplicationReadCommand", L"BitwiseApplicationWriteCommand",
      L"StaticValueReadCommand", L"StaticValueWriteCommand", L"BitStringBitwiseApplicationReadCommand",
      L"BitStringBitwiseApplicationWriteCommand", L"SPMTrendPM1Command", L"SPMTrendPM1MeanCommand",
      L"SPMTrendPM2Command", L"SPMTrendPM2MeanCommand", L"SPMTrendPM3Command", L"SPMTrendPM3MeanCommand",
      L"SPMTrendPM4Command", L"SPMTrendPM4MeanCommand", L"ModeStatusReadCommand", L"ImgFeatureStatusCommand",
      L"ImgPVStatusCommand", L"Tb1StatusReadCommand", L"Tb2StatusReadCommand", L"Tb3StatusReadCommand",
      L"ModeStatusReadNoLinkCommand", L"RbStatusReadCommand", L"DeviceStatusReadCommand", L"TC1StatusReadCommand",
      L"TC2StatusReadCommand", L"RBblockReadCommand"};
  return names;
}

// The table item whose bytes a Device parameter of `c` addresses: with sub-index 0
// the parameter's position is its offset in the whole object, otherwise it
// addresses the one member of that sub-index from byte 0.
const frame::sim::ItemSpec* AddressedItem(const FieldbusCommandDefinition& c, const ParameterDefinition& p) {
  for (const auto& item : Data().table().Items()) {
    if (item.index != static_cast<std::uint32_t>(c.GetIndex())) continue;
    if (c.GetSubIndex() == 0 && static_cast<int>(item.position) == p.GetPosition() &&
        (item.subIndex != 0 || item.parameter->IsSimple()))
      return &item;
    if (c.GetSubIndex() != 0 && item.subIndex == c.GetSubIndex() && p.GetPosition() == 0) return &item;
  }
  return nullptr;
}

TEST(FieldbusConfigurationData, LoadsWithTheDtmReaderAndTheTable) {
  ASSERT_TRUE(Data().loaded()) << Data().tableError();
  Problems problems;
  std::set<std::wstring> names;
  for (auto* c : Data().Commands()) {
    if (!names.insert(c->GetName()).second) problems.Add("command name used twice: " + N(c->GetName()));
    if (!CommandClasses().count(c->GetCommandType()))
      problems.Add(N(c->GetName()) + ": unknown command class \"" + N(c->GetCommandType()) + "\"");
    const bool read = c->GetOperation() == 0;
    if (read && !Params(c->GetRequestParameters()).empty()) problems.Add(N(c->GetName()) + ": a read with a request");
    if (!read && !Params(c->GetReplyParameters()).empty()) problems.Add(N(c->GetName()) + ": a write with a reply");
    for (auto* p : AllParams(*c)) {
      if (!Data().items().count(p->GetName()))
        problems.Add(N(c->GetName()) + ": names no data item \"" + N(p->GetName()) + "\"");
    }
  }
  EXPECT_FALSE(names.empty());
  EXPECT_TRUE(problems.empty()) << problems.str();
}

TEST(FieldbusConfigurationData, EveryDeviceItemHasItsCommands) {
  ASSERT_TRUE(Data().loaded());
  Problems problems;
  for (const auto& [name, item] : Data().items()) {
    if (item.source != L"Device") continue;
    const auto* read = Data().fieldbus().GetReadCommandDefinition(name);
    if (!read) {
      problems.Add("no read command for " + N(name));
    } else {
      const bool bit = item.type == L"Bit";
      const bool bitCommand = IsBitCommand(read->GetCommandType());
      if (bit != bitCommand)
        problems.Add(N(name) + (bit ? ": a bit item read by " : ": read by ") + N(read->GetCommandType()));
    }
    const auto* write = Data().fieldbus().GetWriteCommandDefinition(name);
    if (item.access == L"ReadWrite") {
      if (!write || write->GetOperation() == 0) problems.Add("no write command for " + N(name));
    } else if (write) {
      problems.Add(N(name) + " is read-only but has the write command " + N(write->GetName()));
    }
  }
  EXPECT_TRUE(problems.empty()) << problems.str();
}

TEST(FieldbusConfigurationData, DeviceBytesAreTheParameterTables) {
  ASSERT_TRUE(Data().loaded());
  Problems problems;
  for (auto* c : Data().Commands()) {
    const std::string where = N(c->GetName()) + ": ";
    for (auto* p : AllParams(*c)) {
      if (p->GetSource() != L"Device") continue;
      const std::string param = where + N(p->GetName());
      const auto* addressed = AddressedItem(*c, *p);
      if (!addressed) {
        problems.Add(param + " addresses no parameter of the table (index " + std::to_string(c->GetIndex()) +
                     ", sub-index " + std::to_string(c->GetSubIndex()) + ", position " +
                     std::to_string(p->GetPosition()) + ")");
        continue;
      }
      // An item of the table must be addressed where the table has it; other names
      // (second views of one parameter) only share its bytes.
      if (const auto* named = Data().table().Item(p->GetName()); named && named != addressed)
        problems.Add(param + " addresses " + N(addressed->name) + " instead");
      if (p->GetLength() != static_cast<int>(addressed->length))
        problems.Add(param + ": length " + std::to_string(p->GetLength()) + ", table " +
                     std::to_string(addressed->length));
      if (p->GetDataType() != ConverterType(addressed->type))
        problems.Add(param + ": type " + N(p->GetDataType()) + ", table " + N(addressed->type));
      if (c->GetOperation() != 0 && addressed->access != frame::sim::Access::ReadWrite)
        problems.Add(param + ": written, but the table's parameter is read-only");
      // The item's own type in the device configuration is the one its bytes are converted to.
      auto item = Data().items().find(p->GetName());
      if (item != Data().items().end() && item->second.type != p->GetDataType())
        problems.Add(param + ": configured as " + N(item->second.type) + ", converted as " + N(p->GetDataType()));
    }
  }
  EXPECT_TRUE(problems.empty()) << problems.str();
}

TEST(FieldbusConfigurationData, BitItemsSitOnTheirProcessItems) {
  ASSERT_TRUE(Data().loaded());
  Problems problems;
  for (auto* c : Data().Commands()) {
    if (!IsBitCommand(c->GetCommandType())) continue;
    const std::string where = N(c->GetName()) + ": ";
    const auto process = Data().items().find(c->GetProcessItemName());
    if (process == Data().items().end() || process->second.source != L"Device") {
      problems.Add(where + "process item \"" + N(c->GetProcessItemName()) + "\" is no device item");
      continue;
    }
    const auto params = c->GetOperation() == 0 ? Params(c->GetReplyParameters()) : Params(c->GetRequestParameters());
    int width = -1;
    std::set<int> positions;
    for (auto* p : params) {
      if (p->GetSource() == L"Device") {
        if (p->GetName() != c->GetProcessItemName()) problems.Add(where + "the device parameter is not the process item");
        width = p->GetLength() * 8;
        continue;
      }
      if (width < 0) problems.Add(where + N(p->GetName()) + " comes before the device parameter");
      if (p->GetPosition() < 0 || p->GetPosition() >= width) problems.Add(where + N(p->GetName()) + " beyond the value");
      const auto bit = Data().items().find(p->GetName());
      if (bit == Data().items().end() || bit->second.type != L"Bit") problems.Add(where + N(p->GetName()) + " is no bit item");
      if (c->GetOperation() != 0 && (bit == Data().items().end() || bit->second.access != L"ReadWrite"))
        problems.Add(where + "writes the read-only bit " + N(p->GetName()));
      positions.insert(p->GetPosition());
    }
    if (width < 0) problems.Add(where + "no device parameter");
    // Writable bits need their process item writable as a whole.
    if (c->GetOperation() != 0 && process->second.access != L"ReadWrite")
      problems.Add(where + "bits written into the read-only " + N(c->GetProcessItemName()));
  }
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// The bit layouts and the command classes that the device's rules and code rely on.
TEST(FieldbusConfigurationData, ItemsTheRulesReadHaveTheirLayoutAndClass) {
  ASSERT_TRUE(Data().loaded());
  struct Bit {
    const wchar_t* item;
    const wchar_t* processItem;
    int position;  // counted from the least significant bit of the converted value
  };
  const Bit bits[] = {
      // Field diagnostics: the alert-enable boxes are bits of a category's map,
      // the suppression boxes bits of its mask, at the positions of the group
      // bits the alert conditions test in the active value (0x2, 0x4, 0x20,
      // 0x40, 0x80, 0x100).
      {L"rb_fd_fail_Process_Anomaly_Detected_bit", L"rb_fd_failed_map", 1},
      {L"rb_fd_fail_Check_bit", L"rb_fd_failed_map", 2},
      {L"rb_fd_fail_Sec_Value_Deg_bit", L"rb_fd_failed_map", 5},
      {L"rb_fd_fail_Pri_Value_Deg_bit", L"rb_fd_failed_map", 6},
      {L"rb_fd_fail_Sec_Value_bit", L"rb_fd_failed_map", 7},
      {L"rb_fd_fail_Pri_Value_bit", L"rb_fd_failed_map", 8},
      {L"rb_fd_maint_diag_error_bit", L"rb_fd_maint_map", 3},
      {L"rb_fd_offspec_prival_degraded_bit", L"rb_fd_offspec_map", 6},
      {L"rb_fd_function_hw_incompatible_bit", L"rb_fd_check_map", 13},
      {L"rb_fd_fail_mask_Primary_Value_Failure_bit", L"rb_fd_failed_mask", 8},
      {L"rb_fail_Primary_Value_Failure_bit", L"rb_fd_failed_mask", 8},
      {L"rb_maint_Check_bit", L"rb_fd_maint_mask", 2},
      {L"rb_offspec_Calibration_Error_bit", L"rb_fd_offspec_mask", 9},
      {L"rb_dia_sim_primary_value_fail_bit", L"rb_fd_simulate_value", 8},
      {L"rb_dia_sim_proc_anamoly_bit", L"rb_fd_simulate_value", 1},
      // Detailed status bits the sensor conditions test (0x40, 0x2000, 0x200000).
      {L"tb1_sensor1_open_bit", L"tb1_sensr_detailed_status", 6},
      {L"tb1_sensor1_degraded", L"tb1_sensr_detailed_status", 13},
      {L"tb1_hot_backup_bit", L"tb1_sensr_detailed_status", 21},
      // Thermocouple degraded (0x4), device options (0x1, 0x2, 0x4), SPM status (0x10).
      {L"tb1_snsr1_Threshold_Exceeded_bit", L"tb1_tc_resistance_snsr1_tc_status", 2},
      {L"rb_Minimum/Maximum_Value_Tracking_bit", L"rb_dev_options", 0},
      {L"rb_Thermocouple_Diagnostic_bit", L"rb_dev_options", 1},
      {L"rb_Statistical_Process_Monitoring(SPM)_bit", L"rb_dev_options", 2},
      {L"tb3_spm1_status_4", L"tb3_spm1_status", 4},
      // Modes as bus bytes: Out of Service 0x80, Auto 0x08.
      {L"tb1_mode_blk_target_oos_bit", L"tb1_mode_blk_target", 7},
      {L"rb_mode_blk_actual_auto_bit", L"rb_mode_blk_actual", 3},
      // FF bit strings after the converter's bit-string rule: bit 3 of BLOCK_ERR (simulate
      // active, first byte) lands on host bit 11; GRANT bit 0 (program) on host bit 0.
      {L"rb_block_err_3", L"rb_block_err", 11},
      {L"rb_block_err_3_static", L"rb_block_err", 11},
      {L"rb_block_err_15", L"rb_block_err", 7},
      {L"rb_grant_program_bit", L"rb_grant", 0},
  };
  for (const auto& b : bits) {
    const auto* c = Data().fieldbus().GetReadCommandDefinition(b.item);
    ASSERT_NE(c, nullptr) << N(b.item);
    EXPECT_EQ(c->GetCommandType(), L"BitStringBitwiseApplicationReadCommand") << N(b.item);
    EXPECT_EQ(c->GetProcessItemName(), b.processItem) << N(b.item);
    for (auto* p : Params(c->GetReplyParameters()))
      if (p->GetName() == b.item) {
        EXPECT_EQ(p->GetPosition(), b.position) << N(b.item);
      }
  }

  struct Served {
    const wchar_t* item;
    const wchar_t* readClass;
    const wchar_t* writeClass;  // null: no write command
  };
  const Served served[] = {
      {L"DEVICE_STATUS", L"DeviceStatusReadCommand", nullptr},
      {L"VarnP_MODE_STATUS", L"ModeStatusReadCommand", nullptr},
      {L"VarnP_MODE_STATUS_alert", L"ModeStatusReadCommand", nullptr},
      {L"VarnP_MODE_STATUS_NO_LINK", L"ModeStatusReadNoLinkCommand", nullptr},
      {L"VarnP_RB_STATUS", L"RbStatusReadCommand", nullptr},
      {L"VarnP_TB3_STATUS", L"Tb3StatusReadCommand", nullptr},
      {L"imgResistance_2_Status", L"TC2StatusReadCommand", nullptr},
      {L"imgPV1Status", L"ImgPVStatusCommand", nullptr},
      {L"imgFeatureStatus", L"ImgFeatureStatusCommand", nullptr},
      {L"img_pwa_simulate", L"RBblockReadCommand", nullptr},
      {L"tb3_spm2_low_stdev_threshold_calc", L"SPMTrendPM2Command", nullptr},
      {L"tb3_spm4_high_mean_threshold_calc", L"SPMTrendPM4MeanCommand", nullptr},
      // The tag is written while connecting, when no bus transaction can complete.
      {L"LOCAL_DEVICE_TAG", L"StaticValueReadCommand", L"StaticValueWriteCommand"},
      {L"tb1_cal_point_hi_1_local", L"StaticValueReadCommand", L"StaticValueWriteCommand"},
      {L"rb_mode_blk_target", L"ReadCommand", L"WriteCommand"},
      {L"rb_fd_failed_active", L"ReadCommand", nullptr},
      {L"rb_mode_blk_target_oos_bit", L"BitStringBitwiseApplicationReadCommand",
       L"BitStringBitwiseApplicationWriteCommand"},
  };
  for (const auto& s : served) {
    const auto* read = Data().fieldbus().GetReadCommandDefinition(s.item);
    ASSERT_NE(read, nullptr) << N(s.item);
    EXPECT_EQ(read->GetCommandType(), s.readClass) << N(s.item);
    const auto* write = Data().fieldbus().GetWriteCommandDefinition(s.item);
    if (s.writeClass) {
      ASSERT_NE(write, nullptr) << N(s.item);
      EXPECT_EQ(write->GetCommandType(), s.writeClass) << N(s.item);
    } else {
      EXPECT_EQ(write, nullptr) << N(s.item);
    }
  }
  // The process-item codes read the status byte of their value.
  EXPECT_EQ(Data().fieldbus().GetReadCommandDefinition(L"imgSVStatus")->GetProcessItemName(),
            L"tb1_secondary_value_status");
}

}  // namespace
