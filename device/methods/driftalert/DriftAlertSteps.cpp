#include "device/methods/driftalert/DriftAlertSteps.h"

#include <stdexcept>

#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"

namespace dtmvarn::driftalert {

bool IsValidDamping(float seconds) {
  return seconds == 0.0f || (seconds >= kMinimumDamping && seconds <= kMaximumDamping);
}

void SetIntVariable(DtmLib::DtmMethodPage& page, const std::wstring& name, LONG value) {
  page.SetWizardVariable(DtmLib::ItemValue(name, com::Variant::Int(value).raw()));
}

LONG IntVariable(DtmLib::DtmMethodPage& page, const std::wstring& name) {
  com::Variant value = page.GetWizardVariable(name).GetValue();
  if (value.vt() == VT_EMPTY || FAILED(value.ChangeType(VT_I4))) return 0;
  return value.raw().lVal;
}

double DoubleVariable(DtmLib::DtmMethodPage& page, const std::wstring& name) {
  com::Variant value = page.GetWizardVariable(name).GetValue();
  if (value.vt() == VT_EMPTY || FAILED(value.ChangeType(VT_R8))) return 0.0;
  return value.raw().dblVal;
}

void SetFloatVariable(DtmLib::DtmMethodPage& page, const std::wstring& name, const DtmLib::ItemValue& value) {
  com::Variant number = value.GetValue();
  if (number.vt() == VT_EMPTY || FAILED(number.ChangeType(VT_R4))) number = com::Variant();
  page.SetWizardVariable(DtmLib::ItemValue(name, number.raw()));
}

LONG IntOf(const DtmLib::ItemValue& value) {
  try {
    return value.GetIntValue();
  } catch (const std::runtime_error& error) {
    DTM_LOG_ERROR("ConfigureSensorDriftAlertWizard: " << DtmLib::WStringToString(value.GetName())
                                                      << " is no integer: " << error.what());
    return 0;
  }
}

bool WriteLogged(CVarnPDtmMethodPage& page, const char* where, const std::wstring& item, const com::Variant& value) {
  DtmLib::ItemResult written;
  const DtmLib::StatusCode status = page.WriteItem(item, value.raw(), written);
  if (!DtmLib::IsFailedStatus(status)) return true;
  DTM_LOG_ERROR(where << " WriteItem Failed (" << DtmLib::WStringToString(item) << ", StatusCode : " << status
                      << ")");
  return false;
}

bool ReadLogged(CVarnPDtmMethodPage& page, const char* where, const std::wstring& item,
                DtmLib::ItemValueResult& result) {
  std::wstring name = item;
  const DtmLib::StatusCode status = page.ReadItem(name, result);
  const DtmLib::StatusCode itemStatus = status < 0 ? status : result.GetStatus();
  if (!DtmLib::IsFailedStatus(itemStatus)) return true;
  DTM_LOG_ERROR(where << " ReadItem Failed (" << DtmLib::WStringToString(item) << ", StatusCode : " << itemStatus
                      << ")");
  return false;
}

int EntryAsFloat(CVarnPDtmMethodPage& page, const std::wstring& item, com::Variant& value) {
  value = com::Variant::Int(0);
  if (page.GetDtmControlValue(item, value) == 0) return 0;
  return SUCCEEDED(value.ChangeType(VT_R4)) ? 1 : -1;
}

}  // namespace dtmvarn::driftalert
