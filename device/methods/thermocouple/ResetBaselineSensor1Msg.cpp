#include "device/methods/thermocouple/ResetBaselineSensor1Msg.h"

#include <string>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ResetBaselineSensor1Msg, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ResetBaselineSensor1Msg, static_cast<std::int32_t>(thermocouple::kMessageTemplate))

ResetBaselineSensor1Msg::ResetBaselineSensor1Msg()
    : ResetBaselineSensor1Msg(thermocouple::kSensor1, "ResetBaselineSensor1Msg", thermocouple::kCalculatingSensor1Page) {}

ResetBaselineSensor1Msg::ResetBaselineSensor1Msg(const thermocouple::SensorItems& sensor, const char* pageClass,
                                                 const wchar_t* calculationPage)
    : CVarnPDtmMethodPage(thermocouple::kMessageTemplate), sensor_(sensor), pageClass_(pageClass), calculationPage_(calculationPage) {}

BOOL ResetBaselineSensor1Msg::OnSetActive() {
  const BOOL activated = CVarnPDtmMethodPage::OnSetActive();
  thermocouple::ShowMessageInLabel(*this);
  return activated;
}

int ResetBaselineSensor1Msg::HandleOKBtnClick() {
  const std::string where = std::string(pageClass_) + "::HandleOKBtnClick";
  DtmLib::BlockEntryLog trace(where.c_str());
  // Reads one item; a failed read ends the click on the abort page with its status.
  const auto readOrAbort = [this](const wchar_t* name, DtmLib::ItemValueResult& result) {
    std::wstring item = name;
    const DtmLib::StatusCode answer = ReadItem(item, result);
    const DtmLib::StatusCode status = answer < 0 ? answer : result.GetStatus();
    if (!DtmLib::IsFailedStatus(status)) return true;
    ShowAbortErrorCode(status);
    return false;
  };
  // A sensor that is no thermocouple has no baseline: the method says so
  // once and ends without a change.
  DtmLib::ItemValueResult type;
  if (!readOrAbort(sensor_.type, type)) return 0;
  if (!thermocouple::IsThermocouple(thermocouple::IntOf(type))) {
    const bool sensor1 = sensor_.type == thermocouple::kSensor1.type;
    const wchar_t* page = sensor1 ? thermocouple::kSensor1NotThermocouplePage : thermocouple::kSensor2NotThermocouplePage;
    // The start's write of a trend scale stays: the page does not say that nothing was changed (the end page names it).
    DtmLib::DtmMethodWizard* wizard = Wizard();
    if (wizard != nullptr && wizard->HasLastingNotes()) {
      if (DtmLib::DtmMethodPage* notThermocouple = GetPage(page))
        notThermocouple->SetMessage(sensor1 ? L"Reset_Baseline_Sensor1_Not_TC_Kept_label"
                                            : L"Reset_Baseline_Sensor2_Not_TC_Kept_label");
    }
    ActivatePage(page);
    return 0;
  }
  DtmLib::ItemValueResult active;
  if (!readOrAbort(sensor_.active, active)) return 0;
  if (thermocouple::IntOf(active) != thermocouple::kDiagnosticActive) {
    ActivatePage(thermocouple::kNotRunningPage);
    return 0;
  }
  // Switching the diagnostic off and on again makes the device learn a new baseline.
  // Each write the device took stays: the end page of a method left later says where it left the diagnostic.
  const LONG sensor = sensor_.active == thermocouple::kSensor1.active ? 1 : 2;
  for (LONG value : {thermocouple::kDiagnosticOff, thermocouple::kDiagnosticActive}) {
    DtmLib::ItemResult written;
    if (!DtmLib::IsWrittenStatus(WriteItem(sensor_.active, com::Variant::Int(value).raw(), written))) {
      DTM_LOG_ERROR(pageClass_ << "::HandleOKBtnClick WriteItem Failed");
      // Refused before the diagnostic went off: the device keeps it on, the baseline as it was.
      if (value == thermocouple::kDiagnosticOff) thermocouple::NoteRefused(*this, sensor, false);
      ShowAbortMessage(kAbortOnBuiltinErrorKey);
      return 0;
    }
    thermocouple::NoteResetStep(*this, sensor, value);
  }
  // The diagnostic is on again: from here the device may be calculating the new baseline, and a way out says so.
  if (DtmLib::DtmMethodWizard* wizard = Wizard()) {
    if (!wizard->HasAbortMethod(kReturnToNormalCalPage)) wizard->AddAbortMethod(kReturnToNormalCalPage, true);
  }
  std::wstring resistanceItem = sensor_.resistance;
  DtmLib::ItemValueResult resistance;
  ReadItem(resistanceItem, resistance);
  const std::wstring text = thermocouple::ComposeText(*this, thermocouple::kCalculatingKey, {static_cast<double>(thermocouple::FloatOf(resistance))});
  if (GetPage(calculationPage_) == nullptr) return 1;
  SetPageText(*this, calculationPage_, text);
  ActivatePage(calculationPage_);
  return 0;
}

}  // namespace dtmvarn
