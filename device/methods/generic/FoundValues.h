// FoundValues: the one way every method puts the device back as it found
// it. A method holds what it found in the device before it first changes it,
// until the user has confirmed the change, so that every way out before that
// - Cancel, an abort page after a failure, a method given up - leaves the
// device as the user found it.
//
// The rule, for every held value: read what the device holds now; when it
// still holds the value found (a write it refused, an item the method did
// not get to), write nothing; otherwise write the found value back and read
// it again. A value the device does not hold as found afterwards (the write
// refused, or not kept) is noted: the put-back page names it
// ("Values_Not_Put_Back_label"), and so does the page the method ends on
// (DtmMethodWizard::NoteEndingText), with every value not taken back so far;
// the method's outcome holds it for the frame (DtmMethodWizard::NoteNotTakenBack).
//
// The wizard owns one FoundValues and makes it reachable for its pages
// (HoldsFoundValues); its undo (MethodUndo) puts the values back. A page
// holds an item's value right before its first write of that item (a value
// held already is kept: it is what the device had before the method), lets
// an item go again when the device refused the write (the device still has
// the value found), and forgets everything once the user's change is
// complete (what the user confirmed stays).
//
// FoundValuesPutBack (8251, label 2028): the page on the abort path that
// tells the user. On activation it puts back what is still held (through the
// wizard's undo) and shows its message (the configured one, or its class's
// own), or, when the device did not take a value back, the values not put
// back. When it is the last abort method it is the method's last page
// (Finish), unless its class goes on to the end page, and then says first
// how the method ended (DtmMethodWizard::EarlyEndText: cancelled, stopped),
// so its message must not say how to close the method; otherwise Next runs
// the next abort method. A wizard registers it as the first abort method
// with HoldFoundValues, so that the values go back before a mode page
// returns the block to service.
//
// Home thread: the frame's user-interface thread (the wizard's).
#pragma once

#include <string>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/generic/MessagePages.h"
#include "device/pages/MethodUndo.h"
#include "platform/com/variant.h"

namespace dtmvarn {

// The one rule for one value: `item` is left alone when the device holds
// `found`, else `found` is written and read back. True when the device holds
// `found` afterwards; a value not put back is logged under `where`. A
// block's target mode that the device does not take back leaves the block
// in Auto instead (FoundModes.h, ReturnBlockToFoundMode); it is not put back
// all the same.
bool PutBackFoundValue(DtmLib::DtmMethodWizard& wizard, const char* where, const std::wstring& item,
                       const com::Variant& found);
// The rule alone, for any item.
bool PutBackValueAsFound(DtmLib::DtmMethodWizard& wizard, const char* where, const std::wstring& item,
                         const com::Variant& found);

// "Values_Not_Put_Back_label" naming `items` as the user knows them (an
// item's own put-back name, "<item>_put_back_label", else its label, else
// its name); empty for no items.
std::wstring NotPutBackText(DtmLib::DtmMethodWizard& wizard, const std::vector<std::wstring>& items);

// An item as the user knows it, as the put-back texts name it: its own
// put-back name ("the target mode of the sensor transducer block"), else its
// label, else its name.
std::wstring ValueNameForUser(DtmLib::DtmMethodWizard& wizard, const std::wstring& item);

class FoundValues {
 public:
  // Reads each item not held yet through the wizard's container and holds
  // its value. False when a read failed (logged under `where`): the items
  // read before stay held, and the caller ends the method before it writes.
  bool Hold(DtmLib::DtmMethodWizard& wizard, const char* where, const std::vector<std::wstring>& items);
  // `item` is not to be put back: the device refused the write (it keeps
  // the value found), or the user's change of it is complete (it stays).
  void Release(const std::wstring& item);
  // Holds `value` as what a put-back of `item` gives back, in place of what
  // was held (or as the first value held): after a step the device cannot
  // undo - a trim point taken replaces the calibration the sensor had - the
  // way back leads to `value`.
  void HoldAs(const std::wstring& item, const com::Variant& value);
  bool Holds(const std::wstring& item) const;
  // The value held for `item`; false when none is held.
  bool HeldValue(const std::wstring& item, com::Variant& value) const;
  bool Empty() const { return _Held.empty(); }
  // A value was held at some time: the method went on to write what it held.
  bool EverHeld() const { return _EverHeld; }

  // Puts every held value back by the rule (PutBackFoundValue), the last
  // held first, each on its own (one the device does not take keeps none of
  // the others from going back). Nothing is held afterwards; each value not
  // put back is noted (see NoteNotPutBack).
  void PutBack(DtmLib::DtmMethodWizard& wizard, const char* where);
  // PutBack, and then, for each block target of `targets` that was held and
  // went back, a lasting note of where the block is left: back in the mode
  // it was found in where the method wrote another, else (only where
  // `noteUntouched`) untouched in it. A target not put back is named by the
  // put-back itself.
  void PutBackNotingBlocks(DtmLib::DtmMethodWizard& wizard, const char* where,
                           const std::vector<std::wstring>& targets, bool noteUntouched);
  // Puts back the held value of `item` alone by the rule (PutBackFoundValue)
  // and lets it go; true when the device holds it afterwards, or when
  // nothing was held. It notes nothing: the caller names a value not put
  // back, with NoteNotPutBack or in words of its own.
  bool PutBackOne(DtmLib::DtmMethodWizard& wizard, const char* where, const std::wstring& item);
  // The user's change is complete: nothing is to be put back.
  void Forget() { _Held.clear(); }
  // A value the wizard put back its own way by the same rule (a block's
  // mode) is not held as found: it is named with the others, on the
  // put-back page and on the method's last page.
  void NoteNotPutBack(DtmLib::DtmMethodWizard& wizard, const std::wstring& item);

  // The items the put-backs so far did not take back (empty: every value
  // went back, or none was held).
  const std::vector<std::wstring>& NotPutBack() const { return _NotPutBack; }

 private:
  struct Held {
    std::wstring item;
    com::Variant value;
  };
  std::vector<Held> _Held;  // in the order held
  std::vector<std::wstring> _NotPutBack;
  bool _EverHeld = false;
};

// A wizard that holds found values; its MethodUndo puts them back.
class HoldsFoundValues : public MethodUndo {
 public:
  virtual FoundValues& Found() = 0;
};

// The found values of the page's wizard, or null when it keeps none.
FoundValues* FoundValuesOf(DtmLib::DtmMethodPage& page);

// Before the page's first write of `items`: holds their values and makes
// `putBackPage` the first abort method (once). False when a value could not
// be read: nothing is written then, and the method has ended on the abort
// page with "Abort_On_Builtin_Error_Label".
bool HoldFoundValues(CVarnPDtmMethodPage& page, const char* where, const std::vector<std::wstring>& items,
                     const wchar_t* putBackPage);
// The page's write of `item` failed with `writeStatus`: when the device kept
// its value (DtmLib::IsKeptStatus: it refused the value, or nothing was sent)
// the item is not put back. A write that may have changed it (no answer in
// time, ...) keeps it held: the way back checks it and puts it back.
void ReleaseFoundValue(CVarnPDtmMethodPage& page, const std::wstring& item, DtmLib::StatusCode writeStatus);
// For a page that asks for another value when the device refuses one: true
// when the device kept its value (`item` is let go as above, and the page
// asks again); false when the write may have changed it: the method has
// stopped on the abort page with "Abort_On_Builtin_Error_Label", and its way
// back checks `item` and puts it back.
bool ReleaseKeptValueOrStop(CVarnPDtmMethodPage& page, const std::wstring& item, DtmLib::StatusCode writeStatus);
// The user's change is complete: what was held stays as written, and
// `putBackPage` leaves the abort methods.
void ForgetFoundValues(CVarnPDtmMethodPage& page, const wchar_t* putBackPage);

class FoundValuesPutBack : public DtmMethodMessage {
  DECLARE_DYNCREATE(FoundValuesPutBack)

 public:
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;

 protected:
  // After Next has started the next abort method (now the active page).
  virtual void OnAbortPathGoesOn() {}
  // The text when every value went back (null: the configured message),
  // and the note it leaves for the method's last page (null: none).
  virtual const wchar_t* AllPutBackKey() const { return nullptr; }
  virtual const wchar_t* AllPutBackEndingKey() const { return nullptr; }
  // True: as the last abort method the page ends the method (Finish);
  // false: its Next goes on to the page the abort path ends on.
  virtual bool EndsMethodHere() const { return true; }
};

}  // namespace dtmvarn
