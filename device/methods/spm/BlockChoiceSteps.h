// What the statistical process monitoring set-up and the display
// configuration share about the device's blocks: the table of the 19 blocks
// whose tags the user picks from (tag item, radio button of template 9638,
// profile item), the block profiles a parameter page exists for, filling the
// block-tag buttons, writing a block type until the device reads it back, a
// grouped write's outcome, and the wizard variables the pages hand on.
//
// The block-tag page shows each non-empty tag on the next free button, so a
// button does not always stand for the block of its table row: the filler
// hands back which block each shown button stands for, and the page's Next
// takes its block from that map.
//
// Home thread: the frame's user-interface thread (the page's).
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>

#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/CVarnPDtmMethodPage.h"
#include "platform/com/variant.h"

namespace dtmvarn::blockchoice {

// One row of the block table.
struct BlockRow {
  const wchar_t* tagItem;
  int radio;
  const wchar_t* profileItem;  // null: the sensor transducer, profile 281
};

inline constexpr std::array<BlockRow, 19> kBlocks = {{
    {L"tb1_block_tag", 3049, nullptr},
    {L"ai1_block_tag", 3050, L"_1400_profile"},
    {L"ai2_block_tag", 3051, L"_1500_profile"},
    {L"ai3_block_tag", 7155, L"_1600_profile"},
    {L"ai4_block_tag", 3052, L"_1700_profile"},
    {L"pid1_block_tag", 3053, L"_1800_profile"},
    {L"pid2_block_tag", 3054, L"_1900_profile"},
    {L"isel_block_tag", 3055, L"_2000_profile"},
    {L"char_block_tag", 3056, L"_2100_profile"},
    {L"arith_block_tag", 3057, L"_2200_profile"},
    {L"ospl_block_tag", 3058, L"_2300_profile"},
    {L"index_2400_block_tag", 3060, L"_2400_profile"},
    {L"index_2500_block_tag", 3061, L"_2500_profile"},
    {L"index_2600_block_tag", 3062, L"_2600_profile"},
    {L"index_2700_block_tag", 3063, L"_2700_profile"},
    {L"index_2800_block_tag", 3064, L"_2800_profile"},
    {L"index_2900_block_tag", 3065, L"_2900_profile"},
    {L"index_3000_block_tag", 3066, L"_3000_profile"},
    {L"index_3100_block_tag", 3067, L"_3100_profile"},
}};

// Template 9638: the buttons' range that the pages ask for the checked one
// (AI 3's button 7155 lies outside it), the button the page checks first and
// the message label.
inline constexpr int kFirstBlockRadio = 3049;
inline constexpr int kLastBlockRadio = 3067;
inline constexpr int kAi3Radio = 7155;
inline constexpr int kTransducerRadio = 3049;
inline constexpr int kBlockTagLabel = 3048;
inline constexpr LONG kTransducerProfile = 281;

// Wizard variables.
inline constexpr wchar_t kChannel[] = L"dply";
inline constexpr wchar_t kTagItemVariable[] = L"blockTag";
inline constexpr wchar_t kTypeItemVariable[] = L"blockTypes";
inline constexpr wchar_t kIndexItemVariable[] = L"blockIndex";
inline constexpr wchar_t kLocalBlockTag[] = L"local_block_tag";

// The block-parameter page that a profile opens (the page's instance and
// class name); null for a profile without one.
const wchar_t* ParameterPageOf(LONG profile);

// Which block (row of kBlocks) each shown block-tag button stands for.
using ButtonBlocks = std::map<int, std::size_t>;

// Fills the block-tag buttons of a page on template 9638 from the tag
// variables of its wizard: the sensor transducer's tag on 3049, each
// non-empty function-block tag, in table order, on the next free button
// (3050, 3051, 7155, 3052 ... 3058, 3060 ... 3067), which is shown; a tag of
// blanks only counts as empty (the device pads tags with blanks). Free
// buttons left over are hidden, so every button the user sees stands for a
// block. Answers the button-to-block map.
ButtonBlocks ShowBlockTags(CVarnPDtmMethodPage& page);

// The first state of a block-tag page: the sensor transducer's button
// checked, every other button of the page's range cleared.
void CheckTransducerButton(CVarnPDtmMethodPage& page);

// The block the checked button of a block-tag page stands for (no checked
// button in 3049 ... 3067: button 7155); false when it stands for none.
bool CheckedBlock(CVarnPDtmMethodPage& page, const ButtonBlocks& buttons, std::size_t& row);

// Template 9618, the choice of one of four entries (display entries, SPM
// channels): its radios, in the order of the entries 1 to 4. The range the
// page checks and asks runs from entry 3's radio to entry 4's.
inline constexpr int kEntryRadios[4] = {3044, 3045, 3032, 3046};
inline constexpr int kFirstEntryRadio = 3032;
inline constexpr int kLastEntryRadio = 3046;

// The entry (1 to 4) whose radio is checked on a page on template 9618; 0
// when none is.
LONG CheckedEntry(CVarnPDtmMethodPage& page);

// The chosen function block (row of kBlocks, not the sensor transducer):
// keeps its tag as the wizard variable "local_block_tag" (whatever the read
// brought) and reads its profile. A failed read or a profile that is no
// integer logs "`where` ReadItem <profile item> Failed"; false then.
bool ReadChosenBlock(CVarnPDtmMethodPage& page, std::size_t row, LONG& profile, const char* where);

// Reads the 19 tag items in one request, in table order, and stores each
// value in the wizard variable named like its item. On a failed result
// nothing is stored and the method ends on the abort page with that status.
bool StoreBlockTags(CVarnPDtmMethodPage& page);

// Outcome of writing a block type until the device reads it back.
struct BlockTypeWrite {
  bool verified = false;
  int writes = 0;
  DtmLib::StatusCode status = 0;  // the failed write's or read's status, else 0
};

// Writes `value` (VT_INT) to `itemName` and reads it back, at most 11 times,
// one straight after the other, until the device reads `value`. A write or
// read with a negative status ends it.
BlockTypeWrite WriteAndVerifyBlockType(const std::wstring& itemName, CVarnPDtmMethodPage* page, int value);

// WriteAndVerifyBlockType; when the type was not taken, the method ends on
// the abort page: with the failed status's text, or with
// "Abort_On_Builtin_Error_Label" when the device kept another type.
bool WriteBlockTypeOrAbort(const std::wstring& itemName, CVarnPDtmMethodPage& page, int value);

// For a profile a parameter page exists for (not the sensor transducer's):
// writes it to the block type item named by the wizard variable "blockTypes"
// and, once the device took it, opens that page when `mayOpen` (asked with
// the page's name; none: always) lets it. True then, also when the method
// ended on the abort page; any other profile does nothing (false).
bool OpenParameterPage(CVarnPDtmMethodPage& page, LONG profile,
                       const std::function<bool(const std::wstring&)>& mayOpen = {});

// A grouped write's outcome: the first negative result status, else the
// last one; a failed request or a missing result counts as failed.
DtmLib::StatusCode GroupWriteStatus(DtmLib::StatusCode answer, const DtmLib::ItemValueCollection& values,
                                    DtmLib::ItemResultCollection& results);

// Writes `values` in one request; on failure logs `failureLog` at error level
// and ends the method on the abort page with the status's text. The device
// answers each item on its own: `itemResults`, when given, receives them.
bool WriteGroupOrAbort(CVarnPDtmMethodPage& page, DtmLib::ItemValueCollection& values, const char* failureLog,
                       DtmLib::ItemResultCollection* itemResults = nullptr);

// Wizard variables: as text (the item-name variables; empty when never set
// or no text, logged), and the shared integer, float and set of
// MethodPageSteps.h, logged as "The wizard variable ..." (the pages serve
// two wizards).
std::wstring WizardText(DtmLib::DtmMethodPage& page, const std::wstring& name);
inline LONG WizardInt(DtmLib::DtmMethodPage& page, const std::wstring& name) {
  return IntVariableOf(page, name, nullptr);
}
inline float WizardFloat(DtmLib::DtmMethodPage& page, const std::wstring& name) {
  return FloatVariableOf(page, name, nullptr);
}
inline void SetWizardValue(DtmLib::DtmMethodPage& page, const std::wstring& name, const com::Variant& value) {
  SetVariable(page, name, value);
}

// A read result's value as an integer; false when it is none.
bool IntOfValue(const DtmLib::ItemValue& value, LONG& out);

}  // namespace dtmvarn::blockchoice
