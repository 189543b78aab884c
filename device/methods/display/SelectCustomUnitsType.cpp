/*
 * Takes the units type for the entry and decides whether custom units must still be entered. The
 * type is stored in the wizard first, then either the units page opens or the entry is written and
 * enabled at once.
 */
#include "device/methods/display/SelectCustomUnitsType.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/display/DisplaySteps.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace blockchoice;

IMPLEMENT_DYNCREATE(SelectCustomUnitsType, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(SelectCustomUnitsType, static_cast<std::int32_t>(SelectCustomUnitsType::kTemplateId))

BOOL SelectCustomUnitsType::OnInitDialog() {
  RunGuarded("SelectCustomUnitsType::OnInitDialog",
             [this] { NameControl(*this, kUnitsBox, WizardText(*this, display::kUnitsTypeVariable)); });
  DtmLib::DtmPropertyPage::OnInitDialog();
  return TRUE;
}

BOOL SelectCustomUnitsType::OnSetActive() {
  RunGuarded("SelectCustomUnitsType::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return CVarnPDtmMethodPage::OnSetActive();
}

int SelectCustomUnitsType::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectCustomUnitsType::HandleOKBtnClick");
  const std::wstring item = WizardText(*this, display::kUnitsTypeVariable);
  com::Variant unitsType = com::Variant::Int(0);
  if (GetDtmControlValue(item, unitsType) == 0) return 0;
  // Narrowed to one byte because the comparison below reads bVal, which is valid only for VT_UI1.
  if (FAILED(unitsType.ChangeType(VT_UI1))) {
    DTM_LOG_ERROR("SelectCustomUnitsType::HandleOKBtnClick VariantChangeType Failed");
    // The user may choose again, or cancel.
    EnablePageButton(kCancelButtonId, _EnableCancel);
    return 0;
  }
  // Has to happen before the branch: EnterCustomUnits fetches the type from this variable for its
  // own write.
  SetWizardValue(*this, item, unitsType);
  if (unitsType.raw().bVal == display::kUnitsTypeCustom) {
    ActivatePage(L"EnterCustomUnits");
    return 0;
  }
  // Types other than 2 need no units text, so it is written empty. With entry 1 and type 1 the
  // group is type 1, the tag entered before, or empty text, and empty units.
  display::WriteEntryAndEnable(*this, unitsType, com::Variant::Str(L""),
                      "SelectCustomUnitsType::HandleOKBtnClick WriteItems Failed");
  return 0;
}

}  // namespace dtmvarn
