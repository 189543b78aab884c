// The block modes the device's rules and method pages write and compare: the
// mode bits of a block's target and actual mode as the transmitter gives them,
// and the rule the transmitter applies to a block's target and permitted
// modes when they are written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "CoreLib/DtmLib/DeviceDtm/ChangeRules.h"
#include "platform/win/types.h"

namespace dtmvarn {

inline constexpr LONG kModeOutOfService = static_cast<LONG>(DtmLib::ModeBits::kOutOfService);
inline constexpr LONG kModeAuto = static_cast<LONG>(DtmLib::ModeBits::kAuto);

// The member of a block's mode record a mode item names: the target or the
// permitted modes, whole ("rb_mode_blk_target") or one mode of it
// ("rb_mode_blk_permitted_auto_bit"); the block's prefix ("rb") with it.
enum class ModeMember { kTarget, kPermitted };
struct ModeItem {
  std::wstring block;
  ModeMember member;
  // The item is one mode's bit of the member, not the member itself.
  bool bit = false;
};
// The mode item the name is; nothing for any other item (the actual and the
// normal mode included, which the transmitter does not check).
std::optional<ModeItem> ModeItemOf(const std::wstring& itemName);
// The name of a block's mode member item ("tb1_mode_blk_permitted").
std::wstring ModeMemberItem(const std::wstring& block, ModeMember member);

// Why the transmitter refuses a block's target or permitted modes: a target
// must name a mode, and only modes the block permits; the permitted modes
// always include Out of Service (the mode every block can be taken to) and
// the target. `target` and `permitted` are the record's members after the
// write (either may be unknown: its part of the rule is not applied). The
// language key of the refusal; empty when taken.
std::wstring ModeRefusalKey(std::optional<std::uint64_t> target, std::optional<std::uint64_t> permitted,
                            ModeMember written);

}  // namespace dtmvarn
