/*
 * Takes the AI block chosen by the search out of service. Next turns "target_block" into an index,
 * reads the block's target mode, overwrites it with Out of Service, hands the found mode to the
 * wizard and goes on to the wait page. Each failed read or write goes to the abort page instead,
 * and the steps after it are not run.
 */
#include "device/methods/hotbackup/PutAIBlockOOSHotBackup.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/generic/AIBlockHold.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/hotbackup/ConfigureHotBackupWizard.h"
#include "device/methods/hotbackup/HotBackupSteps.h"
#include "device/pages/PageRegistry.h"
#include "device/rules/BlockModes.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(PutAIBlockOOSHotBackup, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(PutAIBlockOOSHotBackup, static_cast<std::int32_t>(PutAIBlockOOSHotBackup::kTemplateId))

BOOL PutAIBlockOOSHotBackup::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("PutAIBlockOOSHotBackup::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return result;
}

int PutAIBlockOOSHotBackup::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("PutAIBlockOOSHotBackup::HandleOKBtnClick");
  constexpr char kWhere[] = "PutAIBlockOOSHotBackup::HandleOKBtnClick";
  const int index = hotbackup::BlockIndexOf(hotbackup::IntVariable(*this, hotbackup::kTargetBlock));
  // The mode the block is found in is the one every way out gives back.
  DtmLib::ItemValueResult found;
  if (!hotbackup::ReadLogged(*this, kWhere, hotbackup::kModeItems[index], found)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  // The found mode has to be read before this write, which goes to the same item and replaces it.
  if (!hotbackup::WriteLogged(*this, kWhere, hotbackup::kModeItems[index], com::Variant::Int(kModeOutOfService))) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  if (ConfigureHotBackupWizard* wizard = hotbackup::HotBackupWizardOf(*this))
    wizard->HoldAIBlock(index, hotbackup::IntOf(found));
  // Starts at 0 here and becomes 1 once the units page has written its item.
  hotbackup::SetIntVariable(*this, kAIUnitsWrittenVariable, 0);
  DtmLib::ItemValueResult actual;
  // Actual-mode items follow the target-mode items in the same table: index 2 reads entry 6.
  if (!hotbackup::ReadLogged(*this, kWhere, hotbackup::kModeItems[index + hotbackup::kAIBlocks], actual)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  ActivatePage(hotbackup::kModeChangeWaitPage);
  return 0;
}

}  // namespace dtmvarn
