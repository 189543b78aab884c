// SelectBlockTagToBeDisplayed (9638): one button per block tag; Next holds
// the entry as found (display::HoldEntry), writes the block's profile to the
// entry's block type until the device reads it back and opens the block's
// parameter page; the parameter pages go on to "CustomUnitsAndTags". A block
// without a parameter page, or whose profile cannot be read, writes nothing
// and the page stays.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/spm/BlockChoiceSteps.h"
#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class SelectBlockTagToBeDisplayed : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SelectBlockTagToBeDisplayed)

 public:
  static constexpr UINT kTemplateId = 9638;

  SelectBlockTagToBeDisplayed() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;

  blockchoice::ButtonBlocks _ButtonBlocks;

 private:
  // A block the method cannot go on with leaves the choice open: another
  // block, or Cancel (which Next disabled).
  void StayOnPage();
};

// For a profile a parameter page exists for: writes it to the entry's block
// type and opens that page (true; also when the method ended on the abort
// page). Any other profile does nothing (false).
bool ActivateDisplayParameterPage(CVarnPDtmMethodPage* page, LONG profile);

}  // namespace dtmvarn
