/*
 * Asks what to do with an entry that is already on. Exit ends the method, overwrite moves on
 * without writing, and disable writes the entry's selection item from this page. The entry is
 * known here only by the bit stored when it was chosen, so the disable path first works the entry
 * number out again.
 */
#include "device/methods/display/TheDisplayAlreadyConfigured.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/display/DisplaySteps.h"
#include "device/methods/generic/MessagePages.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace blockchoice;

IMPLEMENT_DYNCREATE(TheDisplayAlreadyConfigured, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(TheDisplayAlreadyConfigured, static_cast<std::int32_t>(TheDisplayAlreadyConfigured::kTemplateId))

BOOL TheDisplayAlreadyConfigured::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  // The ids 3137 to 3140 span all three radios; overwrite is preselected.
  CheckRadioButton(kDisableRadio, kOverwriteRadio, kOverwriteRadio);
  return TRUE;
}

BOOL TheDisplayAlreadyConfigured::OnSetActive() {
  RunGuarded("TheDisplayAlreadyConfigured::OnSetActive",
             [this] { NameControl(*this, kMessageLabel, L"TheDisplayAlreadyConfigured_label"); });
  return CVarnPDtmMethodPage::OnSetActive();
}

int TheDisplayAlreadyConfigured::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("TheDisplayAlreadyConfigured::HandleOKBtnClick");
  if (IsDlgButtonChecked(kExitRadio) == BST_CHECKED) {
    // The user's own choice, with nothing written yet: the method ends with the display as found, not stopped.
    if (DtmLib::DtmMethodWizard* wizard = Wizard()) {
      // Ending through the wizard keeps this apart from a stop; without a wizard only the plain
      // abort message is left.
      EndWithDeviceAsFound(*wizard, L"Exiting_without_configuring_the_display_label");
    } else {
      ShowAbortMessage(L"Exiting_without_configuring_the_display_label");
    }
    return 0;
  }
  // Exit is already handled, so whatever is not disable counts as overwrite and follows the page's
  // configured next page.
  if (IsDlgButtonChecked(kDisableRadio) != BST_CHECKED) {
    ActivatePage(_NextPage);
    return 0;
  }
  const LONG bit = WizardInt(*this, display::kNewBitVariable);
  LONG entry = 0;
  // Reverses BitOf by trying each entry: bit 4 matches candidate 3. A bit of 0, or a combined
  // value such as 3, matches none and leaves entry at 0, which stops the method before a wrong
  // item name is built.
  for (LONG candidate = 1; candidate <= 4; ++candidate)
    if (display::BitOf(candidate) == bit) entry = candidate;
  if (entry == 0) {
    DTM_LOG_ERROR("TheDisplayAlreadyConfigured::HandleOKBtnClick no display entry for bit " << bit);
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  // The entry's own bit item: its write clears that bit of the mask alone.
  const LONG value = WizardInt(*this, display::kOldSelectionVariable) & ~bit;
  DtmLib::ItemResult written;
  const DtmLib::StatusCode status =
      WriteItem(display::EntryItem(L"tb2_display_param_sel_", entry), com::Variant::Int(value).raw(), written);
  // The success page may open only once the status counts as written; otherwise the device's
  // status is shown on the abort path.
  if (!DtmLib::IsWrittenStatus(status)) {
    DTM_LOG_ERROR("TheDisplayAlreadyConfigured::HandleOKBtnClick WriteItem Failed StatusCode : " << status);
    ShowAbortErrorCode(status);
    return 0;
  }
  ActivatePage(L"ConfigurationSuccessfullyRemoved");
  return 0;
}

}  // namespace dtmvarn
