/*
 * Lets the user pick the block a display entry shows, and opens that block's parameter page. The
 * button map built when the page becomes active turns the checked button into a row, and the row
 * into a profile. Checks that can refuse a block come before the hold and the write, so a refusal
 * leaves the entry untouched.
 */
#include "device/methods/display/SelectBlockTagToBeDisplayed.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/display/DisplaySteps.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace blockchoice;

IMPLEMENT_DYNCREATE(SelectBlockTagToBeDisplayed, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(SelectBlockTagToBeDisplayed, static_cast<std::int32_t>(SelectBlockTagToBeDisplayed::kTemplateId))

BOOL SelectBlockTagToBeDisplayed::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  CheckTransducerButton(*this);
  return TRUE;
}

BOOL SelectBlockTagToBeDisplayed::OnSetActive() {
  RunGuarded("SelectBlockTagToBeDisplayed::OnSetActive", [this] { ShowPageMessage(*this, kBlockTagLabel); });
  // Next resolves the checked button through this map, so it has to be filled before the user can
  // choose.
  _ButtonBlocks = ShowBlockTags(*this);
  return CVarnPDtmMethodPage::OnSetActive();
}

int SelectBlockTagToBeDisplayed::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectBlockTagToBeDisplayed::HandleOKBtnClick");
  const std::wstring typeItem = WizardText(*this, kTypeItemVariable);
  std::size_t row = 0;
  if (!CheckedBlock(*this, _ButtonBlocks, row)) {
    StayOnPage();
    return 0;
  }
  constexpr char kWhere[] = "SelectBlockTagToBeDisplayed::HandleOKBtnClick";
  // Row 0 is the transducer: its profile is a constant, so no block is read, and it goes to a page
  // of its own.
  if (row == 0) {
    if (!display::HoldEntry(*this, kWhere)) return 0;
    if (WriteBlockTypeOrAbort(typeItem, *this, kTransducerProfile)) ActivatePage(display::kTransducerPage);
    return 0;
  }
  LONG number = 0;
  if (!ReadChosenBlock(*this, row, number, kWhere)) {
    StayOnPage();
    return 0;
  }
  // The transducer profile is accepted through row 0 alone; from another row it counts as a block
  // without a page.
  if (ParameterPageOf(number) == nullptr || number == kTransducerProfile) {
    DTM_LOG_ERROR(kWhere << " no parameter page for profile " << number);
    StayOnPage();
    return 0;
  }
  // The entry is written from here on.
  if (!display::HoldEntry(*this, kWhere)) return 0;
  // The result can be ignored, as the profile was checked above.
  ActivateDisplayParameterPage(this, number);
  return 0;
}

void SelectBlockTagToBeDisplayed::StayOnPage() { EnablePageButton(kCancelButtonId, _EnableCancel); }

bool ActivateDisplayParameterPage(CVarnPDtmMethodPage* page, LONG profile) {
  return page != nullptr && OpenParameterPage(*page, profile);
}

}  // namespace dtmvarn
