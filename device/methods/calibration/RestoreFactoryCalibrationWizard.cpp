/*
 * Gives a sensor its factory trim back and records who did it and where. Start checks the write
 * lock, reads the block's mode and writes the upper values back; ModeInServiceMsg takes the block
 * out of service if needed, SensorChoice picks the sensor, and RevertToFactoryTrim repeats the
 * factory trim write on a timer while showing progress. The record pages follow, and
 * EndFactoryRestore chooses the last page from the mode found at the start. Pages pass data on
 * through wizard variables, chiefly kSensorNumber and kModeAtStart, which must be set before a
 * page reads them.
 */
#include "device/methods/calibration/RestoreFactoryCalibrationWizard.h"

#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/calibration/CalibrationSteps.h"
#include "device/methods/generic/MessagePages.h"
#include "device/methods/generic/FoundModes.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace calibration;

// The second argument is the parent in MFC's run-time class chain, which IsKindOf follows:
// EnterCalLoc counts as an EnterCalibratationLocation there, and the pages above it as
// CVarnPDtmMethodPage.
IMPLEMENT_DYNCREATE(RestoreFactoryCalibrationWizard, DtmLib::DtmMethodWizard)
IMPLEMENT_DYNCREATE(ModeInServiceMsg, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SensorChoice, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(RevertToFactoryTrim, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(EnterCalibratationPersonFactory, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(EnterCalLocFactory, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(EnterCalLoc, EnterCalibratationLocation)

DTMVARN_REGISTER_PAGE(RestoreFactoryCalibrationWizard, -1)
DTMVARN_REGISTER_PAGE(ModeInServiceMsg, static_cast<std::int32_t>(ModeInServiceMsg::kTemplateId))
DTMVARN_REGISTER_PAGE(SensorChoice, static_cast<std::int32_t>(SensorChoice::kTemplateId))
DTMVARN_REGISTER_PAGE(RevertToFactoryTrim, static_cast<std::int32_t>(RevertToFactoryTrim::kTemplateId))
DTMVARN_REGISTER_PAGE(EnterCalibratationPersonFactory,
                      static_cast<std::int32_t>(EnterCalibratationPersonFactory::kTemplateId))
DTMVARN_REGISTER_PAGE(EnterCalLocFactory, static_cast<std::int32_t>(EnterCalLocFactory::kTemplateId))
DTMVARN_REGISTER_PAGE(EnterCalLoc, static_cast<std::int32_t>(EnterCalibratationLocation::kTemplateId))

namespace {

constexpr wchar_t kAbortSendConfigSnsrPage[] = L"AbortSendConfigSnsr";

// Both texts take the percentage as their one format argument, so callers pass the key through
// Compose with a single integer.
const wchar_t* RevertingKey(LONG sensor) {
  return sensor == 1 ? L"Reverting_to_factory_setting_sensor1_label" : L"Reverting_to_factory_setting_sensor2_label";
}

}  // namespace

// ---- the wizard ----

BOOL RestoreFactoryCalibrationWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("RestoreFactoryCalibrationWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  // Only COM errors are caught here; a mode value that does not convert is handled inside Start.
  try {
    Start();
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("RestoreFactoryCalibrationWizard::OnInitDialog COM error " << error.Error());
  }
  return FALSE;
}

// Each failed step shows its own page and returns, so later steps can rely on the earlier ones.
// The write lock is tested before anything is written, and the mode is stored before
// WriteBackUpperValues makes the first write.
void RestoreFactoryCalibrationWizard::Start() {
  ReadFeatureItems(kWriteLockFeature);
  if (IsFeatureEnabled(kWriteLockFeature) == 1) {
    EndOnStartCheckPage(*this, L"DtmMethodMessageWriteLock");
    return;
  }
  AddAbortMethod(kAbortSendConfigSnsrPage, true);
  // The block's mode is read first: every way out from here on, a stop of
  // the write below included, proposes leaving the block as found.
  DtmLib::ItemCollection items;
  items.Add(DtmLib::Item(kTransducerTargetMode));
  DtmLib::ItemValueResultCollection results;
  const long answer = _DtmGui->ReadItems(items, results);
  const DtmLib::ItemValueResult* mode = results.Find(kTransducerTargetMode);
  // One status covers three failures: the call's negative answer first, then a missing result,
  // then the item's own status. A null `mode` always ends as a failure, so the dereference below
  // is reached only with a result.
  DtmLib::StatusCode status = answer < 0 ? static_cast<DtmLib::StatusCode>(answer)
                              : mode == nullptr ? DtmLib::Status::kGeneralFailure
                                                : mode->GetStatus();
  LONG target = 0;
  if (!DtmLib::IsFailedStatus(status)) {
    try {
      target = mode->GetIntValue();
    } catch (const std::runtime_error&) {
      status = DtmLib::Status::kGeneralFailure;
    }
  }
  // Without the block's mode the method could not tell where to leave it: it stops here.
  if (DtmLib::IsFailedStatus(status)) {
    ShowAbortErrorCode(status);
    return;
  }
  // EndFactoryRestore reads this variable at the end of the run to decide whether the block goes
  // back to its earlier mode.
  SetWizardVariable(DtmLib::ItemValue(kModeAtStart, com::Variant::Int(target).raw()));
  SetIntVariable(*this, kTransducerModeFoundVariable, target);
  LONG types[2] = {};
  if (!WriteBackUpperValues(*this, types)) return;
  // A block that is already out of service needs no mode change, so the page that makes it is
  // skipped.
  ActivatePage(target == kModeOutOfService ? L"SensorChoice" : L"ModeInServiceMsg");
}

// ---- ModeInServiceMsg ----

BOOL ModeInServiceMsg::OnSetActive() {
  return ActivateMessagePage(*this, kMessageLabel, "ModeInServiceMsg::OnSetActive");
}

int ModeInServiceMsg::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ModeInServiceMsg::HandleOKBtnClick");
  // Registered before the write, so that a failed write or a stop during the reads below already
  // has the return to Auto on its way out.
  if (DtmLib::DtmMethodWizard* wizard = Wizard()) wizard->AddAbortMethod(kReturnToAutoModePage, true);
  const DtmLib::StatusCode status = WriteOne(*this, kTransducerTargetMode, com::Variant::Int(kModeOutOfService));
  if (!DtmLib::IsWrittenStatus(status)) {
    ShowAbortErrorCode(status);
    return 0;
  }
  LONG mode = 0;
  // The write sets only the target mode; the actual mode is a separate parameter that may follow
  // later, so it is read repeatedly. The bound is inclusive: with kModeReads at 3 there would be
  // up to four reads, and the loop ends early once the mode is reached.
  for (int attempt = 0; attempt <= kModeReads; ++attempt) {
    DtmLib::ItemValueResult actual;
    // A failed read has shown the abort page: the method stops there.
    if (ReadUnsignedParameterMember(kTransducerActualMode, actual) == 0) return 0;
    mode = IntOf(actual);
    if (mode == kModeOutOfService) break;
  }
  if (mode == kModeOutOfService) {
    ActivatePage(L"SensorChoice");
    return 0;
  }
  // The method stops here: whichever way it is left, it does not end as complete;
  // the block never left the mode it was in.
  NoteModeNotFollowed(*this, kTransducerTargetMode);
  if (DtmLib::DtmMethodWizard* wizard = Wizard()) {
    wizard->MarkMethodStopped();
    // The reason the stop page gives, for the end page after a Cancel there.
    wizard->NoteEndingText(PlainMethodText(*this, L"Device_is_not_in_Out_of_Service_mode_label"), L"Stop_Reason");
  }
  ActivatePage(L"DeviceOutOfServiceMsg");
  return 0;
}

// ---- SensorChoice ----

BOOL SensorChoice::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  CheckRadioButton(kSensor1Radio, kSensor2Radio, kSensor1Radio);
  return TRUE;
}

// Stores the sensor number before the next page is activated, because
// RevertToFactoryTrim::OnSetActive reads it. The text is composed with 0 percent and stands only
// until that page shows its own 20. The answer is 0 once the page was activated here, and 1 when
// there is no such page.
int SensorChoice::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SensorChoice::HandleOKBtnClick");
  const LONG sensor = IsDlgButtonChecked(kSensor2Radio) == BST_CHECKED ? 2 : 1;
  SetIntVariable(*this, kSensorNumber, sensor);
  const std::wstring text = Compose(*this, RevertingKey(sensor), {std::int64_t{0}});
  if (DtmLib::DtmMethodPage* page = GetPage(L"RevertToFactoryTrim")) {
    page->_Message = text;
    ActivatePage(L"RevertToFactoryTrim");
    return 0;
  }
  return 1;
}

// ---- RevertToFactoryTrim ----

void RevertToFactoryTrim::ShowPercent() {
  NameControl(*this, kMessageLabel, Compose(*this, RevertingKey(_sensorNumber), {std::int64_t{_percent}}));
}

BOOL RevertToFactoryTrim::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  // Read again on each activation, so the page follows the latest choice of sensor.
  _sensorNumber = IntVariable(*this, kSensorNumber);
  _percent = 20;
  RunGuarded("RevertToFactoryTrim::OnSetActive", [this] { ShowPercent(); });
  // Next before the first write would record a restore that never happened.
  EnablePageButton(kOkButtonId, FALSE);
  // The interval has to be set before StartDelayTimer; from then on OnTimer starts the timer again
  // itself.
  _DelayInterval = kTickMilliseconds;
  StartDelayTimer();
  return result;
}

void RevertToFactoryTrim::OnTimer(UINT_PTR timerId) {
  // Each timer is used once and started again only at the end of a successful pass, so a slow
  // write cannot let ticks pile up. A failed write returns before that, leaving the timer stopped
  // and the OK button disabled.
  KillTimer(timerId);
  EnablePageButton(kOkButtonId, FALSE);
  RunGuarded("RevertToFactoryTrim::OnTimer", [this] {
    const DtmLib::StatusCode status =
        WriteOne(*this, SensorItem(L"tb1_sensor_cal_method_", _sensorNumber), com::Variant::Int(kFactoryTrim));
    if (!DtmLib::IsWrittenStatus(status)) {
      ShowAbortErrorCode(status);
      return;
    }
    // The factory trim is the sensor's from the first write on, whatever follows.
    NoteEndingKey(_sensorNumber == 2 ? L"Restore_factory_kept_sensor2_label" : L"Restore_factory_kept_sensor1_label");
    // The last pass still writes the factory code, then enables the OK button and starts no
    // further timer.
    if (_tickCount >= kTicks) {
      EnablePageButton(kOkButtonId, TRUE);
      return;
    }
    // The percentage uses the count before it is raised: a count of 1 shows 40 and a count of 3
    // shows 80, continuing from the 20 set on activation.
    _percent = 20 * _tickCount + 20;
    ++_tickCount;
    ShowPercent();
    StartPageTimer(_DelayTimerId, kTickMilliseconds);
  });
}

// ---- the person and location pages ----

BOOL FactoryRecordPage::OnInitDialog() {
  // The control gets the name of the chosen sensor's item before the base class initialises the
  // page, so BindDataControl normally only has to rename it and has no old subscription to undo.
  RunGuarded("FactoryRecordPage::OnInitDialog", [this] {
    _sensorNumber = IntVariable(*this, kSensorNumber);
    _Message = MessageKey(_sensorNumber);
    BindDataControl(*this, kEntryBox, SensorItem(ItemPrefix(), _sensorNumber));
    NameControl(*this, kMessageLabel, _Message);
  });
  DtmLib::DtmPropertyPage::OnInitDialog();
  return TRUE;
}

BOOL FactoryRecordPage::OnSetActive() {
  return ActivateMessagePage(*this, kMessageLabel, "FactoryRecordPage::OnSetActive");
}

// The button is enabled before the results are handled, whatever status they carry, so a failed
// read does not by itself keep the user from going on.
void FactoryRecordPage::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  EnablePageButton(kOkButtonId, TRUE);
  CVarnPDtmMethodPage::ProcessReadResponse(results);
}

// Finds the value by item name, so it depends on OnInitDialog having bound the text box to the
// same name. Without a value it answers 0 and writes nothing; -1 means the write failed and the
// abort page is already shown. Callers go on only with 1.
int FactoryRecordPage::WriteEntry(const char* failureLog) {
  const std::wstring item = SensorItem(ItemPrefix(), _sensorNumber);
  com::Variant value;
  if (GetDtmControlValue(item, value) == 0) return 0;
  if (!DtmLib::IsWrittenStatus(WriteOne(*this, item, value))) {
    DTM_LOG_ERROR(failureLog);
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return -1;
  }
  return 1;
}

// When the mode found at the start calls for it, the page that returns the block to Auto comes
// next and the abort list stays in place. Otherwise the list is emptied first, so that no
// registered abort step is left when the completion page opens.
void EndFactoryRestore(CVarnPDtmMethodPage& page) {
  if (GoesBackAtEnd(IntVariable(page, kModeAtStart))) {
    page.ActivatePage(kReturnDeviceToAutoModePage);
  } else {
    page.ClearAbortMethods();
    page.ActivatePage(DtmLib::kMethodCompletePageName);
  }
}

int EnterCalibratationPersonFactory::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("EnterCalibratationPersonFactory::HandleOKBtnClick");
  // Both 0 and -1 end here, so the note that the person was recorded is made only after a
  // successful write.
  if (WriteEntry("EnterCalibratationPersonFactory::HandleOKBtnClick ReadItem Failed") != 1) return 0;
  NoteEndingKey(L"Restore_factory_person_kept_label");
  return 1;
}

int EnterCalLocFactory::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("EnterCalLocFactory::HandleOKBtnClick");
  if (WriteEntry("EnterCalLocFactory::HandleOKBtnClick ReadItem Failed") == 1) EndFactoryRestore(*this);
  return 0;
}

// Inherits its text box and item from EnterCalibratationLocation but ends the factory restore
// itself, where the base page would return to the sensor trim choice.
int EnterCalLoc::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("EnterCalLoc::HandleOKBtnClick");
  if (WriteEntry("EnterCalLoc::HandleOKBtnClick ReadItem Failed") == 1) EndFactoryRestore(*this);
  return 0;
}

}  // namespace dtmvarn
