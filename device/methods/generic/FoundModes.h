// FoundModes: the one way every method leaves a block it took out of the
// mode it was found in. The block goes back to that mode when the device
// takes it back; a device that does not take it back (a transducer block
// found with a Manual target it does not permit, an AI block found in
// Cascade) gets Auto, the mode every block takes, and the page the method
// ends on says so - whichever way out was taken, and also when the method
// went through its steps. The found mode is a found value the device did not
// take back, so such a method does not end as complete and the command that
// ran it fails. A block the method never took out of its found mode is left
// alone: nothing is written, and nothing says it returned.
//
// The found mode goes back by the put-back rule of every found value
// (FoundValues.h: nothing is written while the device holds it, and a value
// written is read back); the put-back of a held target-mode item follows
// this rule too (PutBackFoundValue).
//
// The sensor transducer block's found target is the wizard variable
// "TransducerModeFound" (set by each method that takes the block out of
// service when it reads the block's mode at its start). A block found in
// Auto or Out of Service keeps the methods' own handling (a return to Auto,
// or no return); the steps below serve the other modes.
//
// Home thread: the frame's user-interface thread (the wizard's).
#pragma once

#include <optional>
#include <string>

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

// Where a block was left.
enum class ModeReturn {
  kUntouched,  // no page took it out of its found mode: nothing written
  kFoundMode,  // back in the mode it was found in
  kAuto,       // the device did not take the found mode back: in Auto
  kNeither,    // the device took neither back
};

// True for a block's target-mode item ("tb1_mode_blk_target").
bool IsTargetModeItem(const std::wstring& item);

// Puts the block whose target-mode item is `target` back in `found` by the
// put-back rule, else in Auto (never kUntouched). The page the method ends on
// names a block put in Auto instead and one left in neither (ModeLeftText),
// as a note of what stays (DtmMethodWizard::NoteLastingText, under the
// block's ModeLeftTopic). Failures are logged under `where`.
ModeReturn ReturnBlockToFoundMode(DtmLib::DtmMethodWizard& wizard, const char* where, const std::wstring& target,
                                  LONG found);

// A write that was to return the block whose target-mode item is `target`
// to Auto (the mode it was found in) was refused or went unanswered, after a
// page of the method took the block out of Auto: every page the method ends
// on says that the block could not be returned to Auto mode
// ("Block_Not_Returned_To_Auto_label", a lasting note under the block's
// ModeLeftTopic), and the found mode is a value the device did not take
// back. Nothing for a block no page took out of Auto.
void NoteNotReturnedToAuto(DtmLib::DtmMethodWizard& wizard, const std::wstring& target);

// The sentence of where the block was left: "Block_Stays_In_Found_Mode_label",
// "Block_Returned_To_Found_Mode_label", "Block_Auto_Not_Found_Mode_label" or
// "Block_Found_Mode_Not_Returned_label", with the block's name and the found
// mode's name.
std::wstring ModeLeftText(DtmLib::DtmMethodWizard& wizard, const std::wstring& target, LONG found, ModeReturn left);
// "Block_Mode_Now_label": the method leaves the block in `mode`, which it
// gave the block and the block follows.
std::wstring ModeNowText(DtmLib::DtmMethodWizard& wizard, const std::wstring& target, LONG mode);
// The page wrote Auto to `target`, a block a page of the method took out of
// Auto: every page the method ends on says it leaves the block in Auto mode
// (a lasting note under the block's ModeLeftTopic). Nothing for a block no
// page took out of Auto.
void NoteLeftInAuto(DtmLib::DtmMethodPage& page, const std::wstring& target);
// The topic of the end page's note of the mode a block was left in (the
// transducer block's is the one its mode choice notes under).
std::wstring ModeLeftTopic(const std::wstring& target);

// The block as the user knows it ("the sensor transducer block", "AI block
// 2"): the language text "<target>_block_label", else the item's name.
std::wstring BlockNameOf(DtmLib::DtmMethodWizard& wizard, const std::wstring& target);
// The block mode `mode` of the mode item `item` as the user knows it
// ("Manual"): its name in the item's enumeration, else its number.
std::wstring ModeNameOf(DtmLib::DtmMethodWizard& wizard, const std::wstring& item, LONG mode);

// True when a method that took a block found in `found` out of service
// gives it back at its end: any known mode but Out of Service (Auto goes back
// to Auto, another mode by the rule above).
bool GoesBackAtEnd(LONG found);

// The sensor transducer block's found target ("TransducerModeFound") when
// it is neither Auto nor Out of Service (nor unknown): a way out returns the
// block by ReturnTransducerToFoundMode instead of writing Auto.
std::optional<LONG> TransducerFoundInOtherMode(DtmLib::DtmMethodPage& page);

// Notes the sensor transducer block's found target for the ways out.
void NoteTransducerModeFound(DtmLib::DtmMethodWizard& wizard, LONG found);

// The way out of the sensor transducer block found in `found` (see
// TransducerFoundInOtherMode): kUntouched (nothing noted) when no page of the
// method took it out of that mode - its target, read, is written back only
// where the device holds another one (a target the block never followed),
// kNeither where the device does not take it back; else
// ReturnBlockToFoundMode, and a block back in its found mode is named on the
// method's last page as well.
ModeReturn ReturnTransducerToFoundMode(CVarnPDtmMethodPage& page, const char* where, LONG found);

}  // namespace dtmvarn
