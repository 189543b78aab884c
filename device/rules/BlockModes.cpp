/*
 * Splits a mode item name into its block, its member and whether it is a single bit, builds the
 * name of a whole member, and judges target against permitted modes as bit sets.
 */
#include "device/rules/BlockModes.h"

#include <utility>

namespace dtmvarn {
namespace {

constexpr wchar_t kModeRecord[] = L"_mode_blk_";
constexpr wchar_t kTargetMember[] = L"target";
constexpr wchar_t kPermittedMember[] = L"permitted";
constexpr wchar_t kBitSuffix[] = L"_bit";

}  // namespace

std::optional<ModeItem> ModeItemOf(const std::wstring& itemName) {
  const std::size_t at = itemName.find(kModeRecord);
  if (at == std::wstring::npos || at == 0) return std::nullopt;
  ModeItem item;
  item.block = itemName.substr(0, at);
  // From "rb_mode_blk_permitted_auto_bit" the block is "rb" and the rest "permitted_auto_bit".
  const std::wstring rest = itemName.substr(at + std::char_traits<wchar_t>::length(kModeRecord));
  for (const auto& [member, name] : {std::pair{ModeMember::kTarget, std::wstring(kTargetMember)},
                                     std::pair{ModeMember::kPermitted, std::wstring(kPermittedMember)}}) {
    if (rest == name) {
      item.member = member;
      return item;
    }
    // "<member>_<mode>_bit": one mode of the member.
    if (rest.size() > name.size() + 1 + 4 && rest.compare(0, name.size() + 1, name + L"_") == 0 &&
        rest.ends_with(kBitSuffix)) {
      // The size test leaves room for at least one character of mode name, so "target_bit" is not
      // taken for a bit item.
      item.member = member;
      item.bit = true;
      return item;
    }
  }
  return std::nullopt;
}

std::wstring ModeMemberItem(const std::wstring& block, ModeMember member) {
  return block + kModeRecord + (member == ModeMember::kTarget ? kTargetMember : kPermittedMember);
}

std::wstring ModeRefusalKey(std::optional<std::uint64_t> target, std::optional<std::uint64_t> permitted,
                            ModeMember written) {
  const auto outOfService = static_cast<std::uint64_t>(kModeOutOfService);
  if (written == ModeMember::kTarget) {
    if (target && *target == 0) return L"MODE_TARGET_NONE_ERROR";
    // Any target bit outside the permitted set refuses: target 0x10 with permitted 0x88 leaves
    // 0x10.
    if (target && permitted && (*target & ~*permitted) != 0) return L"MODE_TARGET_NOT_PERMITTED_ERROR";
    return {};
  }
  // Tested before the target, so permitted modes that lack both report the Out of Service key.
  if (permitted && (*permitted & outOfService) == 0) return L"MODE_PERMITTED_OOS_ERROR";
  if (target && permitted && (*target & ~*permitted) != 0) return L"MODE_PERMITTED_TARGET_ERROR";
  return {};
}

}  // namespace dtmvarn
