// The device parameter table (data/DeviceParameterTable.xml): every block of the
// transmitter with its object-dictionary start index, and every parameter with
// its relative index, sub-indices, FF data type, size, access, class and
// initial value. The simulated transmitter builds its object dictionary from
// it, and the DTM's FieldbusConfiguration.xml is checked against it.
//
//   std::wstring error;
//   auto table = frame::sim::ParameterTable::Load(path, &error);
//   for (const auto& item : table->Items()) ...   // every item with index, sub-index, position
//
// Item names are derived (prefix_parameter[_member[_suffix]], lower case) unless
// the parameter gives an exact name: <itemName name="..."/> for a simple
// parameter, <itemName member="MEMBER" name="..."/> for a record member.
//
// Accepted values: values="..." on a simple parameter or array, and
// <memberValues member="MEMBER" values="..."/> for one record member of one
// parameter (the codes of the member's list); a write of anything else is
// refused with an object constraint conflict.
//
// Records: sub-index 0 addresses the whole record (its members' bytes in
// order), sub-index n member n. Arrays (count) are records of equal members
// named "1" .. "n". A simple variable has sub-index 0 only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/sim/FfEncoding.h"

namespace xml {
class Document;
}  // namespace xml

namespace frame::sim {

enum class Access { Read, ReadWrite };
// Static parameters are configuration: writing one increments the block's ST_REV.
enum class ParameterClass { Static, NonVolatile, Dynamic };

// Mode bits as the bus carries them (MODE_BLK members, writeModes).
inline constexpr std::uint8_t kModeOos = 0x80;
inline constexpr std::uint8_t kModeMan = 0x10;
inline constexpr std::uint8_t kModeAuto = 0x08;
inline constexpr std::uint8_t kModeCas = 0x04;
inline constexpr std::uint8_t kModeRCas = 0x02;
inline constexpr std::uint8_t kModeROut = 0x01;

struct MemberSpec {
  int subIndex = 0;
  std::wstring name;
  std::wstring type;
  std::size_t size = 0;
  Access access = Access::ReadWrite;
  std::wstring initial;  // value text; empty: zero bytes (blanks for String)
  std::wstring itemName;  // exact item name given by the table; empty: derived from the parameter
  std::vector<double> values;  // accepted values of a record member; empty: any
};

struct ParameterSpec {
  int relativeIndex = 0;
  std::wstring name;
  std::wstring structure;  // record type name; empty for a simple variable or array
  std::wstring type;       // simple variable / array element type
  std::size_t size = 0;    // simple variable / array element size
  int count = 0;           // array element count; 0 when not an array
  Access access = Access::ReadWrite;
  ParameterClass parameterClass = ParameterClass::Static;
  std::uint8_t writeModes = 0;  // 0: any mode
  std::optional<double> min;
  std::optional<double> max;
  std::vector<double> values;  // accepted values; empty: any
  std::wstring itemBase;       // item name without member (prefix_name, or prefix_item)
  std::wstring memberSuffix;   // appended to member item names
  std::wstring initial;        // simple variable / array element initial text
  std::vector<MemberSpec> members;  // records and arrays, sub-index order (1..n)

  bool IsSimple() const { return members.empty(); }
  std::size_t TotalSize() const;
  // The member of a sub-index (1..n); null otherwise.
  const MemberSpec* Member(int subIndex) const;
  // Byte offset of a member inside the whole record.
  std::size_t MemberOffset(int subIndex) const;
  // Item name of a member (sub-index >= 1), or of the parameter (0).
  std::wstring ItemName(int subIndex) const;
};

struct BlockSpec {
  std::wstring prefix;  // item-name prefix: rb, tb1, ai1 ...
  std::wstring name;
  std::wstring kind;    // resource, transducer, function
  std::uint32_t startIndex = 0;
  std::uint16_t profile = 0;
  std::wstring tag;
  std::vector<ParameterSpec> parameters;  // by relative index, 0 .. n

  const ParameterSpec* Parameter(std::wstring_view name) const;
  const ParameterSpec* Parameter(int relativeIndex) const;
};

// One data item: a simple parameter, or one member of a record.
struct ItemSpec {
  std::wstring name;
  const BlockSpec* block = nullptr;
  const ParameterSpec* parameter = nullptr;
  const MemberSpec* member = nullptr;  // null for a simple parameter
  std::uint32_t index = 0;             // object index
  int subIndex = 0;                    // 0 for a simple parameter
  std::size_t position = 0;            // offset inside the whole object (sub-index 0)
  std::size_t length = 0;
  std::wstring type;
  Access access = Access::ReadWrite;
};

struct DeviceIdentity {
  // The longest device id and tag (UTF-8 bytes) a device keeps.
  static constexpr std::size_t kMaxTextBytes = 256;
  std::uint32_t manufacturerId = 0;
  std::uint16_t deviceType = 0;
  std::uint8_t deviceRevision = 0;
  std::wstring deviceId;
  std::wstring pdTag;
  int nodeAddress = 0;
};

class ParameterTable {
 public:
  // Reads and checks the table; nullopt with the reason in *error on failure.
  static std::optional<ParameterTable> Load(std::wstring_view path, std::wstring* error = nullptr);
  static std::optional<ParameterTable> LoadText(std::wstring_view text, std::wstring* error = nullptr);
  // The table of the data folder of the source tree / program folder.
  static std::wstring DefaultFileName() { return L"DeviceParameterTable.xml"; }

  const DeviceIdentity& Identity() const { return identity_; }
  const std::vector<BlockSpec>& Blocks() const { return *blocks_; }
  const BlockSpec* Block(std::wstring_view prefix) const;
  // Every item in block and parameter order.
  const std::vector<ItemSpec>& Items() const { return items_; }
  const ItemSpec* Item(std::wstring_view name) const;

 private:
  static std::optional<ParameterTable> FromDocument(const xml::Document& doc, std::wstring* error);

  DeviceIdentity identity_;
  // Blocks live behind a pointer so that the items' references stay valid when the table moves.
  std::shared_ptr<std::vector<BlockSpec>> blocks_;
  std::vector<ItemSpec> items_;
};

}  // namespace frame::sim
