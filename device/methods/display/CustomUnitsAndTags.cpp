/*
 * Asks whether a display entry gets a custom tag and units, and either opens the tag page or
 * writes the automatic settings and enables the entry.
 */
#include "device/methods/display/CustomUnitsAndTags.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/display/DisplaySteps.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace blockchoice;

IMPLEMENT_DYNCREATE(CustomUnitsAndTags, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(CustomUnitsAndTags, static_cast<std::int32_t>(CustomUnitsAndTags::kTemplateId))

BOOL CustomUnitsAndTags::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  // Preselected when the dialog is created, not on each activation, so a later choice is not reset
  // here.
  CheckRadioButton(kYesRadio, kNoRadio, kYesRadio);
  return TRUE;
}

BOOL CustomUnitsAndTags::OnSetActive() {
  SetDlgItemText(kYesRadio, L"Yes");
  SetDlgItemText(kNoRadio, L"No");
  RunGuarded("CustomUnitsAndTags::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return CVarnPDtmMethodPage::OnSetActive();
}

int CustomUnitsAndTags::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("CustomUnitsAndTags::HandleOKBtnClick");
  if (IsDlgButtonChecked(kNoRadio) != BST_CHECKED) {
    ActivatePage(L"EnterCustomTag");
    return 0;
  }
  DtmLib::ItemValueCollection values;
  // The wizard variables hold the names of the entry's items, not their values, so they must be
  // filled before this page.
  values.Add(DtmLib::ItemValue(WizardText(*this, display::kUnitsTypeVariable), com::Variant::Int(display::kUnitsTypeAuto).raw()));
  values.Add(DtmLib::ItemValue(WizardText(*this, display::kTagVariable), com::Variant::Str(L"").raw()));
  values.Add(DtmLib::ItemValue(WizardText(*this, display::kUnitsVariable), com::Variant::Str(L"").raw()));
  // The entry is enabled only after its settings are written, so a refused write never switches it
  // on.
  if (!WriteGroupOrAbort(*this, values, "CustomUnitsAndTags::HandleOKBtnClick WriteItems Failed")) return 0;
  display::EnableEntry(*this);
  return 0;
}

}  // namespace dtmvarn
