#include "device/methods/driftalert/SensorDriftDiagnostic.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/driftalert/DriftAlertSteps.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"
#include "device/rules/BlockModes.h"

namespace dtmvarn {

using namespace driftalert;

IMPLEMENT_DYNCREATE(SensorDriftDiagnostic, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(SensorDriftDiagnostic, static_cast<std::int32_t>(SensorDriftDiagnostic::kTemplateId))

BOOL SensorDriftDiagnostic::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("SensorDriftDiagnostic::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return result;
}

int SensorDriftDiagnostic::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SensorDriftDiagnostic::HandleOKBtnClick");
  DtmLib::ItemCollection items;
  items.Add(DtmLib::Item(kSensorType1));
  items.Add(DtmLib::Item(kSensorType2));
  DtmLib::ItemValueResultCollection results;
  const DtmLib::StatusCode answer = ReadItems(items, results);
  DtmLib::StatusCode status = answer;
  if (!DtmLib::IsFailedStatus(answer)) {
    status = 0;
    if (results.Find(kSensorType1) == nullptr || results.Find(kSensorType2) == nullptr) {
      status = DtmLib::Status::kGeneralFailure;
    } else if (CheckReadResults(results, &status) == 1) {
      status = 0;
    }
  }
  if (DtmLib::IsFailedStatus(status)) {
    DTM_LOG_ERROR("SensorDriftDiagnostic::HandleOKBtnClick ReadItem Failed StatusCode : " << status);
    ShowAbortErrorCode(status);
    return 0;
  }
  if (IntOf(*results.Find(kSensorType1)) == kSensorNotUsed || IntOf(*results.Find(kSensorType2)) == kSensorNotUsed) {
    ActivatePage(kBothSensorsNeededPage);
    return 0;
  }
  DtmLib::ItemValueResult target;
  if (!ReadLogged(*this, "SensorDriftDiagnostic::HandleOKBtnClick", kTransducerTargetMode, target)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  const LONG mode = IntOf(target);
  SetIntVariable(*this, kTargetModeVariable, mode);
  SetIntVariable(*this, kTargetModeLocal, mode);
  ActivatePage(mode == kModeOutOfService ? kChooseAlertPage : kChangeToOutOfServicePage);
  return 0;
}

}  // namespace dtmvarn
