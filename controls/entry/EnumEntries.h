// The entries of an item's "enumeration" element as the list-based data
// controls read them, and the text form of a value they compare with codes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "controls/common/ResourceManager.h"
#include "controls/common/RuntimeVariant.h"
#include "interfaces/DtmControls.h"
#include "interfaces/GenericDtm.h"

namespace controls {

// At most this many entries make an enumeration (list positions are 16-bit).
inline constexpr std::size_t kMaxEnumEntries = 32767;

// How children without "code" or "name" are taken: left out, or kept as an
// empty place at the end of the list (the list control shows one empty line
// for each).
enum class EnumPlaces { LeaveOut, KeepEmpty };

// Whether a child's "includeIf" condition decides whether it is an entry.
enum class EnumConditions { Evaluate, Ignore };

// Reads the entries of `node`. Nothing (the caller keeps its entries) when
// the node is none, is not an "enumeration" element or has no child list.
// A child whose "includeIf" is not empty and evaluates to false through the
// DTM object is left out (unless `conditions` is Ignore). A child that is no element, a failed evaluation
// or an entry beyond kMaxEnumEntries raises a RuntimeError; the caller's
// entries then stay as they were.
std::optional<std::vector<DtmControls::EnumData>> ReadEnumerationEntries(IDispatch* node, IGenericDtm* dtm,
                                                                         const DtmControls::ResourceManager& strings,
                                                                         EnumPlaces places,
                                                                         EnumConditions conditions = EnumConditions::Evaluate);

// Gives every entry with `code` the shown text `text`.
void RenameEnumEntries(std::vector<DtmControls::EnumData>& entries, const std::wstring& code, const std::wstring& text);

// The enumeration node a control keeps, handed out with a reference of the
// caller's (none when it has none).
HRESULT EnumNodeOut(IDispatch* kept, IDispatch** node);

}  // namespace controls
