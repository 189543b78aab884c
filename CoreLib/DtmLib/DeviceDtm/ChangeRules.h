// The rules between items that decide how a change is written to the device:
// which items a rule binds together (a group), whether the device takes one
// step of the change in the state it is in, in which modes of its block the
// device takes an item, and the write lock. The DTM object answers them from
// the same rules its value check judges a change by (CDeviceDtmBase), so
// that the order a change is written in is decided by the rules that took it.
//
// Threads: asked on the transaction manager's worker while it writes; every
// answer reads the configuration and the values it is handed, never the
// device or a value cache.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/ItemCollection.h"
#include "platform/com/variant.h"

namespace DtmLib {

// What a change puts back where the device refuses one of its writes or a
// need of a write cannot be met (a block that will not go Out of Service,
// the write lock that will not open), and where it is cancelled:
//   kWholeChange  every write the change made, in reverse: the device ends
//                 with every chosen value or as found (one `write`, one
//                 page's Apply, one method step);
//   kGroup        the refused item's group and every write that needed what
//                 that group provided; the other groups stay written and are
//                 named as written (a download: its groups are the device's
//                 configuration, each taken or left whole).
enum class ChangeUndo { kWholeChange, kGroup };

// The bits of a block's mode (its target, actual, permitted and normal mode),
// as the device carries them, and the mode names a configuration states an
// item's write modes with ("writeModes": "OOS MAN").
namespace ModeBits {
inline constexpr std::uint64_t kOutOfService = 0x80;
inline constexpr std::uint64_t kInitialisationManual = 0x40;
inline constexpr std::uint64_t kLocalOverride = 0x20;
inline constexpr std::uint64_t kManual = 0x10;
inline constexpr std::uint64_t kAuto = 0x08;
inline constexpr std::uint64_t kCascade = 0x04;
inline constexpr std::uint64_t kRemoteCascade = 0x02;
inline constexpr std::uint64_t kRemoteOutput = 0x01;
struct Named {
  const wchar_t* name;
  std::uint64_t bit;
};
inline constexpr Named kNames[] = {{L"OOS", kOutOfService}, {L"IMAN", kInitialisationManual},
                                   {L"LO", kLocalOverride},   {L"MAN", kManual},
                                   {L"AUTO", kAuto},          {L"CAS", kCascade},
                                   {L"RCAS", kRemoteCascade}, {L"ROUT", kRemoteOutput}};
}  // namespace ModeBits

class ChangeRules {
 public:
  // An item's value in a state; nothing when the state has none.
  using ValueOf = std::function<std::optional<com::Variant>(const std::wstring& itemName)>;

  // The items a rule between items binds to the item, the item itself not
  // among them (a bit item is bound through its parameter: ask for that).
  virtual std::vector<std::wstring> RelatedItems(const std::wstring& itemName) = 0;
  // The values as the change leaves them over `held` (a parameter composed
  // with every bit of the change).
  virtual ValueOf StateAfter(const ItemValueCollection& change, ValueOf held) = 0;
  // Why the device refuses the value of the item in `state` (the values it
  // holds with the step's own values among them), by the rules between items;
  // empty when it takes it.
  virtual std::wstring StepRefusal(const std::wstring& itemName, const VARIANT& value, const ValueOf& state) = 0;

  // The modes of its block in which the device takes the item, with the
  // items of the block's target and actual mode; nothing for an item the
  // device takes in any mode.
  struct ModeGate {
    std::wstring block;       // for messages: the block's name
    std::wstring targetItem;  // the block's target mode
    std::wstring actualItem;  // the block's actual mode
    std::uint64_t modes = 0;  // the mode bits the item is taken in
    // The resource block's target and actual mode, which the block's actual
    // mode follows: while the resource block is Out of Service, so is every
    // other block. Empty for the resource block itself.
    std::wstring resourceTargetItem;
    std::wstring resourceActualItem;
  };
  virtual std::optional<ModeGate> WriteModeGate(const std::wstring& itemName) = 0;

  // A value of another item the device takes the item only under (a
  // calibration point only while its calibration method is the user's
  // trim): the write of that value comes before the item's, and a write
  // that changes it away comes after.
  struct ValueNeed {
    std::wstring item;
    com::Variant value;
  };
  virtual std::vector<ValueNeed> ValueNeeds(const std::wstring& itemName) = 0;

  // A value of the item the device takes on the way to the change's own
  // `value`, where the writes of its group are taken in no order (a block's
  // target and its permitted modes, each refused beside the other as held):
  // written first, it lets the other writes go, and the item's own write
  // follows them. Nothing where the item has no such value.
  virtual std::optional<com::Variant> WayValue(const std::wstring& itemName, const VARIANT& value,
                                               const ValueOf& state) {
    (void)itemName;
    (void)value;
    (void)state;
    return std::nullopt;
  }

  // The device's write lock: the item that locks every other write, and
  // whether a value of it locks; an empty name when the device has none.
  virtual std::wstring WriteLockItem() = 0;
  virtual bool LocksWrites(const VARIANT& value) = 0;

  // Whether a write of the item acts on the device each time it is sent (a
  // command, a trim point): sent also where the device holds its value
  // already. A write of any other item whose value the device holds is no
  // write. None acts unless the device names it.
  virtual bool ActsWhenWritten(const std::wstring& itemName) {
    (void)itemName;
    return false;
  }

  // Whether `value` is the value the device holds as `held` (compared as the
  // online compare compares them).
  virtual bool SameValue(const std::wstring& itemName, const VARIANT& held, const VARIANT& value) = 0;

  // The item's name as the user knows it (its label).
  virtual std::wstring ItemLabel(const std::wstring& itemName) = 0;
  // The block whose target mode item is `targetItem`, as a message names it
  // ("the sensor transducer block"): every block's target has one label.
  virtual std::wstring BlockName(const std::wstring& targetItem) {
    return L"the block of " + ItemLabel(targetItem);
  }

 protected:
  // Never deleted through this interface.
  ~ChangeRules() = default;
};

}  // namespace DtmLib
