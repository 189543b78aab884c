// The names and steps the pages of the display configuration share: the
// wizard variables that hold the chosen entry's item names, the entry's bit
// in the selection mask, and the final write of units type, custom tag and
// custom units that switches the entry on.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include <string>

#include "device/methods/display/DisplayCodes.h"
#include "device/methods/spm/BlockChoiceSteps.h"
#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn::display {

// The mask of the entries the display shows.
inline constexpr wchar_t kSelectionItem[] = L"tb2_display_param_sel";
// The wizard variables: the chosen entry's bit, the mask before the change,
// and the names of the entry's custom tag, units type and custom units items.
inline constexpr wchar_t kNewBitVariable[] = L"dps_new";
inline constexpr wchar_t kOldSelectionVariable[] = L"dps";
inline constexpr wchar_t kTagVariable[] = L"customblockTag";
inline constexpr wchar_t kUnitsTypeVariable[] = L"customblockTypes";
inline constexpr wchar_t kUnitsVariable[] = L"customblockIndex";
inline constexpr wchar_t kTransducerPage[] = L"SelectBlockParameterTransducer";

// The bit of display entry 1 ... 4 in the selection mask; 0 for any other.
inline LONG BitOf(LONG entry) { return entry >= 1 && entry <= 4 ? 1L << (entry - 1) : 0; }

// The entry's item of a family: base "tb2_blk_tag_" and entry 2 give "tb2_blk_tag_2".
inline std::wstring EntryItem(const wchar_t* base, LONG entry) { return base + std::to_wstring(entry); }

// The page that puts the entry back as found on the abort path.
inline constexpr wchar_t kPutBackPage[] = L"DisplayPutBack";

// Before the first write of the chosen entry: holds all its items as found
// (block type, parameter index, block tag, units type, custom tag, custom
// units), so that every way out before the entry is switched on puts them
// back. False when one could not be read (the method has ended on the abort
// page, nothing written).
bool HoldEntry(CVarnPDtmMethodPage& page, const char* where);

// The custom tag the user entered, or an empty text when none was.
com::Variant EnteredTag(CVarnPDtmMethodPage& page);

// Switches the chosen entry on through the display wizard (does nothing on a
// page outside it).
void EnableEntry(CVarnPDtmMethodPage& page);

// Writes the entry's units type, custom tag and custom units in one request,
// then switches the entry on; a refused write ends on the abort page.
void WriteEntryAndEnable(CVarnPDtmMethodPage& page, const com::Variant& unitsType, const com::Variant& units,
                         const char* failureLog);

}  // namespace dtmvarn::display
