// The rule the transmitter applies to a block's target and permitted modes
// (BlockModes.h), as the value check applies it to a mode item.
#include <gtest/gtest.h>

#include <optional>

#include "device/rules/BlockModes.h"
#include "platform/log.h"

namespace {

using dtmvarn::ModeMember;

// A name maps to a mode item only when it names the target or permitted member. The text before
// the first part of the mode name is the block, and a trailing bit name sets the bit flag:
// ai2_mode_blk_permitted_auto_bit gives block ai2, kPermitted and true.
TEST(BlockModes, AModeItemNamesItsBlockAndMember) {
  struct Case {
    const wchar_t* item;
    std::optional<ModeMember> member;
    const wchar_t* block;
    bool bit;
  };
  const Case cases[] = {
      {L"rb_mode_blk_target", ModeMember::kTarget, L"rb", false},
      {L"tb1_mode_blk_permitted", ModeMember::kPermitted, L"tb1", false},
      {L"ai2_mode_blk_permitted_auto_bit", ModeMember::kPermitted, L"ai2", true},
      {L"rb_mode_blk_target_oos_bit", ModeMember::kTarget, L"rb", true},
      {L"rb_mode_blk_actual", std::nullopt, L"", false},
      {L"rb_mode_blk_normal_auto_bit", std::nullopt, L"", false},
      {L"rb_strategy", std::nullopt, L"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.item));
    const std::optional<dtmvarn::ModeItem> mode = dtmvarn::ModeItemOf(c.item);
    ASSERT_EQ(mode.has_value(), c.member.has_value());
    // Names with no mode item end here, because the checks below read through the optional. The
    // assertion above has already matched its emptiness to the case.
    if (!mode) continue;
    EXPECT_EQ(mode->member, *c.member);
    EXPECT_EQ(mode->block, c.block);
    EXPECT_EQ(mode->bit, c.bit);
  }
  EXPECT_EQ(dtmvarn::ModeMemberItem(L"tb2", ModeMember::kPermitted), L"tb2_mode_blk_permitted");
}

TEST(BlockModes, TheTargetIsAPermittedModeAndOutOfServiceIsAlwaysPermitted) {
  // Modes are single bits, so a permitted value is their union: kOos | kAuto is 0x88. A target of
  // 0x10 shares no bit with it and is refused.
  constexpr std::uint64_t kOos = 0x80, kMan = 0x10, kAuto = 0x08;
  struct Case {
    std::optional<std::uint64_t> target, permitted;
    ModeMember written;
    const wchar_t* key;  // "": taken
  };
  // The member being written selects the complaint. Writing permitted modes needs the 0x80 bit
  // even when the target is unknown, and must then still cover a known target.
  const Case cases[] = {
      {kAuto, kOos | kAuto, ModeMember::kTarget, L""},
      {kOos, kOos | kAuto, ModeMember::kTarget, L""},
      {kMan, kOos | kAuto, ModeMember::kTarget, L"MODE_TARGET_NOT_PERMITTED_ERROR"},
      {0, kOos | kAuto, ModeMember::kTarget, L"MODE_TARGET_NONE_ERROR"},
      {kMan, std::nullopt, ModeMember::kTarget, L""},  // the permitted modes unknown: the device decides
      {kAuto, kOos | kAuto | kMan, ModeMember::kPermitted, L""},
      {kAuto, kAuto, ModeMember::kPermitted, L"MODE_PERMITTED_OOS_ERROR"},
      {kAuto, kOos, ModeMember::kPermitted, L"MODE_PERMITTED_TARGET_ERROR"},
      {kOos, kOos, ModeMember::kPermitted, L""},
      {std::nullopt, kMan, ModeMember::kPermitted, L"MODE_PERMITTED_OOS_ERROR"},
  };
  for (const Case& c : cases) {
    // 999 only marks an absent value in the trace; the rule itself receives the empty optional.
    SCOPED_TRACE(testing::Message() << c.target.value_or(999) << " / " << c.permitted.value_or(999));
    EXPECT_EQ(platform::Narrow(dtmvarn::ModeRefusalKey(c.target, c.permitted, c.written)), platform::Narrow(c.key));
  }
}

}  // namespace
