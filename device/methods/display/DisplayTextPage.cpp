/*
 * Binds one text box to an item that the derived page picks through ItemVariable. The wizard
 * variable must hold the item's name before the dialog is initialised.
 */
#include "device/methods/display/DisplayTextPage.h"

#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/spm/BlockChoiceSteps.h"

namespace dtmvarn {

using namespace blockchoice;

// Abstract, because ItemVariable is pure virtual: only derived pages can be created dynamically.
IMPLEMENT_DYNAMIC(DisplayTextPage, CVarnPDtmMethodPage)

BOOL DisplayTextPage::OnInitDialog() {
  RunGuarded("DisplayTextPage::OnInitDialog",
             [this] { NameControl(*this, kEntryBox, EntryItem()); });
  DtmLib::DtmPropertyPage::OnInitDialog();
  return TRUE;
}

BOOL DisplayTextPage::OnSetActive() {
  RunGuarded("DisplayTextPage::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return CVarnPDtmMethodPage::OnSetActive();
}

DtmLib::StatusCode DisplayTextPage::WriteHotItems(DtmLib::ItemResultCollection&) { return 0; }

std::wstring DisplayTextPage::EntryItem() { return WizardText(*this, ItemVariable()); }

}  // namespace dtmvarn
