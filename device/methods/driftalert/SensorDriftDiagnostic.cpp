/*
 * Opening page of the drift alert method, which decides where the method goes next. Its Next
 * handler reads both sensor types afresh and turns away a device with an unused sensor, then reads
 * the transducer block's target mode. That mode is stored for the later pages before one of them
 * is activated, and it picks the page. A failed read ends on an abort page, and no path writes to
 * the device.
 */
#include "device/methods/driftalert/SensorDriftDiagnostic.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/driftalert/DriftAlertSteps.h"
#include "device/methods/generic/FoundModes.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"
#include "device/rules/BlockModes.h"

namespace dtmvarn {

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
  items.Add(DtmLib::Item(driftalert::kSensorType1));
  items.Add(DtmLib::Item(driftalert::kSensorType2));
  DtmLib::ItemValueResultCollection results;
  const DtmLib::StatusCode answer = ReadItems(items, results);
  DtmLib::StatusCode status = answer;
  if (!DtmLib::IsFailedStatus(answer)) {
    status = 0;
    // Both results must exist before the status can become 0, because the sensor test below
    // dereferences them without a null check.
    if (results.Find(driftalert::kSensorType1) == nullptr || results.Find(driftalert::kSensorType2) == nullptr) {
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
  // One unused sensor is enough to stop here: types 65534 and 100 lead to the same page as two
  // unused ones.
  if (driftalert::IntOf(*results.Find(driftalert::kSensorType1)) == driftalert::kSensorNotUsed || driftalert::IntOf(*results.Find(driftalert::kSensorType2)) == driftalert::kSensorNotUsed) {
    ActivatePage(driftalert::kBothSensorsNeededPage);
    return 0;
  }
  DtmLib::ItemValueResult target;
  if (!driftalert::ReadLogged(*this, "SensorDriftDiagnostic::HandleOKBtnClick", kTransducerTargetMode, target)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  const LONG mode = driftalert::IntOf(target);
  driftalert::SetIntVariable(*this, driftalert::kTargetModeVariable, mode);
  // EnterDriftAlertDamping tests this local copy at the end to decide whether the block has to
  // leave Out of Service again.
  driftalert::SetIntVariable(*this, driftalert::kTargetModeLocal, mode);
  if (DtmLib::DtmMethodWizard* wizard = Wizard()) NoteTransducerModeFound(*wizard, mode);
  // A block already Out of Service goes straight to the choice of alert mode; one found in Auto,
  // for example, is sent to the mode change page first.
  ActivatePage(mode == kModeOutOfService ? driftalert::kChooseAlertPage : driftalert::kChangeToOutOfServicePage);
  return 0;
}

}  // namespace dtmvarn
