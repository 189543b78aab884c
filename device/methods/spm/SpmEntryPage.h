// SpmEntryPage: the entry pages of the SPM set-up on template 9547. The
// entered value is converted and checked against the page's rule, then kept
// as the wizard variable of its processItem (or, on the high-variation pages,
// written). An entry that is no number brings the valid-data warning and the
// page stays; one outside its range opens the page's invalid-value page (the
// channel's number from "dply" follows where the rule is per channel); one
// `write` would refuse for the processItem (PassesWriteCheck) is refused on
// the page with why. The
// entry field is never written by the framework's write of edited values.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include <limits>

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
  // How the page converts and checks its entry.
  struct Rule {
    VARTYPE type;     // VT_UI4 or VT_R4
    double low;       // inclusive
    double high;      // inclusive
    const wchar_t* invalidPage;  // the channel's number follows where `perChannel`
    bool perChannel;
    const char* name;
  };
  // No upper bound.
  static constexpr double kNoLimit = std::numeric_limits<double>::infinity();

  virtual Rule GetRule() const = 0;
  virtual const wchar_t* UnitText() const { return L"%"; }
  // The checked value: kept by default, written by the high-variation pages.
  virtual void TakeValue(const com::Variant& value);
};

}  // namespace dtmvarn
