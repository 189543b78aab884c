/*
 * Splits a byte-sized number into its single bits, finds the list entry of each and joins their
 * labels. SetOfModesText relies on ModesOfSet for the split, so both refuse the same values. One
 * bit without an entry fails the whole value, never giving a partial set.
 */
#include "CoreLib/DtmLib/SetOfModes.h"

#include <algorithm>
#include <cstdint>

namespace DtmLib {

namespace {

// The whole number written as 1 to 3 decimal digits and nothing else, within
// one byte (a block's modes are one byte); nothing otherwise.
std::optional<std::uint32_t> ByteOf(const std::wstring& text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  std::uint32_t number = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    number = number * 10 + static_cast<std::uint32_t>(c - L'0');
  }
  // Three digits reach 999, so the length check alone does not keep the number within a byte.
  if (number > 0xFF) return std::nullopt;
  return number;
}

}  // namespace

bool IsSetOfModesEnumeration(const std::wstring& enumeration) { return enumeration == L"BlockMode"; }

std::optional<std::vector<std::size_t>> ModesOfSet(const std::wstring& value, const std::vector<ModeEntry>& entries) {
  const std::optional<std::uint32_t> bits = ByteOf(value);
  if (!bits || *bits == 0) return std::nullopt;
  std::vector<std::size_t> modes;
  // For 136 the loop stops at 128 and then at 8, giving those two entries' positions even where
  // the list has an entry 136.
  for (std::uint32_t bit = 0x80; bit != 0; bit >>= 1) {
    if ((*bits & bit) == 0) continue;
    const auto entry = std::find_if(entries.begin(), entries.end(), [bit](const ModeEntry& e) {
      const std::optional<std::uint32_t> code = ByteOf(e.code);
      return code && *code == bit;
    });
    if (entry == entries.end()) return std::nullopt;
    modes.push_back(static_cast<std::size_t>(entry - entries.begin()));
  }
  return modes;
}

std::optional<std::wstring> SetOfModesText(const std::wstring& value, const std::vector<ModeEntry>& entries) {
  const std::optional<std::vector<std::size_t>> modes = ModesOfSet(value, entries);
  if (!modes) return std::nullopt;
  std::wstring text;
  for (std::size_t position : *modes) {
    if (!text.empty()) text += L'/';
    text += entries[position].label;
  }
  return text;
}

}  // namespace DtmLib
