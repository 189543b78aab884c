/*
 * Prepares the device before the drift alert method shows its first page, and gives the pages one
 * store for the values they replace. OnInitDialog runs the start in a fixed order: the write-lock
 * test, one read of the sensor types and upper values, one write of the upper values, then the
 * diagnostic page. DriftStartReadStatus folds the ways the read can fail into one status. Found()
 * and UndoHeldChanges work on the same _Found, so what is held through that reference is what gets
 * put back.
 */
#include "device/methods/driftalert/ConfigureSensorDriftAlertWizard.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/generic/TrendScaleUppers.h"
#include "device/methods/driftalert/DriftAlertSteps.h"
#include "device/pages/PageRegistry.h"
#include "platform/com/variant.h"

namespace dtmvarn {

// The MFC run-time class follows DtmMethodWizard alone and knows nothing of HoldsFoundValues; a
// change of the first base class has to be made here as well.
IMPLEMENT_DYNCREATE(ConfigureSensorDriftAlertWizard, DtmLib::DtmMethodWizard)
DTMVARN_REGISTER_PAGE(ConfigureSensorDriftAlertWizard, -1)

namespace {

// The status a collection answer stands for: the answer when it failed, a
// failure when an item is missing, else that of the first failed result (or 0).
DtmLib::StatusCode DriftStartReadStatus(long answer, const DtmLib::ItemCollection& items,
                              DtmLib::ItemValueResultCollection& results) {
  if (answer < 0 || DtmLib::IsFailedStatus(static_cast<DtmLib::StatusCode>(answer)))
    return static_cast<DtmLib::StatusCode>(answer);
  // Missing items are looked for first because CheckReadResults is handed the results alone.
  // OnInitDialog relies on this: it dereferences Find for these names without a null test of its
  // own.
  for (const DtmLib::Item& item : items)
    if (results.Find(item.GetName()) == nullptr) return DtmLib::Status::kGeneralFailure;
  DtmLib::StatusCode status = 0;
  return DtmLib::DtmMethodWizard::CheckReadResults(results, &status) == 1 ? 0 : status;
}

}  // namespace

void ConfigureSensorDriftAlertWizard::UndoHeldChanges() {
  _Found.PutBack(*this, "ConfigureSensorDriftAlertWizard::UndoHeldChanges");
}

BOOL ConfigureSensorDriftAlertWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("ConfigureSensorDriftAlertWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  ReadFeatureItems(driftalert::kWriteLockFeature);
  if (IsFeatureEnabled(driftalert::kWriteLockFeature) == 1) {
    EndOnStartCheckPage(*this, driftalert::kWriteLockPage);
    return FALSE;
  }
  if (_DtmGui == nullptr) return FALSE;
  DtmLib::ItemCollection items;
  for (const wchar_t* item : {driftalert::kSensorType1, driftalert::kSensorType2, driftalert::kSensor1Upper, driftalert::kSensor2Upper}) items.Add(DtmLib::Item(item));
  DtmLib::ItemValueResultCollection results;
  const long answer = _DtmGui->ReadItems(items, results);
  const DtmLib::StatusCode readStatus = DriftStartReadStatus(answer, items, results);
  if (DtmLib::IsFailedStatus(readStatus)) {
    DTM_LOG_ERROR("ConfigureSensorDriftAlertWizard::OnInitDialog ReadItem Failed StatusCode : " << readStatus);
    ShowAbortErrorCode(readStatus);
    return FALSE;
  }
  DtmLib::ItemValueCollection uppers;
  const std::pair<const wchar_t*, const wchar_t*> sensors[] = {{driftalert::kSensorType1, driftalert::kSensor1Upper},
                                                               {driftalert::kSensorType2, driftalert::kSensor2Upper}};
  for (const auto& [typeItem, upperItem] : sensors) {
    com::Variant upper = results.Find(upperItem)->GetValue();
    // The sensor type decides before the conversion: with type 1 at 65534 its upper value becomes
    // 1.0 whatever was read, while for a sensor in use a value of 250 stays 250 as VT_R4. A value
    // that does not convert goes out as 0.0.
    if (driftalert::IntOf(*results.Find(typeItem)) == driftalert::kSensorNotUsed) upper = com::Variant::R4(1.0f);
    if (FAILED(upper.ChangeType(VT_R4))) upper = com::Variant::R4(0.0f);
    uppers.Add(DtmLib::ItemValue(upperItem, upper.raw()));
  }
  DtmLib::ItemResultCollection written;
  const long writeAnswer = WriteTrendScaleUppers(*this, results, uppers, written);
  DtmLib::StatusCode writeStatus = static_cast<DtmLib::StatusCode>(writeAnswer);
  if (writeAnswer >= 0 && DtmLib::IsWrittenStatus(writeStatus)) {
    // An accepted write still counts as failed when one of the upper values has no result. The
    // single results are checked only when none is missing, so they cannot replace that general
    // failure.
    writeStatus = 0;
    for (const DtmLib::ItemValue& upper : uppers)
      if (written.Find(upper.GetName()) == nullptr) writeStatus = DtmLib::Status::kGeneralFailure;
    DtmLib::StatusCode resultStatus = 0;
    if (writeStatus == 0 && CheckWriteResults(written, &resultStatus) == 0) writeStatus = resultStatus;
  }
  if (!DtmLib::IsWrittenStatus(writeStatus)) {
    DTM_LOG_ERROR("ConfigureSensorDriftAlertWizard::OnInitDialog WriteItem Failed StatusCode : " << writeStatus);
    ShowAbortErrorCode(writeStatus);
    return FALSE;
  }
  ActivatePage(driftalert::kDiagnosticPage);
  return FALSE;
}

}  // namespace dtmvarn
