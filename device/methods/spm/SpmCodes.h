// The device codes the statistical process monitoring set-up compares and writes.
// Kept free of page code so that the data checks can hold them against the
// lists of the items they belong to.
#pragma once

#include <cstdint>
#include <string>

namespace dtmvarn::spm {

// A channel's user command ("tb3_spmN_user_command"): 1 Detect, 2 Learn, 3 Idle.
inline constexpr std::int32_t kUserCommandDetect = 1;
inline constexpr std::int32_t kUserCommandLearn = 2;
inline constexpr std::int32_t kUserCommandIdle = 3;
// A command up to this one means the channel's algorithm runs (learning or detecting).
inline constexpr std::int32_t kLastRunningCommand = kUserCommandLearn;

// "tb3_spm_active": monitoring switched off while the set-up writes, on again after it.
inline constexpr wchar_t kActiveItem[] = L"tb3_spm_active";
inline constexpr std::int32_t kSpmOff = 0;
inline constexpr std::int32_t kSpmOn = 255;

// A channel's item of the given kind ("block_tag", "mean_lim" ...): "tb3_spm3_block_tag" for channel 3.
inline std::wstring ChannelItem(long channel, const wchar_t* kind) {
  return L"tb3_spm" + std::to_wstring(channel) + L"_" + kind;
}

// The page the set-up ends on once the thresholds are written (or without a channel).
inline constexpr wchar_t kExitGuidedSetupPage[] = L"ExitGuidedSetup";

}  // namespace dtmvarn::spm
