#include "device/methods/hotbackup/ConfigureHotBackupWizard.h"

#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/hotbackup/HotBackupSteps.h"
#include "device/pages/PageRegistry.h"
#include "device/rules/BlockModes.h"
#include "platform/com/variant.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ConfigureHotBackupWizard, DtmLib::DtmMethodWizard)
DTMVARN_REGISTER_PAGE(ConfigureHotBackupWizard, -1)

BOOL ConfigureHotBackupWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("ConfigureHotBackupWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  AddAbortMethod(hotbackup::kAbortSendConfigSnsrPage, true);
  ReadFeatureItems(hotbackup::kWriteLockFeature);
  if (IsFeatureEnabled(hotbackup::kWriteLockFeature) == 1) {
    ActivatePage(hotbackup::kWriteLockPage);
    return FALSE;
  }
  LONG type1 = 0;
  LONG type2 = 0;
  if (!ReadInt(hotbackup::kSensorType1, type1) || !ReadInt(hotbackup::kSensorType2, type2)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return FALSE;
  }
  if (type1 == hotbackup::kSensorNotUsed || type2 == hotbackup::kSensorNotUsed) {
    ShowAbortMessage(L"BothSensorsNotConfigured_label");
    return FALSE;
  }
  LONG selectType = 0;
  if (!ReadInt(hotbackup::kSelectType, selectType)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return FALSE;
  }
  if (selectType == hotbackup::kHotBackupSelectType) {
    ShowAbortMessage(L"HotBackupEnableISELBlock_label");
    return FALSE;
  }
  LONG mode = 0;
  if (!ReadInt(kTransducerTargetMode, mode)) {
    DTM_LOG_ERROR("ConfigureHotBackupWizard::OnInitDialog ReadItem Failed");
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return FALSE;
  }
  SetWizardVariable(DtmLib::ItemValue(hotbackup::kOriginalMode, com::Variant::Int(mode).raw()));
  if (mode != kModeOutOfService) {
    ActivatePage(hotbackup::kChangeToOutOfServicePage);
    return FALSE;
  }
  LONG enabled = 0;
  if (!ReadInt(hotbackup::kFeatureEnable, enabled)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return FALSE;
  }
  ActivatePage(enabled == 1 ? hotbackup::kEnabledAckPage : hotbackup::kDisabledAckPage);
  return FALSE;
}

int ConfigureHotBackupWizard::ProcessAbort() {
  ReturnHeldAIBlockToAuto();
  return DtmLib::DtmMethodWizard::ProcessAbort();
}

void ConfigureHotBackupWizard::ReturnHeldAIBlockToAuto() {
  if (_HeldAIBlock < 0 || _HeldAIBlock >= hotbackup::kAIBlocks) return;
  const std::wstring item = hotbackup::kModeItems[_HeldAIBlock];
  _HeldAIBlock = -1;
  if (_DtmGui == nullptr) return;
  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(item, com::Variant::Int(kModeAuto).raw()));
  DtmLib::ItemResultCollection results;
  const long answer = _DtmGui->WriteItems(values, results);
  const DtmLib::ItemResult* result = results.Find(item);
  if (answer < 0 || DtmLib::IsFailedStatus(static_cast<DtmLib::StatusCode>(answer)) || result == nullptr ||
      DtmLib::IsFailedStatus(result->GetStatus())) {
    DTM_LOG_ERROR("ConfigureHotBackupWizard::ReturnHeldAIBlockToAuto WriteItem Failed ("
                  << DtmLib::WStringToString(item) << ", StatusCode : " << answer << ")");
  }
}

bool ConfigureHotBackupWizard::Read(const std::wstring& item, DtmLib::ItemValueResult& result) {
  if (_DtmGui == nullptr) return false;
  DtmLib::Item request(item);
  const long answer = _DtmGui->ReadItem(request, result);
  const DtmLib::StatusCode status = answer < 0 ? static_cast<DtmLib::StatusCode>(answer) : result.GetStatus();
  if (!DtmLib::IsFailedStatus(status)) return true;
  DTM_LOG_ERROR("ConfigureHotBackupWizard ReadItem Failed for " << DtmLib::WStringToString(item)
                                                                << " StatusCode : " << status);
  return false;
}

bool ConfigureHotBackupWizard::ReadInt(const std::wstring& item, LONG& value) {
  DtmLib::ItemValueResult result;
  if (!Read(item, result)) return false;
  try {
    value = result.GetIntValue();
    return true;
  } catch (const std::runtime_error& error) {
    DTM_LOG_ERROR("ConfigureHotBackupWizard: " << DtmLib::WStringToString(item) << " is no integer: " << error.what());
    return false;
  }
}

}  // namespace dtmvarn
