#include "device/methods/driftalert/DriftAlertSteps.h"

#include <stdexcept>

#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"

namespace dtmvarn::driftalert {

bool IsValidDamping(float seconds) {
  return seconds == 0.0f || (seconds >= kMinimumDamping && seconds <= kMaximumDamping);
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

int EntryAsFloat(CVarnPDtmMethodPage& page, const std::wstring& item, com::Variant& value) {
  value = com::Variant::Int(0);
  if (page.GetDtmControlValue(item, value) == 0) return 0;
  return SUCCEEDED(value.ChangeType(VT_R4)) ? 1 : -1;
}

}  // namespace dtmvarn::driftalert
