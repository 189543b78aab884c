// A set of a block's modes (its permitted or normal modes) held as one whole
// number, each mode one bit: what the configuration's list of block modes
// names, and how such a set is written as text.
//
// The list names each mode by a code of one bit (128 Out of Service, 16
// Manual, 8 Auto, ...) and a few sets by a code of their own (136 "Out of
// Service/Auto"). Any other set is a whole number whose every set bit is the
// code of one mode of the list; it is written as its modes' names joined by
// "/", the highest bit first ("Out of Service/Manual" for 144), as the list
// writes the sets it names. Every place that turns such a value into text
// (the frame's read and compare, the DTM's texts and documents) and every
// check of a written set asks here.
//
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace DtmLib {

// Whether the enumeration lists a block's modes (values of it may be sets).
bool IsSetOfModesEnumeration(const std::wstring& enumeration);

// One entry of the list: its code and its label as shown.
struct ModeEntry {
  std::wstring code;
  std::wstring label;
};

// The positions in `entries` of the modes of `value`, the highest bit first,
// when `value` is a whole number written as digits only whose every set bit
// (at least one) is the one-bit code of an entry; nothing otherwise.
std::optional<std::vector<std::size_t>> ModesOfSet(const std::wstring& value, const std::vector<ModeEntry>& entries);

// The text of `value`: its modes' labels joined by "/" when it is a set of
// the entries' modes (see ModesOfSet); nothing otherwise.
std::optional<std::wstring> SetOfModesText(const std::wstring& value, const std::vector<ModeEntry>& entries);

}  // namespace DtmLib
