// FoundValues: what a method found in the device before it first changed
// it, held until the user has confirmed the change, so that every way out
// before that - Cancel, an abort page after a failure, a method given up -
// writes it back and leaves the device as the user found it.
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
// wizard's undo) and shows its configured message, or, when the device did
// not take a value back, "Values_Not_Put_Back_label" naming them. When it is
// the last abort method it is the method's last page (Finish); otherwise
// Next runs the next abort method. A wizard registers it as the first abort
// method with HoldFoundValues, so that the values go back before a mode
// page returns the block to service.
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

class FoundValues {
 public:
  // Reads each item not held yet through the wizard's container and holds
  // its value. False when a read failed (logged under `where`): the items
  // read before stay held, and the caller ends the method before it writes.
  bool Hold(DtmLib::DtmMethodWizard& wizard, const char* where, const std::vector<std::wstring>& items);
  // The device refused the write of `item`: it keeps the value found.
  void Release(const std::wstring& item);
  bool Holds(const std::wstring& item) const;
  bool Empty() const { return _Held.empty(); }

  // Writes every held value the device no longer has back, the last held
  // first, each on its own (one the device does not take keeps none of the
  // others from going back; it is logged under `where` and noted). Nothing is
  // held afterwards.
  void PutBack(DtmLib::DtmMethodWizard& wizard, const char* where);
  // The user's change is complete: nothing is to be put back.
  void Forget() { _Held.clear(); }
  // A value the wizard puts back its own way (a block's mode) did not go back.
  void NoteNotPutBack(const std::wstring& item) { _NotPutBack.push_back(item); }

  // The items the put-backs so far did not write back (empty: every value
  // went back, or none was held).
  const std::vector<std::wstring>& NotPutBack() const { return _NotPutBack; }

 private:
  struct Held {
    std::wstring item;
    com::Variant value;
  };
  std::vector<Held> _Held;  // in the order held
  std::vector<std::wstring> _NotPutBack;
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
// The device refused the page's write of `item`: it is not put back.
void ReleaseFoundValue(CVarnPDtmMethodPage& page, const std::wstring& item);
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
};

}  // namespace dtmvarn
