// SpmEntryPage: the entry pages of the SPM set-up on template 9547. The
// entered value is converted to the page's type, then kept as the wizard
// variable of its processItem (or, on the high-variation pages, written). An
// entry that is no number brings the valid-data warning and the page stays;
// the one verdict on a number is the one `write` gives for the processItem
// (PassesWriteCheck: the item's range and validators), and a value it
// refuses is refused on the page, naming the field and why: the page takes
// exactly the range its message states, which is the item's. The entry field
// is never written by the framework's write of edited values.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/generic/EntryPages.h"

namespace dtmvarn {

class SpmEntryPage : public MethodTextBoxNoUnit {
  DECLARE_DYNAMIC(SpmEntryPage)

 public:
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  // Without a configured unit item, names the unit label 2110 with the
  // page's unit text ("%", "min" for the cycle); template 9547 has no such
  // label, so nothing changes there.
  void SetDefaultUnitLabel();

 protected:
  // How the page converts its entry.
  struct Rule {
    VARTYPE type;  // VT_UI4 or VT_R4
    const char* name;
  };

  virtual Rule GetRule() const = 0;
  virtual const wchar_t* UnitText() const { return L"%"; }
  // The checked value: kept by default, written by the high-variation pages.
  virtual void TakeValue(const com::Variant& value);
};

}  // namespace dtmvarn
