// Small steps the device's generic method pages share: showing the page's
// message in one of its labels, turning a language text into the text a page
// shows, reading a block's mode until it reaches the one asked for, and
// naming the actual-mode item of the block whose target-mode item a page
// writes.
//
// Home thread: the frame's user-interface thread (the page's).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Item.h"
#include "device/pages/CVarnPDtmMethodPage.h"
#include "device/rules/BlockModes.h"
#include "platform/com/variant.h"

namespace dtmvarn {

// Page instance names the generic pages go to.
// The device feature that tells a write-locked device, and the page a method
// shows instead of its first page when the device is write-locked.
inline constexpr wchar_t kWriteLockFeature[] = L"IsWriteLock";
// The wizard variable that keeps a block's mode before a method takes it Out
// of Service (spelt as the methods have always spelt it).
inline constexpr wchar_t kOriginalModeVariable[] = L"OrigianlMode";
inline constexpr wchar_t kWriteLockMessagePage[] = L"DtmMethodMessage";
inline constexpr wchar_t kReturnToNormalCalPage[] = L"ReturnToNormalCal";
inline constexpr wchar_t kAbortSendMessagePage[] = L"AbortSendMessage";
inline constexpr wchar_t kAbortMessagePage[] = L"AbortMessage";

// The wizard variable (VT_INT) in which a method keeps the sensor transducer
// block's target mode as found, so that the mode choice of its way out
// proposes leaving the block as found (Out of Service when it was found so);
// a method that does not set it gets Auto proposed.
inline constexpr wchar_t kTransducerModeFoundVariable[] = L"TransducerModeFound";

// The item every mode page of the sensor transducer block writes and reads.
inline constexpr wchar_t kTransducerTargetMode[] = L"tb1_mode_blk_target";
inline constexpr wchar_t kTransducerActualMode[] = L"tb1_mode_blk_actual";

// Puts the page's message into the static label `labelId` (the label shows
// the text, or the language text when the message is a key). An empty message
// leaves the label's own key. False when the page has no such control.
bool ShowPageMessage(CVarnPDtmMethodPage& page, int labelId);

// The text a page shows for a language key that holds no arguments. A "%"
// in the language file must not be taken as a conversion: the text goes
// through the checked formatter with no argument, so anything that would
// take one is shown as written (and logged).
std::wstring PlainMethodText(CVarnPDtmMethodPage& page, const std::wstring& key);

// An item's name as the user reads it: its label in the DTM's language, or
// the item's own name where it has none.
std::wstring ItemLabelOf(CVarnPDtmMethodPage& page, const std::wstring& item);

// The actual-mode item of the block whose target-mode item is `targetItem`:
// the block prefix (the text before the first "_") and "_mode_blk_actual".
// "tb1_mode_blk_target" gives "tb1_mode_blk_actual". Empty for a name
// without a prefix.
std::wstring ActualModeItemOf(const std::wstring& targetItem);

// The start of a method that may not touch a write-locked device: reads the
// lock and, when it is on, ends the method on `lockPage`
// (EndOnStartCheckPage). True when the device is locked (the caller stops);
// nothing is read or written beyond the lock's items.
bool ShowWriteLockPage(DtmLib::DtmMethodWizard& wizard, const wchar_t* lockPage);

// The user chose the Exit of `page` (a choice page's Exit): the method ends
// as one the user ended (DtmMethodWizard::EndMethodAsChosen with
// "Method_Exit_Chosen_label"): the page it ends on opens with that sentence,
// never that the method is complete.
void EndAsExitChosen(CVarnPDtmMethodPage& page);

// A check at a method's start found the device not ready for it (write
// locked, simulation not allowed by its switch): the method ends with the
// device as found, as one the user ended (DtmMethodWizard::EndMethodAsChosen
// with the sentence of `page`, which says what to do first), on `page`. No
// step failed, so the method is not stopped, and no page it ends on calls it
// complete.
void EndOnStartCheckPage(DtmLib::DtmMethodWizard& wizard, const wchar_t* page);

// Reads `item` up to `tries` times back to back and stops as soon as its
// integer value equals `mode`. A failed read (status negative or with bit
// 0x04000000) or a value that does not convert counts as a try;
// `onFailedRead` is told each failed status. True when the mode was read.
bool ReadUntilMode(CVarnPDtmMethodPage& page, const std::wstring& item, LONG mode, int tries,
                   const std::function<void(DtmLib::StatusCode)>& onFailedRead);

// One read of the mode item `item` by a page that waits for its block to be
// Out of Service: 1 when it is, 0 when it is not (or the value is no mode),
// -1 after a failed read (a negative status; a warning bit alone still
// carries the mode), which logs "`where` ReadItem Failed" and ends the method
// on the abort page with "Abort_On_Builtin_Error_Label".
int ReadOutOfServiceOrAbort(CVarnPDtmMethodPage& page, const std::wstring& item, const char* where);

// The value check `write` makes, of the values one step of a method writes
// (`change`, judged as one change against the state it leaves; each value
// as its field gives it, before any conversion, so that a text the device
// could not hold is judged as typed): each refused value and why, in the
// check's order; none only when the check ran and took the change. Where
// the DTM object cannot be asked (none, or no type information to pack the
// change) or the check fails, the change is refused unjudged, as the pages
// have it.
std::vector<std::pair<std::wstring, std::wstring>> WriteCheckRefusals(DtmLib::DtmMethodWizard& wizard,
                                                                      const DtmLib::ItemValueCollection& change);

// A step's entries checked by WriteCheckRefusals before anything is written:
// true when the check takes them. Else each refused field of the page is
// marked invalid with why - the controls of each refused item, and the
// controls of `field` (the item the user typed the entry into, when it is not
// the item written, such as a local entry written to both sensors' offsets)
// -, a warning box names each refusal ("Label: reason"; with `field`, the
// field's label and the item it is written to: "2-wire offset (written to
// User 2w offset1): reason", and the entry counts as one value), Cancel is
// enabled and the page stays with the entries as typed: nothing of the step
// is written.
bool PassesWriteCheck(CVarnPDtmMethodPage& page, const DtmLib::ItemValueCollection& change,
                      const std::wstring& field = std::wstring());

// The block whose target-mode item is `targetItem` never followed the mode
// the method wrote there (a page gave up waiting for it): the method did not
// take it out of its mode, so no page says it returned to it
// (DtmMethodWizard::WroteOtherThan no longer counts the method's writes of
// that target).
void NoteModeNotFollowed(DtmLib::DtmMethodPage& page, const std::wstring& targetItem);

// Names the control `id` of the page: for a data control the item it shows,
// for a static label its key or text. Works before the page binds its
// controls (the data controls are bound by the names they then have).
// False when the page has no such control.
bool NameControl(CVarnPDtmMethodPage& page, int id, const std::wstring& name);

// An item value as an integer or a float; 0 when it is none, logged with
// the name of the wizard that asked (`wizard`).
LONG IntOfLogged(const DtmLib::ItemValue& value, const char* wizard);
float FloatOfLogged(const DtmLib::ItemValue& value, const char* wizard);

// The wizard variables of every method. Reading one as an integer or a float
// gives 0 for a variable never set or set to an empty value (silently, a
// method reads variables it may not have set yet) and 0 for one whose value
// does not convert, which is logged at error level as "`wizard`: the wizard
// variable <name> is no integer" (or "is no number"); with a null `wizard`
// the line starts "The wizard variable".
LONG IntVariableOf(DtmLib::DtmMethodPage& page, const std::wstring& name, const char* wizard);
float FloatVariableOf(DtmLib::DtmMethodPage& page, const std::wstring& name, const char* wizard);
void SetVariable(DtmLib::DtmMethodPage& page, const std::wstring& name, const com::Variant& value);
// Sets the variable to `value` as VT_INT (from a page, or from the wizard itself).
void SetIntVariable(DtmLib::DtmMethodPage& page, const std::wstring& name, LONG value);
void SetIntVariable(DtmLib::DtmMethodWizard& wizard, const std::wstring& name, LONG value);

// The status of a read of one item: the call's when it failed (negative),
// else the item's own.
DtmLib::StatusCode ItemReadStatus(DtmLib::StatusCode call, const DtmLib::ItemValueResult& result);

// Synchronous write or read of the page; a failed one (status negative or
// with bit 0x04000000, or no result) logs "`where` WriteItem Failed" or
// "`where` ReadItem Failed" with the item and the status, and answers false.
// `status`, when given, receives the status either way. The caller decides
// how the method ends.
bool WriteLogged(CVarnPDtmMethodPage& page, const char* where, const std::wstring& item, const com::Variant& value,
                 DtmLib::StatusCode* status = nullptr);
bool ReadLogged(CVarnPDtmMethodPage& page, const char* where, const std::wstring& item,
                DtmLib::ItemValueResult& result, DtmLib::StatusCode* status = nullptr);
// The same for a wizard, through its container: the status is the call's
// when it failed, else the item's own result; no container, or an answer
// without the item, is a failure. The read's result is kept when the answer
// named the item.
bool WriteLogged(DtmLib::DtmMethodWizard& wizard, const char* where, const std::wstring& item,
                 const com::Variant& value, DtmLib::StatusCode* status = nullptr);
bool ReadLogged(DtmLib::DtmMethodWizard& wizard, const char* where, const std::wstring& item,
                DtmLib::ItemValueResult& result, DtmLib::StatusCode* status = nullptr);

// A wizard's synchronous read of `item` through its container, kept as the
// low 8 bits of its integer value. A read that fails (no container, a
// refused call, a failed item status, no result, a value that is no integer)
// logs "`where` ReadItem Failed", ends the method on the abort page with
// "Abort_On_Builtin_Error_Label" and answers false.
bool ReadLowByteOrAbort(DtmLib::DtmMethodWizard& wizard, const wchar_t* item, LONG& value, const char* where);

// The language text of the entry `value` in the enumeration of `item` (the
// mode's name of a block mode item); empty when the item has no enumeration
// or the enumeration no such entry.
std::wstring EnumValueText(CVarnPDtmMethodPage& page, const std::wstring& item, LONG value);

// The text of the block mode `mode` of the mode item `item` as the user
// knows it: its name in the item's enumeration, else its number.
std::wstring ModeText(CVarnPDtmMethodPage& page, const std::wstring& item, LONG mode);

// What the device keeps when it refused a block's new target mode:
// "Block_Mode_Refused_label" with the target mode of `targetItem` read back
// ("?" when that read fails).
std::wstring RefusedModeText(CVarnPDtmMethodPage& page, const std::wstring& targetItem);

// Sets the message of the wizard's page `pageName` to an already composed
// text (shown as it stands); nothing when the wizard has no such page.
void SetPageText(CVarnPDtmMethodPage& page, const std::wstring& pageName, const std::wstring& text);

}  // namespace dtmvarn
