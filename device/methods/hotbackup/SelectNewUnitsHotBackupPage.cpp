#include "device/methods/hotbackup/SelectNewUnitsHotBackupPage.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/AIBlockHold.h"
#include "device/methods/generic/FoundValues.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/hotbackup/HotBackupSteps.h"
#include "platform/com/variant.h"

namespace dtmvarn {

BOOL SelectNewUnitsHotBackupPage::OnInitDialog() {
  RunGuarded("SelectNewUnitsHotBackupPage::OnInitDialog", [this] { NameControl(*this, kUnitsBox, _ProcessItem); });
  CVarnPDtmMethodPage::OnInitDialog();
  // The label takes its text once it is bound to the DTM object.
  RunGuarded("SelectNewUnitsHotBackupPage::OnInitDialog", [this] { ShowPageMessage(*this, kMessageLabel); });
  return TRUE;
}

void SelectNewUnitsHotBackupPage::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  EnablePageButton(kOkButtonId, TRUE);
  CVarnPDtmMethodPage::ProcessReadResponse(results);
}

int SelectNewUnitsHotBackupPage::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectNewUnitsHotBackupPage::HandleOKBtnClick");
  com::Variant units = com::Variant::Int(0);
  if (GetDtmControlValue(_ProcessItem, units) == 0) {
    DTM_LOG_ERROR("SelectNewUnitsHotBackupPage::HandleOKBtnClick no control for " << DtmLib::WStringToString(_ProcessItem));
    return 0;
  }
  SetWizardVariable(DtmLib::ItemValue(_ProcessItem, units.raw()));
  constexpr char kWhere[] = "SelectNewUnitsHotBackupPage::HandleOKBtnClick";
  if (!HoldFoundValues(*this, kWhere, {_ProcessItem}, hotbackup::kPutBackPage)) return 0;
  DtmLib::StatusCode status = 0;
  if (!hotbackup::WriteLogged(*this, kWhere, _ProcessItem, units, &status)) {
    // The units go back unless the device kept those found; the rest goes back as found.
    ReleaseFoundValue(*this, _ProcessItem, status);
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  hotbackup::SetIntVariable(*this, kAIUnitsWrittenVariable, 1);
  // The configuration is complete: what is left is the blocks' return to their modes.
  hotbackup::KeepConfiguration(*this, _ProcessItem);
  ActivatePage(hotbackup::kReturnBlockToAutoPage);
  return 0;
}

}  // namespace dtmvarn
