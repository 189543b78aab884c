/*
 * Handles the choice of a master reset type and decides how it reaches the device. The first read
 * response enables Next; Next converts the chosen value, then either hands it to the confirmation
 * page or writes it here and moves on.
 */
#include "device/methods/reset/SelectMRType.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "device/methods/reset/ResetSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SelectMRType, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(SelectMRType, static_cast<std::int32_t>(SelectMRType::kTemplateId))

void SelectMRType::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  EnablePageButton(kOkButtonId, TRUE);
  DtmLib::DtmUIBase::ProcessReadResponse(results);
}

DtmLib::StatusCode SelectMRType::WriteHotItems(DtmLib::ItemResultCollection&) {
  // The page writes the chosen type itself (and type 11 only after its confirmation).
  return 0;
}

int SelectMRType::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectMRType::HandleOKBtnClick");
  com::Variant value;
  if (GetDtmControlValue(kRestartItem, value) != 1) {
    DTM_LOG_ERROR("SelectMRType::HandleOKBtnClick GetDtmControlValue Failed");
    return 0;
  }
  // Converts in place and fails outside 0 to 65535: the text "11" becomes 11, while 70000
  // overflows and leaves the page as it is.
  if (FAILED(VariantChangeType(value.get(), value.get(), 0, VT_UI2))) {
    DTM_LOG_ERROR("SelectMRType::HandleOKBtnClick VariantChangeType failed ");
    return 0;
  }
  _ResetValue = value.raw().uiVal;
  if (_ResetValue == kConfirmedResetType) {
    SetWizardVariable(DtmLib::ItemValue(kResetValueVariable, com::Variant::Uint(kConfirmedResetType).raw()));
    ActivatePage(kSelectMRTypeonePage);
    return 0;
  }
  // The reset is noted only after a successful write, and before the page changes.
  if (WriteOrShowError(*this, kRestartItem, com::Variant::Uint(_ResetValue), "SelectMRType::HandleOKBtnClick")) {
    NoteResetSent(*this, _ResetValue);
    ActivatePage(kSendingResetRequestPage);
  }
  return 0;
}

}  // namespace dtmvarn
